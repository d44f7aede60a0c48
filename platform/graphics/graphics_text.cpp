// Text: the 8x8 bitmap font (font 0) and the four stroked fonts (1-4), horizontal or rotated
// 90 degrees anticlockwise, placed by the justification settings.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "platform/graphics/fonts/font_data.h"
#include "platform/graphics/graphics_state.h"

namespace pc {
namespace gfx {

// The classic library's scale of the stroked fonts for sizes 1-10, as a fraction of their
// natural size (size 4).
static const int kSizeRatio[10][2] = {{3, 5}, {2, 3}, {3, 4}, {1, 1}, {4, 3},
                                      {5, 3}, {2, 1}, {5, 2}, {3, 1}, {4, 1}};

// A scale: x = nx / dx, y = ny / dy.
struct Scale {
  int64_t nx, dx, ny, dy;
};

// The current size as a fraction of the natural size: the size's ratio, or setusercharsize's
// ratios at size 0.
static Scale size_ratio(const State& s) {
  if (s.charsize == USER_CHAR_SIZE) return {s.multx, s.divx, s.multy, s.divy};
  int i = std::clamp(s.charsize, 1, 10) - 1;
  return {kSizeRatio[i][0], kSizeRatio[i][1], kSizeRatio[i][0], kSizeRatio[i][1]};
}

// Pixels per font unit of a stroked font at the current size: the font's extent from top to
// bottom is its natural height at size 4, and widths scale by the same factor.
static Scale stroke_scale(const State& s, const fonts::StrokeFont& f) {
  const Scale r = size_ratio(s);
  const int64_t units = f.bottom - f.top + 1;
  return {r.nx * f.height, r.dx * units, r.ny * f.height, r.dy * units};
}

// Size of font 0 cells: 8 x n pixels (size 0 counts as 1).
static int bitmap_size(const State& s) { return std::clamp(s.charsize, 1, 10); }

static const fonts::StrokeGlyph* stroke_glyph(const fonts::StrokeFont& f, unsigned char c) {
  if (c < 32 || c > 126) return nullptr;
  return &f.glyphs[c - 32];
}

// Advance of a string in font units.
static int stroke_units(const fonts::StrokeFont& f, const char* text) {
  int units = 0;
  for (const char* p = text; *p; ++p)
    if (const fonts::StrokeGlyph* g = stroke_glyph(f, static_cast<unsigned char>(*p)))
      units += g->right - g->left;
  return units;
}

static int scaled(int units, int64_t num, int64_t den) {
  return den > 0 ? int((int64_t(units) * num + den / 2) / den) : 0;
}

static int fixed_round(int units, int64_t factor) { return int((int64_t(units) * factor + 0x8000) >> 16); }

// The pixels of one stroked glyph at one scale, relative to the left of its advance (u) and
// the top of the font (v); each pixel once.
struct GlyphPixels {
  bool ready = false;
  std::vector<std::pair<int16_t, int16_t>> pixels;
  int umin = 0, umax = -1, vmin = 0, vmax = -1;  // their extent (empty when there are none)
};

// Glyph pixels by font and 16.16 scale factors, built on first use: drawing text then only
// plots pixels instead of stroking every segment again. Only scales up to 4 are kept (the
// sizes 1-10); larger user sizes are stroked directly.
static std::map<std::tuple<int, int64_t, int64_t>, std::vector<GlyphPixels>> glyph_pixels;
constexpr int64_t kMaxCachedScale = int64_t(4) << 16;
// Distinct scales kept at most; past that the cache starts afresh.
constexpr size_t kMaxCachedScales = 64;

static std::vector<GlyphPixels>& glyph_cache(int font, int64_t fx, int64_t fy) {
  if (glyph_pixels.size() >= kMaxCachedScales && !glyph_pixels.count({font, fx, fy}))
    glyph_pixels.clear();
  auto& v = glyph_pixels[{font, fx, fy}];
  if (v.empty()) v.resize(95);
  return v;
}

// Strokes a glyph, calling plot(u, v) for every pixel of every segment (a pixel where
// segments meet comes more than once).
template <class Plot>
static void stroke_glyph_pixels(const fonts::StrokeFont& font, const fonts::StrokeGlyph& g, int64_t fx,
                                int64_t fy, Plot&& plot) {
  auto stroke = [&](int x0, int y0, int x1, int y1) {
    int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx - dy;
    for (;;) {
      plot(x0, y0);
      if (x0 == x1 && y0 == y1) break;
      int e2 = 2 * err;
      if (e2 > -dy) {
        err -= dy;
        x0 += sx;
      }
      if (e2 < dx) {
        err += dx;
        y0 += sy;
      }
    }
  };
  const int8_t* pts = font.points + 2 * g.first;
  bool down = false;
  int lu = 0, lv = 0;
  for (int k = 0; k < g.count; ++k) {
    if (pts[2 * k] == fonts::kPenUp) {
      down = false;
      continue;
    }
    const int u = fixed_round(pts[2 * k] - g.left, fx), v = fixed_round(pts[2 * k + 1] - font.top, fy);
    if (down)
      stroke(lu, lv, u, v);
    else
      plot(u, v);
    lu = u;
    lv = v;
    down = true;
  }
}

// Fills a cache entry: the glyph's pixels, each once.
static void rasterise_glyph(const fonts::StrokeFont& font, const fonts::StrokeGlyph& g, int64_t fx,
                            int64_t fy, GlyphPixels* out) {
  out->ready = true;
  out->pixels.clear();
  stroke_glyph_pixels(font, g, fx, fy, [&](int u, int v) { out->pixels.push_back({int16_t(u), int16_t(v)}); });
  out->umin = out->vmin = 1 << 30;
  out->umax = out->vmax = -(1 << 30);
  for (auto [u, v] : out->pixels) {
    out->umin = std::min<int>(out->umin, u);
    out->umax = std::max<int>(out->umax, u);
    out->vmin = std::min<int>(out->vmin, v);
    out->vmax = std::max<int>(out->vmax, v);
  }
  if (out->pixels.empty()) return;
  // Each pixel once, in (u, v) order: marked in a grid over the extent, a column of v for each
  // u, and read back column by column (sorting the strokes' pixels took most of the time a
  // replay spent on text).
  const int columns = out->umax - out->umin + 1, rows = out->vmax - out->vmin + 1;
  std::vector<uint8_t> grid(size_t(columns) * size_t(rows));
  for (auto [u, v] : out->pixels) grid[size_t(u - out->umin) * size_t(rows) + size_t(v - out->vmin)] = 1;
  out->pixels.clear();
  for (int c = 0; c < columns; ++c)
    for (int r = 0; r < rows; ++r)
      if (grid[size_t(c) * size_t(rows) + size_t(r)]) out->pixels.push_back({int16_t(out->umin + c), int16_t(out->vmin + r)});
}

// Draws a string with the top-left of its box (in reading orientation) at absolute (x0, y0);
// w and h are the box's length along the text and its height.
static void draw_string(int x0, int y0, int w, const char* text) {
  const State& s = state();
  const bool vertical = s.direction == VERT_DIR;
  if (s.font == DEFAULT_FONT) {
    const int n = bitmap_size(s);
    if (n == 1 && !vertical && x0 >= s.clip_left && x0 + w - 1 <= s.clip_right &&
        y0 >= s.clip_top && y0 + 7 <= s.clip_bottom) {
      // Size 1 wholly inside the clip rectangle: cells written straight into the page.
      const uint8_t c = uint8_t(s.color & 15);
      uint8_t* row0 = active_pixels() + y0 * kScreenWidth + x0;
      for (const char* p = text; *p; ++p, row0 += 8) {
        const uint8_t* rows = fonts::kBitmap8x8[static_cast<unsigned char>(*p)];
        for (int row = 0; row < 8; ++row) {
          uint8_t bits = rows[row];
          uint8_t* dst = row0 + row * kScreenWidth;
          for (int col = 0; bits; ++col, bits = uint8_t(bits << 1))
            if (bits & 0x80) dst[col] = c;
        }
      }
      touch_rows(y0, y0 + 7);
      return;
    }
    Figure f(s.color, false);
    int i = 0;
    for (const char* p = text; *p; ++p, ++i) {
      const uint8_t* rows = fonts::kBitmap8x8[static_cast<unsigned char>(*p)];
      for (int row = 0; row < 8; ++row) {
        uint8_t bits = rows[row];
        if (!bits) continue;
        for (int col = 0; col < 8; ++col) {
          if (!(bits & (0x80 >> col))) continue;
          const int u = i * 8 * n + col * n, v = row * n;  // along and across the text
          for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b) {
              if (vertical)
                f.plot(x0 + v + b, y0 + w - 1 - (u + a));
              else
                f.plot(x0 + u + a, y0 + v + b);
            }
        }
      }
    }
    return;
  }
  const fonts::StrokeFont& font = fonts::kStrokeFonts[s.font - 1];
  const Scale sc = stroke_scale(s, font);
  const int64_t fx = (sc.nx << 16) / sc.dx;
  const int64_t fy = (sc.ny << 16) / sc.dy;
  const bool cached = fx <= kMaxCachedScale && fy <= kMaxCachedScale;
  std::vector<GlyphPixels>* cache = cached ? &glyph_cache(s.font, fx, fy) : nullptr;
  Figure f(s.color, s.writemode == XOR_MODE);
  int pen = 0;  // font units along the text
  for (const char* p = text; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    const fonts::StrokeGlyph* g = stroke_glyph(font, c);
    if (!g) continue;
    const int origin = fixed_round(pen, fx);
    auto put = [&](int u, int v) {
      if (vertical)
        f.plot(x0 + v, y0 + w - 1 - (origin + u));
      else
        f.plot(x0 + origin + u, y0 + v);
    };
    if (cached) {
      GlyphPixels& gp = (*cache)[c - 32];
      if (!gp.ready) rasterise_glyph(font, *g, fx, fy, &gp);
      // In copy mode a glyph wholly inside the clip rectangle is written straight into the
      // page: (u, v) is at x0 + origin + u, y0 + v, or turned, at x0 + v, y0 + w - 1 - origin - u.
      const int left = vertical ? x0 + gp.vmin : x0 + origin + gp.umin;
      const int right = vertical ? x0 + gp.vmax : x0 + origin + gp.umax;
      const int top = vertical ? y0 + w - 1 - origin - gp.umax : y0 + gp.vmin;
      const int bottom = vertical ? y0 + w - 1 - origin - gp.umin : y0 + gp.vmax;
      if (!f.xor_mode() && !gp.pixels.empty() && left >= s.clip_left && right <= s.clip_right &&
          top >= s.clip_top && bottom <= s.clip_bottom) {
        uint8_t* const pix = active_pixels();
        const uint8_t colour = f.color();
        if (vertical) {
          const int base = (y0 + w - 1 - origin) * kScreenWidth + x0;
          for (auto [u, v] : gp.pixels) pix[base + v - u * kScreenWidth] = colour;
        } else {
          const int base = y0 * kScreenWidth + x0 + origin;
          for (auto [u, v] : gp.pixels) pix[base + u + v * kScreenWidth] = colour;
        }
        f.drawn_rows(top, bottom);
      } else {
        for (auto [u, v] : gp.pixels) put(u, v);
      }
    } else {
      // In XOR mode the figure still flips each pixel once.
      stroke_glyph_pixels(font, *g, fx, fy, put);
    }
    pen += g->right - g->left;
  }
}

}  // namespace gfx

