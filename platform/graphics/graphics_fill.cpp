// Flood fill: paints the 4-connected region around a seed that is bounded by the border
// colour, within the clip rectangle, with the fill pattern.
//
// A scanline fill: each run of the region is painted whole, and the rows above and below it
// are searched for further runs. Rows are tested 64 pixels at a time into a word of bits and
// the runs found from those, so the cost is a few operations per run rather than per pixel.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/graphics/graphics_state.h"

namespace pc {
namespace gfx {

constexpr int kWords = kScreenWidth / 64;  // 64-pixel words in a row
static_assert(kScreenWidth % 64 == 0, "a row is a whole number of 64-pixel words");

// The pixels the fill under way has painted, a bit each, rows of 64-pixel words; all clear
// between fills. The region test reads the screen only where the fill has not painted yet, so
// a pattern holding the border colour, or a region already in the fill colour, can never make
// the fill run on or stop early.
static uint64_t painted[480][kWords];

// A run of a row found open and not painted yet, and the painted run that found it, whose row
// needs no second look (parent row -1 for the seed). The run may reach further left or right
// only where it was cut by the end of what was looked at, not by a closed pixel.
struct Run {
  int y, l, r;
  int py, pl, pr;
  bool grow_left, grow_right;
};
// Runs still to paint; kept between calls to avoid reallocating.
static std::vector<Run> runs;

// The pixels are compared 16 at a time with SSE2 where the compiler has it (x86-64), and
// elsewhere (the WebAssembly build) 8 at a time within a 64-bit word.
#if !defined(__SSE2__)
// The eight bytes at p as a word whose lowest byte is p[0].
static inline uint64_t load8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// Bit k set for every byte k of v that is zero (exact: no carries between bytes).
static inline uint64_t zero_byte_bits(uint64_t v) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  const uint64_t high = ~(((v & kLow7) + kLow7) | v | kLow7);  // 0x80 in each zero byte
  return ((high >> 7) * 0x0102040810204080ull) >> 56;
}
#endif

// Bits lo..hi set (0 <= lo <= hi <= 63).
static inline uint64_t bit_range(int lo, int hi) { return (~0ull << lo) & (~0ull >> (63 - hi)); }

// One row of the region test: a pixel is open when it is not the border colour and the fill
// has not painted it yet. The row is read 64 pixels (one word of bits) at a time.
struct RowTest {
  const uint8_t* pix;     // the row's pixels
  const uint64_t* done;   // the row's painted bits
  uint8_t border;

  // Bit k set when pixel 64 * w + k is closed.
  uint64_t closed_word(int w) const {
    const uint8_t* p = pix + 64 * w;
    uint64_t bits = 0;
#if defined(__SSE2__)
    const __m128i b = _mm_set1_epi8(char(border));
    auto sixteen = [&](int k) {
      const __m128i pv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      return uint64_t(uint16_t(_mm_movemask_epi8(_mm_cmpeq_epi8(pv, b)))) << (16 * k);
    };
    bits = sixteen(0) | sixteen(1) | sixteen(2) | sixteen(3);
#else
    const uint64_t b = border * 0x0101010101010101ull;
    for (int k = 0; k < 8; ++k) bits |= zero_byte_bits(load8(p + 8 * k) ^ b) << (8 * k);
#endif
    return bits | done[w];
  }
  // The first closed pixel in x..limit, or limit + 1.
  int closed_right(int x, int limit) const {
    if (x > limit) return limit + 1;
    for (int w = x >> 6;; ++w) {
      uint64_t c = closed_word(w);
      if (w == x >> 6) c &= ~0ull << (x & 63);
      if (c) return std::min(64 * w + std::countr_zero(c), limit + 1);
      if (64 * w + 63 >= limit) return limit + 1;
    }
  }
  // The last closed pixel in limit..x, looking leftwards from x, or limit - 1.
  int closed_left(int x, int limit) const {
    if (x < limit) return limit - 1;
    for (int w = x >> 6;; --w) {
      uint64_t c = closed_word(w);
      if (w == x >> 6) c &= ~0ull >> (63 - (x & 63));
      if (c) return std::max(64 * w + 63 - std::countl_zero(c), limit - 1);
      if (64 * w <= limit) return limit - 1;
    }
  }
  // Calls found(first, last) for every run of open pixels in a..b, left to right.
  template <class Found>
  void open_runs(int a, int b, Found&& found) const {
    if (a > b) return;
    bool in_run = false;
    int first = 0;
    const int wa = a >> 6, wb = b >> 6;
    for (int w = wa; w <= wb; ++w) {
      const int base = 64 * w;
      uint64_t open = ~closed_word(w);
      if (w == wa) open &= ~0ull << (a & 63);
      if (w == wb) open &= ~0ull >> (63 - (b & 63));
      for (int pos = 0;;) {
        // Inside a run the next closed pixel ends it (pixels past b count as closed);
        // outside one the next open pixel starts one.
        const uint64_t next = (in_run ? ~open : open) & (~0ull << pos);
        if (!next) break;
        pos = std::countr_zero(next);
        if (in_run) found(first, base + pos - 1);
        else first = base + pos;
        in_run = !in_run;
      }
    }
    if (in_run) found(first, b);
  }
};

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
  const int cl = s.clip_left, cr = s.clip_right, ct = s.clip_top, cb = s.clip_bottom;
  const PatternRows pattern(s);
  auto row_test = [&](int row) { return RowTest{pix + row * kScreenWidth, painted[row], bc}; };
  int ymin = y, ymax = y;
  runs.clear();
  runs.push_back({y, x, x, -1, 0, -1, true, true});
  while (!runs.empty()) {
    const Run run = runs.back();
    runs.pop_back();
    const RowTest t = row_test(run.y);
    // A run is painted whole or not at all (every painted run reaches as far as the region
    // does on its row), so its first pixel tells.
    if (t.done[run.l >> 6] >> (run.l & 63) & 1) continue;
    const int l = run.grow_left ? t.closed_left(run.l - 1, cl) + 1 : run.l;
    const int r = run.grow_right ? t.closed_right(run.r + 1, cr) - 1 : run.r;
    write_cells(pix + run.y * kScreenWidth + l, size_t(r - l + 1), pattern.cells[run.y & 7] + (l & 7));
    for (int w = l >> 6; w <= r >> 6; ++w)
      painted[run.y][w] |= bit_range(std::max(l - 64 * w, 0), std::min(r - 64 * w, 63));
    ymin = std::min(ymin, run.y);
    ymax = std::max(ymax, run.y);
    // The parts of the rows above and below the run to search for open runs; of the row that
    // found this run only the parts beyond that run, since the run itself is painted already.
    struct Part {
      int y, a, b;
    } parts[3];
    int n_parts = 0;
    for (int ny = run.y - 1; ny <= run.y + 1; ny += 2) {
      if (ny < ct || ny > cb) continue;
      if (ny == run.py) {
        parts[n_parts++] = {ny, l, std::min(r, run.pl - 1)};
        parts[n_parts++] = {ny, std::max(l, run.pr + 1), r};
      } else {
        parts[n_parts++] = {ny, l, r};
      }
    }
    for (int k = 0; k < n_parts; ++k) {
      const Part& part = parts[k];
      row_test(part.y).open_runs(part.a, part.b, [&](int first, int last) {
        runs.push_back({part.y, first, last, run.y, l, r, first == part.a, last == part.b});
      });
    }
  }
  std::memset(painted[ymin], 0, sizeof painted[0] * size_t(ymax - ymin + 1));
  display_touch(display().active_page, ymin, ymax);
}

}  // namespace pc
