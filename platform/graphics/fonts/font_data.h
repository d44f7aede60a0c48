// Font data converted at build time (see platform/graphics/fonts/font_gen.cpp and NOTICE): the 8x8
// bitmap font of the graphics library and the four stroked fonts.
#pragma once
#include <cstdint>

namespace pc::fonts {

// Font 0: 256 cells of 8 rows, most significant bit = leftmost pixel; code points 128-255
// follow the PC's code page 437.
extern const uint8_t kBitmap8x8[256][8];

// Pen-up marker in a stroke list.
constexpr int8_t kPenUp = -128;

struct StrokeGlyph {
  int8_t left, right;    // horizontal extent; the advance is right - left
  uint16_t first;        // index of the first (x, y) pair in the font's points
  uint16_t count;        // number of pairs; a pair (kPenUp, kPenUp) lifts the pen
};

struct StrokeFont {
  const char* name;
  int top, baseline, bottom;  // font-wide extents in font units (y grows downward)
  int height;                 // text height in pixels at the natural size (size 4)
  const StrokeGlyph* glyphs;  // code points 32..126; others draw as nothing
  const int8_t* points;       // (x, y) pairs
};

// Fonts 1-4: triplex, small, sans serif, gothic. At size 4 the font's extent from top to
// bottom (bottom - top + 1 units) is drawn `height` pixels high, and widths by the same factor.
extern const StrokeFont kStrokeFonts[4];

}  // namespace pc::fonts
