// "Draw screen" over a full 32 KB picture buffer: the menu's work from the release of the
// click to the replayed picture on the visual page (the screen cleared, the release seen, the
// buffer replayed from the start-up state), and then the frame that shows it. Every drawing
// tool starts with the same replay, so this is how long a person waits for a tool.
// Goal: one frame, 16 ms of host time; goal_ratio is the time over 16 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/editor/bench_picture.h"
#include "editor/editor_replay.h"
#include "editor/menu.h"
#include "platform/host/host.h"

namespace voqbrush {
namespace {

void BM_DrawScreenFullBuffer(benchmark::State& state) {
  if (!load_picture()) {
    state.SkipWithError("picture buffer missing");
    return;
  }
  std::vector<uint32_t> rgb(640 * 350);
  using Clock = std::chrono::steady_clock;
  Clock::duration replay{}, frame{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    // As the menu does for "Draw screen": the cleared screen, the release seen, the replay.
    clear_for_item();
    editor_replay();
    const auto t1 = Clock::now();
    pc::host_compose_picture(rgb.data(), 640, 350);
    benchmark::DoNotOptimize(rgb.data());
    const auto t2 = Clock::now();
    replay += t1 - t0;
    frame += t2 - t1;
  }
  const double n = double(state.iterations());
  const double replay_ms = std::chrono::duration<double, std::milli>(replay).count() / n;
  const double frame_ms = std::chrono::duration<double, std::milli>(frame).count() / n;
  state.counters["replay_ms"] = replay_ms;
  state.counters["frame_ms"] = frame_ms;
  state.counters["goal_ratio"] = (replay_ms + frame_ms) * 1e6 / kFrameNs;
}
BENCHMARK(BM_DrawScreenFullBuffer)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace voqbrush

BENCHMARK_MAIN();