using namespace gfx;

void settextstyle(int font, int direction, int charsize) {
  State& s = state();
  if (font < DEFAULT_FONT || font > GOTHIC_FONT) {
    s.result = grInvalidFontNum;
    return;
  }
  s.font = font;
  s.direction = direction == VERT_DIR ? VERT_DIR : HORIZ_DIR;
  s.charsize = std::clamp(charsize, 0, 10);
}

void settextjustify(int horiz, int vert) {
  State& s = state();
  if (horiz < LEFT_TEXT || horiz > RIGHT_TEXT || vert < BOTTOM_TEXT || vert > TOP_TEXT) {
    s.result = grError;
    return;
  }
  s.horiz = horiz;
  s.vert = vert;
}

void setusercharsize(int multx, int divx, int multy, int divy) {
  State& s = state();
  if (multx <= 0 || divx <= 0 || multy <= 0 || divy <= 0) {
    s.result = grError;
    return;
  }
  // The ratios apply to text drawn at size 0 (USER_CHAR_SIZE); a font set at another size
  // keeps it until settextstyle asks for size 0.
  s.multx = multx;
  s.divx = divx;
  s.multy = multy;
  s.divy = divy;
}

void gettextsettings(textsettingstype* ts) {
  const State& s = state();
  *ts = {s.font, s.direction, s.charsize, s.horiz, s.vert};
}

