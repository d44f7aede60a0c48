// Internal to the graphics library: its settings and the pixel primitives every drawing
// module shares (clipping to the viewport, write modes, fill patterns, the XOR figure mask).
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#include "platform/graphics/display.h"
#include "platform/graphics/graphics.h"

namespace pc::gfx {

struct State {
  int driver = 0;            // driver in use (EGA, VGA, EGAMONO)
  int mode = 0;              // mode number of that driver
  int result = grOk;         // what graphresult() reports next
  int color = 15;
  int bkcolor = 0;
  int linestyle = SOLID_LINE;
  unsigned upattern = 0xFFFF;  // the user pattern as last given
  uint16_t line_bits = 0xFFFF;  // the pattern in effect, MSB first
  int thickness = NORM_WIDTH;
  int writemode = COPY_MODE;
  int fillpattern = SOLID_FILL;
  int fillcolor = 15;
  uint8_t userfill[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  uint8_t fillrows[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};  // pattern in effect
  // Viewport in absolute coordinates and the clip rectangle that follows from it.
  int vp_left = 0, vp_top = 0, vp_right = 639, vp_bottom = 349, vp_clip = 1;
  int clip_left = 0, clip_top = 0, clip_right = 639, clip_bottom = 349;
  int cpx = 0, cpy = 0;  // current position, viewport-relative
  int font = DEFAULT_FONT, direction = HORIZ_DIR, charsize = 1;
  int horiz = 0, vert = 2;  // LEFT_TEXT, TOP_TEXT
  int multx = 1, divx = 1, multy = 1, divy = 1;
  arccoordstype arc = {};
  int xasp = 7750, yasp = 10000;
};

State& state();

// Predefined fill patterns 0-11, rows top to bottom, MSB leftmost.
extern const uint8_t kFillPatterns[12][8];

// Screen size of the current mode.
inline int screen_h() { return display().height; }

inline uint8_t* active_pixels() { return page_pixels(display().active_page); }

// Absolute-coordinate pixel plotting, clipped to the clip rectangle.
inline bool inside(const State& s, int x, int y) {
  return x >= s.clip_left && x <= s.clip_right && y >= s.clip_top && y <= s.clip_bottom;
}

// Next stamp of a per-pixel mask for a full-height page, the mask made on first use: a cell
// holds the stamp of the last drawing that marked it. 0 is never a stamp, so a fresh mask marks
// nothing; when the stamps wrap the mask is cleared, so that old marks cannot match again.
template <class T>
T next_stamp(std::unique_ptr<T[]>& marks, T& stamp) {
  constexpr size_t kCells = size_t(kScreenWidth) * 480;
  if (!marks) marks.reset(new T[kCells]());
  if (++stamp == 0) {
    std::fill_n(marks.get(), kCells, T(0));
    stamp = 1;
  }
  return stamp;
}

// Writes the n pixels from p with cells[0..n-1], where cells repeats every 8 and holds at
// least 40: in blocks of a fixed size (32, 16, 8, 4 or 2), the last block ending at the end
// (overlapping the one before it with the same colours), so no copy has a length known only
// at run time.
inline void write_cells(uint8_t* p, size_t n, const uint8_t* cells) {
  auto blocks = [&](auto size) {
    constexpr size_t kSize = decltype(size)::value;
    for (size_t at = 0; at + kSize < n; at += kSize) std::memcpy(p + at, cells + (at & 7), kSize);
    std::memcpy(p + n - kSize, cells + ((n - kSize) & 7), kSize);
  };
  if (n >= 32)
    blocks(std::integral_constant<size_t, 32>());
  else if (n >= 16)
    blocks(std::integral_constant<size_t, 16>());
  else if (n >= 8)
    blocks(std::integral_constant<size_t, 8>());
  else if (n >= 4)
    blocks(std::integral_constant<size_t, 4>());
  else if (n >= 2)
    blocks(std::integral_constant<size_t, 2>());
  else
    p[0] = cells[0];
}

// The fill pattern in colours, for painting many spans with it: cells[y & 7] + (x & 7) is
// what write_cells takes for a span of row y starting at x.
struct PatternRows {
  uint8_t cells[8][48];
  explicit PatternRows(const State& s);
};

// Fills the absolute span x0..x1 of row y with the fill pattern (clipped; no touch): the fill
// colour where the pattern's bit is set, the background (0) where it is clear.
void fill_span(int y, int x0, int x1);

// Records rows y0..y1 (absolute, unclipped) of the active page as changed.
void touch_rows(int y0, int y1);

// A figure: plots each of its pixels once, in copy or XOR mode. In XOR mode a pixel reached
// twice within the same figure is still flipped once, so drawing a figure twice restores the
// screen. Coordinates are absolute; clipping applies.
class Figure {
 public:
  Figure(int color, bool xor_mode);
  ~Figure();
  void plot(int x, int y) {
    const State& s = st_;
    if (!inside(s, x, y)) return;
    if (y < ymin_) ymin_ = y;
    if (y > ymax_) ymax_ = y;
    uint8_t* p = pix_ + y * kScreenWidth + x;
    if (!xor_) {
      *p = color_;
    } else if (mark(x, y)) {
      *p ^= color_;
    }
  }
  // Plots the 3x3 block centred on (x, y), as nine plots would.
  void block(int x, int y) {
    const State& s = st_;
    if (xor_ || x <= s.clip_left || x >= s.clip_right || y <= s.clip_top || y >= s.clip_bottom) {
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) plot(x + dx, y + dy);
      return;
    }
    if (y - 1 < ymin_) ymin_ = y - 1;
    if (y + 1 > ymax_) ymax_ = y + 1;
    uint8_t* p = pix_ + (y - 1) * kScreenWidth + x - 1;
    const uint8_t c = color_;
    for (int row = 0; row < 3; ++row, p += kScreenWidth) p[0] = p[1] = p[2] = c;
  }
  // Plots the thin line (x0,y0)-(x1,y1) with the given 16-bit pattern (MSB first), the
  // pattern starting afresh at (x0,y0).
  void line(int x0, int y0, int x1, int y1, uint16_t bits);
  bool xor_mode() const { return xor_; }
  uint8_t color() const { return color_; }
  // Notes rows y0..y1 as drawn, for pixels the caller wrote into the page itself.
  void drawn_rows(int y0, int y1) {
    ymin_ = std::min(ymin_, y0);
    ymax_ = std::max(ymax_, y1);
  }

 private:
  bool mark(int x, int y);
  // The line's pixels one by one (XOR, or partly outside the clip rectangle): from (x0, y0),
  // n steps along the major axis and minor steps along the other, with the pattern bits.
  [[gnu::noinline]] void line_by_pixel(int x0, int y0, int n, int minor, int major_x, int major_y, int minor_x,
                                       int minor_y, uint16_t bits);
  const State& st_;
  uint8_t* pix_;
  uint8_t color_;
  bool xor_;
  int ymin_ = 1 << 30, ymax_ = -1;
};

// Line with the current style, thickness and write mode (absolute coordinates).
void styled_line(Figure& f, int x0, int y0, int x1, int y1);

// Outline plotting for round shapes: one pixel, or a 3x3 block for thick outlines.
inline void plot_outline(Figure& f, int x, int y, int thickness) {
  if (thickness == THICK_WIDTH) {
    f.block(x, y);
  } else {
    f.plot(x, y);
  }
}

}  // namespace pc::gfx
