// Area-averaging scaler: the two axes are done one after the other, each output pixel taking
// the source pixels under it with the share of it that each covers.
#include "tools/image_scale.h"

#include <algorithm>
#include <cmath>

namespace voqtool {

namespace {

// One source pixel's share in one output pixel.
struct Tap {
  int from;
  double weight;
};

// For each of the n_out output pixels along an axis of n_in source pixels, the source pixels
// it covers and by how much; the weights of each output pixel add up to 1.
std::vector<std::vector<Tap>> taps(int n_in, int n_out) {
  std::vector<std::vector<Tap>> all(static_cast<size_t>(n_out));
  const double step = double(n_in) / double(n_out);
  for (int o = 0; o < n_out; ++o) {
    const double start = o * step, end = std::min(double(n_in), (o + 1) * step);
    for (int i = int(std::floor(start)); i < n_in && double(i) < end; ++i) {
      const double covered = std::min(end, i + 1.0) - std::max(start, double(i));
      if (covered > 0) all[static_cast<size_t>(o)].push_back({i, covered / step});
    }
  }
  return all;
}

}  // namespace

std::vector<uint8_t> scale_rgb(const RgbArea& from, int out_w, int out_h) {
  const auto across = taps(from.w, out_w), down = taps(from.h, out_h);
  // The rows of the source, each scaled across.
  std::vector<double> rows(size_t(out_w) * from.h * 3, 0.0);
  for (int y = 0; y < from.h; ++y) {
    const uint8_t* src = from.rgb + (size_t(y) * from.width + from.x0) * 3;
    double* dst = &rows[size_t(y) * out_w * 3];
    for (int o = 0; o < out_w; ++o)
      for (const Tap& t : across[size_t(o)])
        for (int c = 0; c < 3; ++c) dst[o * 3 + c] += t.weight * src[t.from * 3 + c];
  }
  std::vector<uint8_t> out(size_t(out_w) * out_h * 3);
  for (int o = 0; o < out_h; ++o) {
    for (int x = 0; x < out_w * 3; ++x) {
      double v = 0;
      for (const Tap& t : down[size_t(o)]) v += t.weight * rows[(size_t(t.from) * out_w) * 3 + x];
      out[size_t(o) * out_w * 3 + x] = uint8_t(std::clamp(std::lround(v), 0L, 255L));
    }
  }
  return out;
}

}  // namespace voqtool