int textwidth(const char* textstring) {
  const State& s = state();
  if (s.font == DEFAULT_FONT) return int(std::strlen(textstring)) * 8 * bitmap_size(s);
  const fonts::StrokeFont& f = fonts::kStrokeFonts[s.font - 1];
  const Scale sc = stroke_scale(s, f);
  return scaled(stroke_units(f, textstring), sc.nx, sc.dx);
}

int textheight(const char* textstring) {
  const State& s = state();
  if (s.font == DEFAULT_FONT) return 8 * bitmap_size(s);
  // The natural height at the size's ratio, cut to whole pixels as the classic library does.
  const Scale r = size_ratio(s);
  return int(int64_t(fonts::kStrokeFonts[s.font - 1].height) * r.ny / r.dy);
}

void outtextxy(int x, int y, const char* textstring) {
  const State& s = state();
  const int w = textwidth(textstring), h = textheight(textstring);
  // The box on the screen: w along the text, h across it; rotated for vertical text.
  const int bw = s.direction == VERT_DIR ? h : w, bh = s.direction == VERT_DIR ? w : h;
  int x0 = x + s.vp_left, y0 = y + s.vp_top;
  if (s.horiz == CENTER_TEXT) x0 -= bw / 2;
  if (s.horiz == RIGHT_TEXT) x0 -= bw;
  if (s.vert == CENTER_TEXT) y0 -= bh / 2;
  if (s.vert == BOTTOM_TEXT) y0 -= bh;
  draw_string(x0, y0, w, textstring);
}

void outtext(const char* textstring) {
  State& s = state();
  outtextxy(s.cpx, s.cpy, textstring);
  // The current position moves only for horizontal, left-justified text.
  if (s.direction == HORIZ_DIR && s.horiz == LEFT_TEXT) s.cpx += textwidth(textstring);
}

}  // namespace pc
