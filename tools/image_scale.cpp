// Area-averaging scaler: the two axes are done one after the other, each output pixel taking
// the source pixels under it with the share of it that each covers. The shares are counted in
// whole units (the source's n_in pixels and the output's n_out laid over one length of
// n_in x n_out units), so the means are exact and only the final division rounds.
#include "tools/image_scale.h"

#include <algorithm>
#include <cstdint>

namespace voqtool {

namespace {

// One source pixel's share in one output pixel, in units.
struct Tap {
  int from;
  uint32_t units;
};

// For each of the n_out output pixels along an axis of n_in source pixels, the source pixels
// it covers and by how many units; the units of each output pixel add up to n_in.
std::vector<std::vector<Tap>> taps(int n_in, int n_out) {
  std::vector<std::vector<Tap>> all(static_cast<size_t>(n_out));
  for (int o = 0; o < n_out; ++o) {
    const int64_t start = int64_t(o) * n_in, end = int64_t(o + 1) * n_in;
    for (int i = static_cast<int>(start / n_out); i < n_in && int64_t(i) * n_out < end; ++i) {
      const int64_t covered = std::min(end, int64_t(i + 1) * n_out) - std::max(start, int64_t(i) * n_out);
      if (covered > 0) all[static_cast<size_t>(o)].push_back({i, static_cast<uint32_t>(covered)});
    }
  }
  return all;
}

}  // namespace

std::vector<uint8_t> scale_rgb(const RgbArea& from, int out_w, int out_h) {
  const auto across = taps(from.w, out_w), down = taps(from.h, out_h);
  // The rows of the source, each scaled across (sums of value x units, not yet divided).
  std::vector<uint64_t> rows(size_t(out_w) * from.h * 3, 0);
  for (int y = 0; y < from.h; ++y) {
    const uint8_t* src = from.rgb + (size_t(y) * from.width + from.x0) * 3;
    uint64_t* dst = &rows[size_t(y) * out_w * 3];
    for (int o = 0; o < out_w; ++o)
      for (const Tap& t : across[size_t(o)])
        for (int c = 0; c < 3; ++c) dst[o * 3 + c] += uint64_t(t.units) * src[t.from * 3 + c];
  }
  // Each output pixel's units add up to w x h: the mean, rounded half up.
  const uint64_t whole = uint64_t(from.w) * uint64_t(from.h);
  std::vector<uint8_t> out(size_t(out_w) * out_h * 3);
  for (int o = 0; o < out_h; ++o) {
    for (int x = 0; x < out_w * 3; ++x) {
      uint64_t sum = 0;
      for (const Tap& t : down[size_t(o)]) sum += uint64_t(t.units) * rows[(size_t(t.from) * out_w) * 3 + x];
      out[size_t(o) * out_w * 3 + x] = static_cast<uint8_t>(std::min<uint64_t>(255, (sum + whole / 2) / whole));
    }
  }
  return out;
}

}  // namespace voqtool
