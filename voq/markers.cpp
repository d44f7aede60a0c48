// Markers, fill patterns and cursor keys.
#include "voq/markers.h"

#include "platform/machine/dos.h"
#include "platform/graphics/graphics.h"
#include "voq/draw_state.h"

namespace voqbrush {

const unsigned char org_fill_pat[12][8] = {
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},  // 12 checkerboard of single pixels
    {0x33, 0x33, 0xCC, 0xCC, 0x33, 0x33, 0xCC, 0xCC},  // 13 checkerboard of 2x2 blocks
    {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F},  // 14 checkerboard of 4x4 blocks
    {0x00, 0x10, 0x28, 0x44, 0x28, 0x10, 0x00, 0x00},  // 15 small diamond outline
    {0x00, 0x00, 0x38, 0x38, 0x54, 0x92, 0x00, 0x00},  // 16 small tree
    {0x00, 0x00, 0x00, 0x18, 0x18, 0x00, 0x00, 0x00},  // 17 2x2 dot
    {0x00, 0x00, 0x3C, 0x3C, 0x3C, 0x3C, 0x00, 0x00},  // 18 4x4 square
    {0x00, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x00},  // 19 6x6 square
    {0x00, 0x00, 0x22, 0x08, 0x00, 0x22, 0x1C, 0x00},  // 20 smiling face
    {0xFF, 0x7E, 0x3C, 0x18, 0x18, 0x3C, 0x7E, 0xFF},  // 21 hourglass
    {0x81, 0xC3, 0xC3, 0xE7, 0x66, 0x66, 0x7E, 0x3C},  // 22 cup
    {0x20, 0x50, 0x8C, 0x42, 0x22, 0x22, 0x1E, 0x00},  // 23 curled figure
};

unsigned char user_fill_pat[12][8];

// A line from the centre (cx, cy) by (dx, dy).
static void arm(int cx, int cy, int dx, int dy) {
  pc::moveto(cx, cy);
  pc::linerel(dx, dy);
}

static void square(int x, int y, int s) {
  pc::moveto(x - 4 * s, y - 4 * s);
  pc::linerel(8 * s, 0);
  pc::linerel(0, 8 * s);
  pc::linerel(-8 * s, 0);
  pc::linerel(0, -8 * s);
}

static void cross(int x, int y, int s) {
  arm(x, y, 4 * s, -4 * s);
  arm(x, y, 4 * s, 4 * s);
  arm(x, y, -4 * s, -4 * s);
  arm(x, y, -4 * s, 4 * s);
}

void poly_marker(int16_t x, int16_t y) {
  const int s = p_marker[1];
  pc::setcolor(C_color[0]);
  switch (p_marker[0]) {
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
  if (p_marker[0] == 0) pc::putpixel(x, y, C_color[0]);
  else poly_marker(x, y);
}

void set_fill() {
  if (fill_pattern_num < 0 || fill_pattern_num > 23) fill_pattern_num = 1;
  if (fill_pattern_num < 12) {
    pc::setfillstyle(fill_pattern_num, C_color[2]);
  } else {
    pc::setfillpattern(reinterpret_cast<const char*>(user_fill_pat[fill_pattern_num - 12]),
                       C_color[2]);
  }
}

int16_t vq_arrows() {
  if (!pc::kbhit()) return 0;
  int k = pc::getch();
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
