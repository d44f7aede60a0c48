// The shape tools and their rubber bands. Every tool polls the mouse itself, draws its rubber
// band in XOR (a second drawing erases it), draws the final figure in replace mode with the
// cursor hidden and records it with cmd_store.
//
// A rubber band is drawn once, left on the screen while neither the pointer nor the buttons
// change, and erased by drawing it again before the next one; the next band (or the figure)
// takes its position from the poll that saw the change. The original drew and erased each band
// within one poll, which never shows it in a window and keeps a core busy; what is recorded is
// the same.
#include "editor/shape_tools.h"

#include "buffer/cmd_buffer.h"
#include "editor/pointer_wait.h"
#include "mouse/mousertn.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/dos.h"
#include "voq/markers.h"
#include "voq/state.h"

namespace voqbrush {

int16_t bits[4];
int16_t p_ep[4];

// Colour of the next box rubber band: 1 .. 15, then 1 again; it runs on from call to call.
static int16_t box_band_color = 1;
// Colour counter of the circle and ellipse rubber band: 0 .. 15, then 0 again, advanced before
// each band; it runs on from call to call. A band in colour 0 leaves the screen as it is (XOR
// with 0), as the original's every sixteenth band did.
static int16_t ellipse_band_color = 0;

// Polls until a button starts a figure, the first corner (bits) following the pointer: the
// left or both buttons, and the right one too where right_starts. A key resets the mouse and
// leaves the tool: false.
static bool wait_first_corner(int* b, bool right_starts) {
  int x, y;
  do {
    get_status(b, &x, &y);
    bits[0] = bits[2] = static_cast<int16_t>(x);
    bits[1] = bits[3] = static_cast<int16_t>(y);
    if (pc::kbhit()) {
      pc::getch();
      mouse_init();
      return false;
    }
  } while (*b == 0 || (*b == kRightButton && !right_starts));
  return true;
}

void poly_draw() {
  int b, x, y;
  show_cursor();
  get_status(&b, &x, &y);
  while (b != kBothButtons) {
    show_cursor();
    get_status(&b, &x, &y);
    if (b == kLeftButton) {
      hide_cursor();
      pc::setcolor(voq.drawing.C_color[0]);
      // The point is drawn in the write mode in effect (a marker's lines follow XOR).
      if (voq.drawing.p_marker[0] == 0) pc::putpixel(x, y, voq.drawing.C_color[0]);
      else poly_marker(static_cast<int16_t>(x), static_cast<int16_t>(y));
      pc::moveto(x, y);
      // Held still, the button records one point: the recorder drops a 'P' at the place of
      // the last command.
      cmd_store('P', static_cast<int16_t>(x), static_cast<int16_t>(y));
      show_cursor();
      // A button held still plots nothing more until the pointer or the buttons change. The
      // original plotted the same point again on every poll, which kept a core busy and made
      // a marker in XOR mode flicker to whichever state the last poll left; what is recorded
      // is the same. Keys are not read here, so they do not end the wait.
      int wb = b, wx = x, wy = y;
      wait_pointer_move(&wb, &wx, &wy);
    }
    // Neither the right button alone nor the keyboard does anything here.
  }
}

void line_draw() {
  // The anchor of the next segment and the end of the rubber line.
  int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool chain_started = false;
  // The next segment is recorded with both ends ('L') rather than as a draw-to ('D').
  bool absolute_next = true;
  int16_t band_color = 1;
  int b, x, y;
  // The idle step's own poll saw a button: that poll is the next pass's. A tap (a press and
  // its release that reach the driver together) shows in one poll only, and the original,
  // which polled again at the top of the pass, lost it.
  bool polled = false;

  pc::setwritemode(pc::XOR_MODE);
  show_cursor();
  pc::setcolor(voq.drawing.C_color[1]);
  for (;;) {
    band_color = static_cast<int16_t>(band_color % 15 + 1);  // 2, 3, .. 15, 1, 2, ..
    pc::setcolor(band_color);
    if (!polled) get_status(&b, &x, &y);
    polled = false;
    // The press is released before it counts; both buttons seen at any poll of the wait make
    // it a press of both. The position stays that of the poll that saw the press.
    for (int held = b; held != 0;) {
      int hx, hy;
      get_status(&held, &hx, &hy);
      if (held == kBothButtons) b = kBothButtons;
    }
    if (pc::kbhit() && pc::getch() == kEscKey) {
      mouse_init();
      show_cursor();
      b = kBothButtons;
    }
    switch (b) {
      case 0:
        get_status(&b, &x, &y);
        if (chain_started) {
          x2 = static_cast<int16_t>(x);
          y2 = static_cast<int16_t>(y);
          hide_cursor();
          pc::line(x1, y1, x2, y2);
          // Shown until the pointer moves or a button goes down (a key ends the wait too, so
          // that the next pass reads it).
          int wb = 0, wx = x2, wy = y2;
          wait_pointer_change(&wb, &wx, &wy);
          pc::line(x1, y1, x2, y2);
          show_cursor();
          if (wb != 0) {
            b = wb;
            x = wx;
            y = wy;
          }
        }
        polled = b != 0;
        break;
      case kLeftButton:
        hide_cursor();
        pc::setwritemode(pc::COPY_MODE);
        if (chain_started) {
          pc::setcolor(voq.drawing.C_color[1]);
          // The segment ends where the rubber line last ended, not where the click was.
          pc::line(x1, y1, x2, y2);
          if (!absolute_next) {
            pc::moveto(x2, y2);
            cmd_store('D', x2, y2);
          } else {
            cmd_store('L', x1, y1, x2, y2);
            absolute_next = false;
          }
          x1 = x2;
          y1 = y2;
          // The recorder opened a new line for the next command: a draw-to would continue
          // from a position the line does not set, so the next segment gives both ends.
          if (cmd_count == 0) absolute_next = true;
        } else {
          // The first click of a chain only places the anchor.
          x1 = x2 = static_cast<int16_t>(x);
          y1 = y2 = static_cast<int16_t>(y);
        }
        chain_started = true;
        show_cursor();
        pc::setwritemode(pc::XOR_MODE);
        break;
      case kRightButton:
        chain_started = false;
        absolute_next = true;
        break;
      case kBothButtons:
        pc::setwritemode(pc::COPY_MODE);
        return;
      default:
        break;
    }
  }
}

int16_t rubber_box(int16_t x, int16_t y, int16_t xf, int16_t yf) {
  // The variables the polls fill; the corner itself goes to bits.
  int b = 0, px = x, py = y;
  (void)xf;
  (void)yf;
  pc::setwritemode(pc::XOR_MODE);
  hide_cursor();
  wait_buttons_up();
  b = 0;
  if (!pc::kbhit()) {
    get_status(&b, &px, &py);
    for (;;) {
      bits[2] = static_cast<int16_t>(px);
      bits[3] = static_cast<int16_t>(py);
      // The far corner never lies left of or above the first: there the box has no width or
      // no height.
      if (bits[2] - bits[0] < 1) bits[2] = bits[0];
      if (bits[3] - bits[1] < 1) bits[3] = bits[1];
      pc::setcolor(box_band_color);
      box_band_color = static_cast<int16_t>(box_band_color % 15 + 1);
      pc::rectangle(bits[0], bits[1], bits[2], bits[3]);
      const bool ended = b != 0 || pc::kbhit();
      if (!ended) wait_pointer_change(&b, &px, &py);
      pc::rectangle(bits[0], bits[1], bits[2], bits[3]);
      if (ended) break;
    }
  }
  show_cursor();
  pc::setwritemode(pc::COPY_MODE);
  if (pc::kbhit()) pc::getch();
  return static_cast<int16_t>(b);
}

void make_rectangle() {
  int b;
  set_fill();
  pc::setcolor(voq.drawing.C_color[1]);
  for (;;) {
    show_cursor();
    if (!wait_first_corner(&b, false)) return;
    if (b == kBothButtons) return;
    hide_cursor();
    const int16_t fixed = rubber_box(bits[0], bits[1], bits[2], bits[3]);
    pc::setcolor(voq.drawing.C_color[1]);
    if (bits[0] != bits[2] && bits[1] != bits[3] && fixed == kLeftButton) {
      pc::rectangle(bits[0], bits[1], bits[2], bits[3]);
      if (voq.drawing.hollow == 0) pc::floodfill(bits[0] + 1, bits[1] + 1, voq.drawing.C_color[1]);
      cmd_store('Z', bits[0], bits[1], bits[2], bits[3]);
    }
    // Both buttons that cancelled the box leave the tool at the next poll; a left button
    // still held starts the next box at the same point.
  }
}

void make_bar(int16_t depth) {
  int b, x, y;
  set_fill();
  pc::setcolor(voq.drawing.C_color[1]);
  show_cursor();
  for (;;) {
    if (!wait_first_corner(&b, true)) return;
    if (b == kRightButton) {
      // The right button starts a bar only when it is held: a press of both buttons has time
      // to show as both.
      pc::delay(500);
      get_status(&b, &x, &y);
      bits[0] = static_cast<int16_t>(x);
      bits[1] = static_cast<int16_t>(y);
      if (b == 0) continue;
    }
    // The bar tools leave on both buttons here only: both buttons during the rubber box
    // cancel the bar, and the tool waits for their release, so a second press of both leaves.
    if (b == kBothButtons) return;
    const int16_t fixed = rubber_box(bits[0], bits[1], bits[2], bits[3]);
    if (fixed == 0) continue;
    hide_cursor();
    // The bar is outlined in the line colour, as a replay of it is: the rubber box left its
    // own colour set.
    pc::setcolor(voq.drawing.C_color[1]);
    if (fixed == kLeftButton && depth == 0) {
      pc::bar3d(bits[0], bits[1], bits[2], bits[3], 0, 0);
      cmd_store('B', bits[0], bits[1], bits[2], bits[3], 1);
    } else if (fixed == kLeftButton) {
      // The recorded depth is never below 2: 0 and 1 mean the flat bars.
      int16_t d = static_cast<int16_t>((bits[2] - bits[0]) / 2);
      if (d < 2) d = 2;
      pc::bar3d(bits[0], bits[1], bits[2], bits[3], d, 1);
      cmd_store('B', bits[0], bits[1], bits[2], bits[3], d, 1);
    } else if (fixed == kRightButton && depth == 0) {
      pc::bar(bits[0], bits[1], bits[2], bits[3]);
      cmd_store('B', bits[0], bits[1], bits[2], bits[3], 0);
    }
    show_cursor();
    wait_buttons_up();
  }
}

int16_t rubber_ellipse(int16_t x, int16_t y, int16_t xf, int16_t yf, int16_t cir) {
  int b = 1, px = xf, py = yf;
  hide_cursor();
  pc::setlinestyle(pc::SOLID_LINE, 0, pc::THICK_WIDTH);
  while (b != 0) get_status(&b, &px, &py);
  p_ep[2] = static_cast<int16_t>(px);
  p_ep[3] = static_cast<int16_t>(py);
  get_status(&b, &px, &py);
  for (;;) {
    xf = static_cast<int16_t>(px);
    yf = static_cast<int16_t>(py);
    // Compared as unsigned numbers: a pointer at or left of (at or above) the centre gives a
    // radius of 3.
    if (static_cast<uint16_t>(xf) <= static_cast<uint16_t>(x)) xf = static_cast<int16_t>(x + 3);
    if (static_cast<uint16_t>(yf) <= static_cast<uint16_t>(y)) yf = static_cast<int16_t>(y + 3);
    p_ep[2] = xf;
    p_ep[3] = yf;
    pc::setwritemode(pc::XOR_MODE);
    ellipse_band_color = static_cast<int16_t>((ellipse_band_color + 1) % 16);
    pc::setcolor(ellipse_band_color);
    auto draw = [&] {
      if (cir == 2) pc::ellipse(x, y, 0, 360, xf - x, yf - y);
      else pc::circle(x, y, xf - x);
    };
    draw();
    const bool ended = b != 0;
    // Keys stay in the buffer for the tool: they do not end this band.
    if (!ended) wait_pointer_move(&b, &px, &py);
    draw();
    if (ended) break;
  }
  show_cursor();
  if (b != kLeftButton) return 0;
  wait_buttons_up();
  return 1;
}

void make_ellipse(int16_t cir_R_elip) {
  int b, x, y;
  show_cursor();
  pc::setcolor(voq.drawing.C_color[1]);
  pc::setwritemode(pc::XOR_MODE);
  for (;;) {
    do {
      get_status(&b, &x, &y);
      p_ep[0] = p_ep[2] = static_cast<int16_t>(x);
      p_ep[1] = p_ep[3] = static_cast<int16_t>(y);
      // Keys never leave the circle and oval tools; Esc gives a fresh mouse, as elsewhere.
      if (pc::kbhit() && pc::getch() == kEscKey) {
        mouse_init();
        show_cursor();
      }
    } while (b == 0 || b == kRightButton);
    if (b == kBothButtons) {
      pc::setwritemode(pc::COPY_MODE);
      return;
    }
    const int16_t cx = p_ep[0], cy = p_ep[1];
    if (rubber_ellipse(cx, cy, cx, cy, cir_R_elip) != 1) continue;
    hide_cursor();
    pc::setcolor(voq.drawing.C_color[1]);
    pc::setlinestyle(pc::SOLID_LINE, 0, pc::NORM_WIDTH);
    pc::setwritemode(pc::COPY_MODE);
    const int16_t rx = static_cast<int16_t>(p_ep[2] - cx), ry = static_cast<int16_t>(p_ep[3] - cy);
    // The oval goes round twice (0 to 720 degrees), as the original drew it; in replace
    // mode that looks the same as once.
    if (cir_R_elip == 2) pc::ellipse(cx, cy, 0, 720, rx, ry);
    else pc::circle(cx, cy, rx);
    if (voq.drawing.hollow == 0) {
      pc::setcolor(voq.drawing.C_color[2]);
      set_fill();
      pc::floodfill(cx, cy, voq.drawing.C_color[1]);
    }
    if (cir_R_elip == 2) cmd_store('Q', cx, cy, rx, ry);
    else cmd_store('O', cx, cy, rx);
    show_cursor();
  }
}

}  // namespace voqbrush
