// Flood fill: paints the 4-connected region around a seed that is bounded by the border
// colour, within the clip rectangle, with the fill pattern.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/graphics_state.h"

namespace pc {
namespace gfx {

// Pixels already painted by the fill under way hold its stamp here. The region test reads the
// screen only where the fill has not painted yet, so a pattern holding the border colour, or a
// region already in the fill colour, can never make the fill run on or stop early.
static std::unique_ptr<uint8_t[]> fill_marks;
// Stamp of the fill under way (1-255; the marks are cleared when it wraps).
static uint8_t fill_stamp = 0;
// Seeds still to look at, as (x, y) pairs; kept between calls to avoid reallocating.
static std::vector<int> seeds;

}  // namespace gfx

using namespace gfx;

void floodfill(int x, int y, int border) {
  const State& s = state();
  x += s.vp_left;
  y += s.vp_top;
  if (!inside(s, x, y)) return;
  uint8_t* const pix = active_pixels();
  const uint8_t bc = uint8_t(border & 15);
  if (pix[y * kScreenWidth + x] == bc) return;
  if (!fill_marks) {
    fill_marks.reset(new uint8_t[kScreenWidth * 480]);
    std::memset(fill_marks.get(), 0, kScreenWidth * 480);
  }
  if (++fill_stamp == 0) {
    std::memset(fill_marks.get(), 0, kScreenWidth * 480);
    fill_stamp = 1;
  }
  uint8_t* const marks = fill_marks.get();
  const uint8_t stamp = fill_stamp;
  auto open = [&](int i) { return marks[i] != stamp && pix[i] != bc; };
  const int cl = s.clip_left, cr = s.clip_right, ct = s.clip_top, cb = s.clip_bottom;
  int ymin = y, ymax = y;
  seeds.clear();
  seeds.push_back(x);
  seeds.push_back(y);
  while (!seeds.empty()) {
    const int sy = seeds.back();
    seeds.pop_back();
    const int sx = seeds.back();
    seeds.pop_back();
    const int row = sy * kScreenWidth;
    if (!open(row + sx)) continue;
    int l = sx, r = sx;
    while (l > cl && open(row + l - 1)) --l;
    while (r < cr && open(row + r + 1)) ++r;
    fill_span(sy, l, r);
    std::memset(marks + row + l, stamp, size_t(r - l + 1));
    ymin = std::min(ymin, sy);
    ymax = std::max(ymax, sy);
    // Queue the start of every open run in the rows above and below the span.
    for (int ny = sy - 1; ny <= sy + 1; ny += 2) {
      if (ny < ct || ny > cb) continue;
      const int nrow = ny * kScreenWidth;
      int i = l;
      while (i <= r) {
        if (!open(nrow + i)) {
          ++i;
          continue;
        }
        seeds.push_back(i);
        seeds.push_back(ny);
        while (i <= r && open(nrow + i)) ++i;
      }
    }
  }
  display_touch(display().active_page, ymin, ymax);
}

}  // namespace pc
