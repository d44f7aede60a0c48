// Flood fill: paints the 4-connected region around a seed that is bounded by the border
// colour, within the clip rectangle, with the fill pattern.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/graphics/graphics_state.h"

namespace pc {
namespace gfx {

// Pixels already painted by the fill under way hold its stamp here. The region test reads the
// screen only where the fill has not painted yet, so a pattern holding the border colour, or a
// region already in the fill colour, can never make the fill run on or stop early.
static std::unique_ptr<uint8_t[]> fill_marks;
// Stamp of the fill under way (1-255; the marks are cleared when it wraps).
static uint8_t fill_stamp = 0;
// Seeds still to look at: x, y, and the row and span of the fill's run that found it (row -1
// for the first seed); kept between calls to avoid reallocating.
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
  const uint8_t stamp = next_stamp(fill_marks, fill_stamp);
  uint8_t* const marks = fill_marks.get();
  auto open = [&](int i) { return marks[i] != stamp && pix[i] != bc; };
  const int cl = s.clip_left, cr = s.clip_right, ct = s.clip_top, cb = s.clip_bottom;
  int ymin = y, ymax = y;
  seeds.clear();
  seeds.insert(seeds.end(), {x, y, -1, 0, -1});
  while (!seeds.empty()) {
    const size_t top = seeds.size() - 5;
    const int sx = seeds[top], sy = seeds[top + 1], py = seeds[top + 2], pl = seeds[top + 3],
              pr = seeds[top + 4];
    seeds.resize(top);
    const int row = sy * kScreenWidth;
    if (!open(row + sx)) continue;
    int l = sx, r = sx;
    while (l > cl && open(row + l - 1)) --l;
    while (r < cr && open(row + r + 1)) ++r;
    fill_span(sy, l, r);
    std::memset(marks + row + l, stamp, size_t(r - l + 1));
    ymin = std::min(ymin, sy);
    ymax = std::max(ymax, sy);
    // Queues the start of every open run of row ny between a and b.
    auto queue_runs = [&](int ny, int a, int b) {
      const int nrow = ny * kScreenWidth;
      int i = a;
      while (i <= b) {
        if (!open(nrow + i)) {
          ++i;
          continue;
        }
        seeds.insert(seeds.end(), {i, ny, sy, l, r});
        while (i <= b && open(nrow + i)) ++i;
      }
    };
    // The rows above and below the span; of the row that found this span only the parts beyond
    // that run need looking at, since the run itself is painted already.
    for (int ny = sy - 1; ny <= sy + 1; ny += 2) {
      if (ny < ct || ny > cb) continue;
      if (ny == py) {
        queue_runs(ny, l, std::min(r, pl - 1));
        queue_runs(ny, std::max(l, pr + 1), r);
      } else {
        queue_runs(ny, l, r);
      }
    }
  }
  display_touch(display().active_page, ymin, ymax);
}

}  // namespace pc
