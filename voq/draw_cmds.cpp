// The drawing and style commands. Parameters are read one by one in the order the language
// gives them: h horizontal (value(1)), v vertical (value(2), scaled), n plain (value(0)).
#include <cstdint>

#include "platform/machine/dos.h"
#include "platform/graphics/graphics.h"
#include "sound/effects.h"
#include "voq/commands.h"
#include "voq/markers.h"
#include "voq/reader.h"
#include "voq/state.h"

namespace voqbrush {

// Turns commands of the picture language into calls on the graphics, text screen, keyboard and
// speaker layers. A handler takes its numbers from the shared reader through three short helpers,
// so the order of those reads is the file format itself. Separate declarators run from left to
// right; moved into a call's argument list, the reads would have no fixed order. Style commands
// leave colours, fill, hollow flag and markers in voq.drawing, and later shapes apply them when
// they draw.
static int16_t h() { return value(1); }
static int16_t v() { return value(2); }
static int16_t n() { return value(0); }

// Slot 1 of C_color is the line colour. It is set again before drawing because points (slot 0) and
// text (slot 3) change the current colour.
static void line_colour() { pc::setcolor(voq.drawing.C_color[1]); }

void cmd_C(gr_group&) {
  int16_t which = n();
  int16_t colour = n();
  if (which < 0 || which > 3) which = 0;
  voq.drawing.C_color[which] = colour;
}

void cmd_L(gr_group&) {
  int16_t x1 = h(), y1 = v(), x2 = h(), y2 = v();
  line_colour();
  pc::line(x1, y1, x2, y2);
  // Leaves the current position at the line's end, where a following D or d starts.
  pc::moveto(x2, y2);
}

void cmd_D(gr_group&) {
  int16_t x = h(), y = v();
  line_colour();
  pc::lineto(x, y);
}

// A sign flag comes before each distance, and any non-zero flag negates it: values read as 1, 10,
// 0, 20 draw to 10 left and 20 down.
void cmd_d(gr_group&) {
  int16_t sx = n(), dx = h(), sy = n(), dy = v();
  line_colour();
  int rx = sx ? -dx : dx;
  int ry = sy ? -dy : dy;
  pc::linerel(static_cast<int16_t>(rx), static_cast<int16_t>(ry));
}

void cmd_S(gr_group&) {
  int16_t entry = n(), colour = n();
  pc::setpalette(entry, colour);
}

void cmd_P(gr_group&) {
  int16_t x = h(), y = v();
  pc::setcolor(voq.drawing.C_color[0]);
  plot_point(x, y);
  pc::moveto(x, y);
}

// Kind 0 clears the graphics and homes the text cursor, 1 clears the graphics without the gotoxy,
// and 2 clears the text window.
void cmd_s(gr_group&) {
  int16_t kind = n();
  if (kind < 0) kind = 0;
  if (kind > 2) kind = 2;
  if (kind == 0) {
    pc::cleardevice();
    pc::gotoxy(1, 1);
  } else if (kind == 1) {
    pc::cleardevice();
  } else {
    pc::clrscr();
  }
}

void cmd_g(gr_group&) { voq.reader.g_s = n(); }

// Modes 2 and 3 end as write mode 1; every other number ends as 0.
void cmd_M(gr_group&) {
  int16_t mode = n();
  if (mode == 3) mode = 2;
  mode = static_cast<int16_t>(mode - 1);
  if (mode < 0 || mode > 1) mode = 0;
  pc::setwritemode(mode);
  voq.drawing.write_mode = mode;
}

void cmd_A(gr_group&) {
  voq.drawing.fill_pattern_num = n();
  set_fill();
}

// An invalid size becomes 1, not 0. Size is read before direction, but settextstyle takes
// direction first.
void cmd_E(gr_group&) {
  int16_t font = n(), size = n(), direction = n();
  if (font < 0 || font > 4) font = 0;
  if (size < 0 || size > 4) size = 1;
  if (direction < 0 || direction > 1) direction = 0;
  pc::settextstyle(font, direction, size);
}

// Above 1, mode means an absolute move with two coordinates after it. Otherwise it doubles as the
// sign flag of x, and a second flag precedes the vertical distance: 1, 5, 0, 7 moves by (-5, 7).
void cmd_m(gr_group&) {
  int16_t mode = n();
  int16_t x = h();
  if (mode > 1) {
    int16_t y = v();
    pc::moveto(x, y);
    return;
  }
  int16_t sy = n(), dy = v();
  int rx = mode != 0 ? -x : x;
  int ry = sy ? -dy : dy;
  pc::moverel(static_cast<int16_t>(rx), static_cast<int16_t>(ry));
}

// The text follows the coordinates in the input, so get_text must run after both are read.
void cmd_W(gr_group&) {
  int16_t x = h(), y = v();
  pc::setcolor(voq.drawing.C_color[3]);
  get_text();
  pc::outtextxy(x, y, voq.reader.text);
}

void cmd_T(gr_group&) {
  int16_t kind = n();
  if (kind < 1) kind = 1;
  if (kind == 1) {
    // Narrowing comes before the range checks, so -1 turns into 255 and then into marker 7.
    uint8_t marker = static_cast<uint8_t>(n());
    uint8_t size = static_cast<uint8_t>(n());
    voq.drawing.p_marker[0] = marker > 7 ? 7 : marker;
    voq.drawing.p_marker[1] = (size == 0 || size > 8) ? 1 : size;
    return;
  }
  int16_t style = n(), a = n(), b = n(), width = n();
  if (style < 0 || style > 4) style = 4;
  // The else matters: without it a width of 0 would become 1 and then 3.
  if (width == 1) width = 3;
  else if (width == 0) width = 1;
  if (width < 0 || width > 3) b = 0;
  // The pattern is written as two factors because a number has at most four digits.
  uint16_t pattern = static_cast<uint16_t>(static_cast<uint16_t>(a) * static_cast<uint16_t>(b));
  // Factors 255 and 257 give 65535, a pattern with all 16 bits set.
  pc::setlinestyle(style, pattern, width);
}

void cmd_H(gr_group&) {
  int16_t flag = n();
  voq.drawing.hollow = flag < 0 ? 0 : flag;
}

// The border number picks a C_color slot, not a colour, and is clamped to 0..3.
void cmd_F(gr_group&) {
  int16_t x = h(), y = v(), border = n();
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (border < 0) border = 0;
  if (border > 3) border = 3;
  set_fill();
  pc::floodfill(x, y, voq.drawing.C_color[border]);
}

void cmd_Z(gr_group&) {
  int16_t x1 = h(), y1 = v(), x2 = h(), y2 = v();
  line_colour();
  set_fill();
  pc::rectangle(x1, y1, x2, y2);
  // The outline must already be drawn, as its colour bounds the fill. The seed is one pixel in
  // from the first corner, taken as the top left: (10, 20) gives (11, 21).
  if (voq.drawing.hollow == 0) pc::floodfill(x1 + 1, y1 + 1, voq.drawing.C_color[1]);
}

void cmd_B(gr_group&) {
  int16_t x1 = h(), y1 = v(), x2 = h(), y2 = v(), depth = n();
  line_colour();
  set_fill();
  if (depth == 0) {
    pc::bar(x1, y1, x2, y2);
  } else if (depth == 1) {
    pc::bar3d(x1, y1, x2, y2, 0, 0);
  } else if (depth > 1) {
    // Only a depth above 1 has this sixth number; reading it for other depths would swallow the
    // start of what follows. A negative depth draws nothing.
    int16_t top = n();
    pc::bar3d(x1, y1, x2, y2, depth, top);
  }
}

// The radius is read before the angles but passed after them.
void cmd_K(gr_group&) {
  int16_t x = h(), y = v(), radius = n(), start = n(), end = n();
  line_colour();
  pc::arc(x, y, start, end, radius);
}

void cmd_O(gr_group&) {
  int16_t x = h(), y = v(), radius = n();
  line_colour();
  set_fill();
  pc::circle(x, y, radius);
  // Fills from the centre out to the outline just drawn in the line colour.
  if (voq.drawing.hollow == 0) pc::floodfill(x, y, voq.drawing.C_color[1]);
}

void cmd_J(gr_group&) {
  int16_t x = h(), y = v(), rx = h(), ry = v(), start = n(), end = n();
  line_colour();
  pc::ellipse(x, y, start, end, rx, ry);
}

// A full ellipse is an arc from 0 to 360 degrees, so the centre can seed the fill.
void cmd_Q(gr_group&) {
  int16_t x = h(), y = v(), rx = h(), ry = v();
  line_colour();
  pc::ellipse(x, y, 0, 360, rx, ry);
  if (voq.drawing.hollow == 0) {
    set_fill();
    pc::floodfill(x, y, voq.drawing.C_color[1]);
  }
}

// A hollow pie or sector draws its outline with an empty interior; the pattern is applied
// again afterwards, so the fill setting is what it was.
static void begin_pie() {
  set_fill();
  if (voq.drawing.hollow) pc::setfillstyle(0, 0);
  line_colour();
}

void cmd_V(gr_group&) {
  int16_t x = h(), y = v(), radius = n(), start = n(), end = n();
  begin_pie();
  pc::pieslice(x, y, start, end, radius);
  set_fill();
}

void cmd_Y(gr_group&) {
  int16_t x = h(), y = v(), rx = h(), ry = v(), start = n(), end = n();
  begin_pie();
  pc::sector(x, y, start, end, rx, ry);
  set_fill();
}

void cmd_p(gr_group&) {
  int16_t column = n(), row = n();
  if (column < 0) column = 0;
  if (row < 0) row = 0;
  pc::gotoxy(column, row);
}

// Waits 1 to 30 seconds, or until a key is pressed.
void cmd_t(gr_group&) {
  int16_t seconds = n();
  if (seconds > 30) seconds = 30;
  if (seconds < 1) seconds = 1;
  long start = pc::biostime_ticks();
  while (!pc::kbhit()) {
    long now = pc::biostime_ticks();
    if (now < start) return;  // the tick count passed midnight
    // The BIOS clock ticks about 18.2 times a second, so 5 seconds take 91 ticks.
    if (now / 18.2 - start / 18.2 >= seconds) return;
  }
  // The pressed key is read once and dropped (an extended key's second byte stays).
  pc::getch();
}

// Any number outside 0..19 plays effect 19.
void cmd_b(gr_group&) {
  int16_t effect = n();
  if (effect < 0 || effect > 19) effect = 19;
  snd_effect(effect);
}

}  // namespace voqbrush
