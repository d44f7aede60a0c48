// The thumbnail scaler on a whole 640x350 page: the file managers' sizes, and the icons' square.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "tools/image_scale.h"

namespace {

// A page of stripes and blocks in the 16 colours, so that no output pixel is trivially uniform.
std::vector<uint8_t> page(int w, int h) {
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) rgb[(size_t(y) * w + x) * 3 + c] = uint8_t(((x / 3 + y / 7) * (c + 5) * 37) & 0xAA);
  return rgb;
}

void BM_Thumbnail(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const std::vector<uint8_t> rgb = page(640, 350);
  for (auto _ : state) {
    std::vector<uint8_t> out = voqtool::scale_rgb({rgb.data(), 640, 0, 640, 350}, size, (size * 3 + 2) / 4);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_Thumbnail)->Arg(48)->Arg(128)->Arg(256)->Arg(1024);

void BM_SquareIcon(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const std::vector<uint8_t> rgb = page(640, 350);
  for (auto _ : state) {
    std::vector<uint8_t> out = voqtool::scale_rgb({rgb.data(), 640, 80, 480, 350}, size, size);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_SquareIcon)->Arg(48)->Arg(256);

}  // namespace
