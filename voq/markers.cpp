// Markers, fill patterns and cursor keys.
#include "voq/markers.h"

#include "platform/machine/dos.h"
#include "platform/graphics/graphics.h"
#include "voq/state.h"

namespace voqbrush {

// A line from the centre (cx, cy) by (dx, dy).
static void arm(int cx, int cy, int dx, int dy) {
  // The current position ends at the arm's tip, so each arm has to start with its own move to the
  // centre.
  pc::moveto(cx, cy);
  pc::linerel(dx, dy);
}

// The side is 8s with (x, y) in the middle: size 2 spans x-8 to x+8.
static void square(int x, int y, int s) {
  pc::moveto(x - 4 * s, y - 4 * s);
  pc::linerel(8 * s, 0);
  pc::linerel(0, 8 * s);
  pc::linerel(-8 * s, 0);
  pc::linerel(0, -8 * s);
}

// The diagonals end on the corners square draws for the same size, so kind 7 is a box with its
// corners joined.
static void cross(int x, int y, int s) {
  arm(x, y, 4 * s, -4 * s);
  arm(x, y, 4 * s, 4 * s);
  arm(x, y, -4 * s, -4 * s);
  arm(x, y, -4 * s, 4 * s);
}

// To erase a marker by a second XOR call, the kind, size and colour must be the same as in the
// first. The library's drawing colour stays changed afterwards.
void poly_marker(int16_t x, int16_t y) {
  const int s = voq.drawing.p_marker[1];
  pc::setcolor(voq.drawing.C_color[0]);
  switch (voq.drawing.p_marker[0]) {
    case 1:  // tripod
      arm(x, y, 4 * s, 4 * s);
      arm(x, y, -4 * s, 4 * s);
      arm(x, y, 0, 8 * s);
      break;
    case 2:  // plus: vertical arms 3s, horizontal 4s; ends at the right arm's tip
      arm(x, y, 0, -3 * s);
      arm(x, y, 0, 3 * s);
      arm(x, y, -4 * s, 0);
      arm(x, y, 4 * s, 0);
      return;
    case 3:  // asterisk
      arm(x, y, 0, -4 * s);
      arm(x, y, 0, 4 * s);
      arm(x, y, -4 * s, 0);
      arm(x, y, 4 * s, 0);
      arm(x, y, 3 * s, -3 * s);
      arm(x, y, 3 * s, 3 * s);
      arm(x, y, -3 * s, -3 * s);
      arm(x, y, -3 * s, 3 * s);
      break;
    case 4:
      square(x, y, s);
      break;
    case 5:
      cross(x, y, s);
      break;
    case 6:  // diamond
      pc::moveto(x, y - 4 * s);
      pc::linerel(4 * s, 4 * s);
      pc::linerel(-4 * s, 4 * s);
      pc::linerel(-4 * s, -4 * s);
      pc::linerel(4 * s, -4 * s);
      break;
    case 7:
      square(x, y, s);
      cross(x, y, s);
      break;
    default:  // kind 0: callers plot a single pixel themselves
      return;
  }
  pc::moveto(x, y);
}

void plot_point(int16_t x, int16_t y) {
  if (voq.drawing.p_marker[0] == 0) pc::putpixel(x, y, voq.drawing.C_color[0]);
  else poly_marker(x, y);
}

void set_fill() {
  voq_drawing& d = voq.drawing;
  // An out-of-range number is corrected in the shared state, not just for this call.
  if (d.fill_pattern_num < 0 || d.fill_pattern_num > 23) d.fill_pattern_num = 1;
  if (d.fill_pattern_num < 12) {
    pc::setfillstyle(d.fill_pattern_num, d.C_color[2]);
  } else {
    // User patterns are stored from index 0, so pattern 12 uses entry 0 and pattern 23 entry 11.
    const auto& rows = d.user_fill_pat[d.fill_pattern_num - 12];
    pc::setfillpattern(reinterpret_cast<const char*>(rows.data()), d.C_color[2]);
  }
}

// Returns at once when no key waits, so callers poll it in a loop. A key it does not know is
// consumed too and reported as 0, just like no key.
int16_t vq_arrows() {
  if (!pc::kbhit()) return 0;
  int k = pc::getch();
  // Extended keys arrive as 0 followed by a scan code; the second read is needed so the code is
  // not later taken for a key of its own.
  if (k == 0) {
    switch (pc::getch()) {
      case 0x48: return 1;
      case 0x50: return 2;
      case 0x4D: return 3;
      case 0x4B: return 4;
      default: return 0;
    }
  }
  return k == 13 ? 5 : 0;
}

}  // namespace voqbrush
