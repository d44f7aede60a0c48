// The arc tools: a first click arms the tool, the next one places the centre, the shared
// rubber ellipse sets the radius (or radii), and the pointer's x then steers the start angle
// (the right button swaps to the end angle) until a left click draws and records the arc.
#include "editor/arc_tools.h"

#include <cstdint>

#include "buffer/cmd_buffer.h"
#include "editor/pointer_wait.h"
#include "editor/shape_tools.h"
#include "mouse/mousertn.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/dos.h"
#include "voq/state.h"

namespace voqbrush {

// The arc being placed: centre x, centre y, far x, far y (the pointer of the main loop's pass).
static int16_t parc[4];
// The horizontal radius (for circular arcs the radius).
static int16_t rada;
// The vertical radius of an elliptical arc.
static int16_t rad2;
// Start and end angle in degrees (0 at three o'clock, counter-clockwise).
static int16_t nang1, nang2;

// Draws the arc with the current values: circular for tr 1, elliptical for tr 2.
static void draw_arc(int16_t tr) {
  if (tr == 2)
    pc::ellipse(parc[0], parc[1], nang1, nang2, rada, rad2);
  else
    pc::arc(parc[0], parc[1], nang1, nang2, rada);
}

// Steers the angles with the pointer's x until a left or both-button press; returns that
// button word as it stands after the left button's release.
static int steer_angles(int16_t tr, int16_t* band_color) {
  int b, x, y;
  do get_status(&b, &x, &y);
  while (b != 0);
  nang1 = 0;
  nang2 = 90;
  bool end_angle = false;  // false: the start angle follows the pointer; true: the end angle
  get_status(&b, &x, &y);
  for (;;) {
    // The pointer goes back to the left edge only after its x has been read, so the angle of
    // this pass can be above 360, as the original recorded it.
    if (x > 360) pos_mouse(0, 0);
    if (b == kRightButton) {
      end_angle = !end_angle;
      int rx, ry;
      while (b == kRightButton) get_status(&b, &rx, &ry);
    }
    (end_angle ? nang2 : nang1) = static_cast<int16_t>(x);
    *band_color = static_cast<int16_t>((*band_color + 1) % 16);
    pc::setcolor(*band_color);
    // The rubber arc is drawn once, left on the screen while the pointer and the buttons rest,
    // and erased by drawing it again. The next pass works on the poll that saw the change, so
    // the pass of a left or both-button press also takes its x as the angle, as the original's
    // last pass did.
    draw_arc(tr);
    const bool ended = b == kLeftButton || b == kBothButtons;
    if (!ended) wait_pointer_move(&b, &x, &y);
    draw_arc(tr);
    if (ended) break;
  }
  while (b == kLeftButton) get_status(&b, &x, &y);
  return b;
}

// Places one arc from the centre parc[0], parc[1]: the radius phase, then the angle phase;
// draws and records the arc unless both buttons cancel it. Returns false when the rubber
// ellipse was not fixed with the left button (the tool stays armed).
//
// A click that cancels (the right or both buttons fixing the radius, both buttons in the angle
// phase) is released before the main loop reads the buttons again. The original returned
// with the buttons still down, so the main loop took them as its own: the right button
// disarmed the tool and both buttons left it.
static bool place_arc(int16_t tr, int16_t* band_color) {
  const int16_t cx = parc[0], cy = parc[1];
  if (rubber_ellipse(cx, cy, cx, cy, tr) != 1) {
    wait_buttons_up();
    return false;
  }
  rada = static_cast<int16_t>(p_ep[2] - cx);
  if (tr == 2) rad2 = static_cast<int16_t>(p_ep[3] - cy);
  const int b = steer_angles(tr, band_color);
  if (b == kBothButtons) wait_buttons_up();
  // The final arc is drawn in the user's drawing mode (XOR after M>2).
  pc::setwritemode(voq.drawing.write_mode);
  pc::setlinestyle(pc::SOLID_LINE, 0, pc::NORM_WIDTH);
  pc::setcolor(voq.drawing.C_color[1]);
  hide_cursor();
  if (b != kBothButtons) {
    draw_arc(tr);
    if (tr == 2)
      cmd_store('J', cx, cy, rada, rad2, nang1, nang2);
    else
      cmd_store('K', cx, cy, rada, nang1, nang2);
  }
  return true;
}

void make_arc(int16_t tr) {
  bool armed = false;
  // Colour of the rubber arc: 0 .. 15, then 0 again, advanced before each band; it runs on
  // from one arc to the next within one call.
  int16_t band_color = 0;
  show_cursor();
  pc::setcolor(voq.drawing.C_color[1]);
  for (;;) {
    pc::setlinestyle(pc::SOLID_LINE, 0, pc::THICK_WIDTH);
    pc::setwritemode(pc::XOR_MODE);
    int b, x, y;
    get_status(&b, &x, &y);
    parc[0] = parc[2] = static_cast<int16_t>(x);
    parc[1] = parc[3] = static_cast<int16_t>(y);
    if (pc::kbhit() && pc::getch() == kEscKey) mouse_init();
    switch (b) {
      case 0:
        if (!armed) show_cursor();
        break;
      case kLeftButton:
        hide_cursor();
        if (!armed) {
          // The first left click only arms the tool: the centre is the next click.
          while (b != 0) get_status(&b, &x, &y);
          armed = true;
          show_cursor();
        } else if (!place_arc(tr, &band_color)) {
          show_cursor();  // the radius was not fixed: stay armed
        } else {
          armed = false;
          show_cursor();
        }
        break;
      case kRightButton:
        armed = false;
        break;
      case kBothButtons:
        return;
      default:
        break;
    }
  }
}

}  // namespace voqbrush
