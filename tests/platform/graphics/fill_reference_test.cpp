// The flood fill against a plain reference: a pixel-by-pixel search of the 4-connected region
// around the seed, on busy pictures, with seeds on the screen's edges and on the edges of the
// 64-pixel words the fill tests at once, in clipping viewports and with patterns.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/graphics/display.h"
#include "platform/graphics/graphics.h"
#include "tests/platform/graphics/graphics_start.h"

using namespace pc;

namespace {

struct FillCase {
  const char* name;
  int mode;
  int border_percent;        // share of border-coloured pixels in the random picture
  int vl, vt, vr, vb, clip;  // viewport
  bool patterned;            // a user pattern whose set bits are the border colour
};
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

// The region of the seed (absolute) bounded by the border colour within the clip rectangle.
std::vector<uint8_t> reference_region(const std::vector<uint8_t>& pix, int w, int sx, int sy,
                                   uint8_t border, int cl, int ct, int cr, int cb) {
  std::vector<uint8_t> in(pix.size(), 0);
  if (sx < cl || sx > cr || sy < ct || sy > cb || pix[size_t(sy * w + sx)] == border) return in;
  std::vector<std::pair<int, int>> todo{{sx, sy}};
  in[size_t(sy * w + sx)] = 1;
  while (!todo.empty()) {
    auto [x, y] = todo.back();
    todo.pop_back();
    const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
    for (int k = 0; k < 4; ++k) {
      if (nx[k] < cl || nx[k] > cr || ny[k] < ct || ny[k] > cb) continue;
      const size_t i = size_t(ny[k] * w + nx[k]);
      if (in[i] || pix[i] == border) continue;
      in[i] = 1;
      todo.push_back({nx[k], ny[k]});
    }
  }
  return in;
}

class FloodFillReference : public testing::TestWithParam<FillCase> {};

TEST_P(FloodFillReference, PaintsExactlyTheRegionOfTheSeed) {
  const FillCase& c = GetParam();
  start(c.mode);
  Display& d = display();
  const int w = d.width, h = d.height;
  const int vr = c.vr < 0 ? w - 1 : c.vr, vb = c.vb < 0 ? h - 1 : c.vb;
  const int cl = c.clip ? c.vl : 0, ct = c.clip ? c.vt : 0, cr = c.clip ? vr : w - 1, cb = c.clip ? vb : h - 1;
  const uint8_t border = 9, fill = 4;
  const char pattern[8] = {char(0xF0), 0x0F, char(0xAA), 0x55, 0, char(0xFF), 0x18, char(0x81)};
  std::mt19937 rng(unsigned(c.border_percent * 1000 + c.mode * 7 + c.vl));
  // Seeds (absolute): corners of the clip rectangle, the sides of 64-pixel words, and random
  // points.
  std::vector<std::pair<int, int>> seeds = {{cl, ct}, {cr, cb}, {cl, cb}, {cr, ct}, {63, ct}, {64, cb},
                                            {127, (ct + cb) / 2}, {128, (ct + cb) / 2}, {575, ct + 1}};
  for (int i = 0; i < 8; ++i) seeds.push_back({int(rng() % unsigned(w)), int(rng() % unsigned(h))});
  // A busy picture: border pixels at the given share, the rest other colours (including the
  // fill colour, which must not stop the fill).
  std::vector<uint8_t> before(size_t(w * h));
  for (uint8_t& p : before) {
    const unsigned r = unsigned(rng());
    p = int(r % 100) < c.border_percent ? border : uint8_t((r >> 8) % 8);
  }
  uint8_t* page = page_pixels(d.active_page);
  for (auto [sx, sy] : seeds) {
    std::copy(before.begin(), before.end(), page);
    setviewport(c.vl, c.vt, vr, vb, c.clip);
    if (c.patterned)
      setfillpattern(pattern, border);
    else
      setfillstyle(SOLID_FILL, fill);
    const std::vector<uint8_t> region = reference_region(before, w, sx, sy, border, cl, ct, cr, cb);
    d.dirty_top = 0;
    d.dirty_bottom = -1;
    floodfill(sx - c.vl, sy - c.vt, border);
    std::vector<uint8_t> want = before;
    int top = h, bottom = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const size_t i = size_t(y * w + x);
        if (!region[i]) continue;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        want[i] = !c.patterned ? fill : (pattern[y & 7] >> (7 - (x & 7))) & 1 ? border : 0;
      }
    const size_t wrong = size_t(std::mismatch(want.begin(), want.end(), page).first - want.begin());
    ASSERT_EQ(wrong, want.size()) << "seed " << sx << "," << sy << ": first wrong pixel at "
                                  << wrong % size_t(w) << "," << wrong / size_t(w);
    // The rows the host is told to redraw are the region's.
    if (bottom >= 0) {
      EXPECT_EQ(d.dirty_top, top) << "seed " << sx << "," << sy;
      EXPECT_EQ(d.dirty_bottom, bottom) << "seed " << sx << "," << sy;
    } else {
      EXPECT_GT(d.dirty_top, d.dirty_bottom) << "seed " << sx << "," << sy;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, FloodFillReference,
    testing::Values(
        // No border at all: the whole screen or viewport is one region.
        FillCase{"EmptyScreen480", VGAHI, 0, 0, 0, -1, -1, 1, false},
        // Scattered border pixels: large regions of many short runs.
        FillCase{"Sparse350", VGAMED, 20, 0, 0, -1, -1, 1, false},
        // Near the point where the regions break apart: long winding regions.
        FillCase{"Winding200", VGALO, 38, 0, 0, -1, -1, 1, false},
        FillCase{"WindingPatterned350", VGAMED, 38, 0, 0, -1, -1, 1, true},
        // A viewport whose sides are off the 64-pixel words, clipping and not.
        FillCase{"ClippedViewport", VGAMED, 30, 61, 3, 578, 340, 1, false},
        FillCase{"NarrowClippedViewport", VGAMED, 25, 63, 10, 65, 300, 1, true},
        FillCase{"UnclippedViewport", VGAMED, 30, 61, 3, 578, 340, 0, false}),
    [](const testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

}  // namespace
