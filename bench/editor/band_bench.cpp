// How fast a rubber band follows the pointer with a full 32 KB picture on the screen: the
// tool's work for one pointer report (erase the old band, draw the new one, poll again), and
// the host's work to make the frame that shows it. Goal: both within one frame, 16 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "bench/editor/bench_picture.h"
#include "buffer/cmd_buffer.h"
#include "editor/shape_tools.h"
#include "platform/graphics/graphics.h"
#include "platform/host/host.h"
#include "platform/machine/machine.h"

namespace voqbrush {
namespace {

// Pointer reports per run, one virtual millisecond apart.
constexpr int kMoves = 400;

// Queues a first click at (cx, cy), then kMoves pointer reports along a large circle around
// it, then both buttons twice (which every tool leaves on).
void queue_band_script(int cx, int cy) {
  uint64_t at = pc::machine_cycles() + pc::ms_cycles(10);
  pc::script_mouse_move(at, cx, cy);
  pc::script_mouse_button(at += pc::ms_cycles(5), 0, true);
  pc::script_mouse_button(at += pc::ms_cycles(5), 0, false);
  for (int i = 0; i < kMoves; ++i) {
    const double a = i * 0.05;
    pc::script_mouse_move(at += pc::ms_cycles(1), cx + int(250 * std::fabs(std::cos(a))) + 20,
                          cy + int(150 * std::fabs(std::sin(a))) + 10);
  }
  for (int k = 0; k < 2; ++k) {
    pc::script_mouse_button(at += pc::ms_cycles(5), 0, true);
    pc::script_mouse_button(at, 1, true);
    pc::script_mouse_button(at += pc::ms_cycles(5), 0, false);
    pc::script_mouse_button(at, 1, false);
  }
}

// Runs the tool over the scripted band once per iteration; the counters: ms_per_move, the mean
// wall time of the tool's work for one pointer report, and goal_ratio, that over one frame.
void band(benchmark::State& state, const std::function<void()>& tool, int cx, int cy) {
  using Clock = std::chrono::steady_clock;
  Clock::duration spent{};
  for (auto _ : state) {
    state.PauseTiming();
    if (!picture_on_screen()) {
      state.SkipWithError("picture buffer missing");
      return;
    }
    queue_band_script(cx, cy);
    state.ResumeTiming();
    const auto t0 = Clock::now();
    tool();
    spent += Clock::now() - t0;
  }
  const double ms = std::chrono::duration<double, std::milli>(spent).count() / double(state.iterations()) / kMoves;
  state.counters["ms_per_move"] = ms;
  state.counters["goal_ratio"] = ms * 1e6 / kFrameNs;
}

void BM_BandLine(benchmark::State& s) { band(s, [] { line_draw(); }, 60, 60); }
void BM_BandRectangle(benchmark::State& s) { band(s, [] { make_rectangle(); }, 60, 60); }
void BM_BandBar3d(benchmark::State& s) { band(s, [] { make_bar(1); }, 60, 60); }
void BM_BandCircle(benchmark::State& s) { band(s, [] { make_ellipse(1); }, 320, 175); }
void BM_BandOval(benchmark::State& s) { band(s, [] { make_ellipse(2); }, 320, 175); }
BENCHMARK(BM_BandLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandRectangle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandBar3d)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandCircle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandOval)->Unit(benchmark::kMillisecond);

// The frame that shows a band: the visual page through the palette, with the cursor.
void BM_ComposeFrame(benchmark::State& state) {
  if (!picture_on_screen()) {
    state.SkipWithError("picture buffer missing");
    return;
  }
  std::vector<uint32_t> rgb(640 * 350);
  using Clock = std::chrono::steady_clock;
  const auto t0 = Clock::now();
  for (auto _ : state) {
    pc::host_compose_picture(rgb.data(), 640, 350);
    benchmark::DoNotOptimize(rgb.data());
  }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / double(state.iterations());
  state.counters["goal_ratio"] = ms * 1e6 / kFrameNs;
}
BENCHMARK(BM_ComposeFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace voqbrush

BENCHMARK_MAIN();
