// How fast the rubber arc and the floating text follow the pointer with a full 32 KB picture
// on the screen: the tool's work for one pointer report (erase the old arc or text, draw the
// new one, poll again). Goal: within one frame, 16 ms (the frame itself: band_bench's
// BM_ComposeFrame).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "bench/editor/bench_picture.h"
#include "buffer/cmd_buffer.h"
#include "editor/arc_tools.h"
#include "editor/text_tool.h"
#include "platform/graphics/graphics.h"
#include "platform/host/host.h"
#include "platform/machine/machine.h"

namespace voqbrush {
namespace {

// Pointer reports per run, one virtual millisecond apart.
constexpr int kMoves = 400;

void click_at(uint64_t* at, int x, int y) {
  pc::script_mouse_move(*at += pc::ms_cycles(5), x, y);
  pc::script_mouse_button(*at += pc::ms_cycles(5), 0, true);
  pc::script_mouse_button(*at += pc::ms_cycles(5), 0, false);
}

// kMoves pointer reports from `at`, a left click that places the arc or the text (so that the
// run can check the script reached the tool), then both buttons twice (every tool leaves on
// them).
void queue_moves_and_leave(uint64_t at, int cx, int cy, int rx, int ry) {
  for (int i = 0; i < kMoves; ++i) {
    const double a = i * 0.05;
    pc::script_mouse_move(at += pc::ms_cycles(1), cx + int(rx * std::fabs(std::cos(a))) + 5,
                          cy + int(ry * std::fabs(std::sin(a))) + 5);
  }
  pc::script_mouse_button(at += pc::ms_cycles(5), 0, true);
  pc::script_mouse_button(at += pc::ms_cycles(5), 0, false);
  for (int k = 0; k < 2; ++k) {
    pc::script_mouse_button(at += pc::ms_cycles(5), 0, true);
    pc::script_mouse_button(at, 1, true);
    pc::script_mouse_button(at += pc::ms_cycles(5), 0, false);
    pc::script_mouse_button(at, 1, false);
  }
}

// The arc tools: arm, centre, a radius of 150 x 100, then the pointer steers the angle.
void queue_arc_script() {
  uint64_t at = pc::machine_cycles() + pc::ms_cycles(10);
  click_at(&at, 5, 5);
  click_at(&at, 320, 175);
  click_at(&at, 470, 275);
  queue_moves_and_leave(at + pc::ms_cycles(5), 10, 100, 340, 150);
}

// The text tool: the start press, a text in the triplex font at the largest size, then the
// pointer moves it about.
void queue_text_script() {
  uint64_t at = pc::machine_cycles() + pc::ms_cycles(10);
  click_at(&at, 5, 5);
  pc::script_type(at += pc::ms_cycles(5), "Floating text", pc::ms_cycles(2));
  queue_moves_and_leave(at + pc::ms_cycles(40), 20, 20, 400, 250);
}

// Runs the tool over the script once per iteration; the counters: ms_per_move, the mean wall
// time of the tool's work for one pointer report, and goal_ratio, that over one frame.
void follow(benchmark::State& state, const std::function<void()>& queue, const std::function<void()>& tool) {
  using Clock = std::chrono::steady_clock;
  Clock::duration spent{};
  for (auto _ : state) {
    state.PauseTiming();
    if (!picture_on_screen()) {
      state.SkipWithError("picture buffer missing");
      return;
    }
    queue();
    state.ResumeTiming();
    const auto t0 = Clock::now();
    tool();
    spent += Clock::now() - t0;
    if (end_of_buffer == 0) {
      state.SkipWithError("the tool recorded nothing: the script did not reach it");
      return;
    }
  }
  const double ms = std::chrono::duration<double, std::milli>(spent).count() / double(state.iterations()) / kMoves;
  state.counters["ms_per_move"] = ms;
  state.counters["goal_ratio"] = ms * 1e6 / kFrameNs;
}

void BM_FollowArc(benchmark::State& s) { follow(s, queue_arc_script, [] { make_arc(1); }); }
void BM_FollowEllipticalArc(benchmark::State& s) { follow(s, queue_arc_script, [] { make_arc(2); }); }
void BM_FollowTextFont0(benchmark::State& s) {
  follow(s, queue_text_script, [] {
    pc::settextstyle(pc::DEFAULT_FONT, pc::HORIZ_DIR, 4);
    edit_text();
  });
}
void BM_FollowTextTriplex(benchmark::State& s) {
  follow(s, queue_text_script, [] {
    pc::settextstyle(pc::TRIPLEX_FONT, pc::HORIZ_DIR, 4);
    edit_text();
  });
}
BENCHMARK(BM_FollowArc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FollowEllipticalArc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FollowTextFont0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FollowTextTriplex)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace voqbrush

BENCHMARK_MAIN();
