// Speed of the graphics library on a fixed workload in 640x350 (fixed seed). Each benchmark
// is one phase; its counter "goal_ratio" is the time per phase divided by the goal (below 1
// is faster than the goal). The goals are half the times of a reference implementation of
// the same operations measured on this kind of machine.
//
//   lines       10,000 random lines                   goal 5.3 ms
//   circles     2,000 circles of radius 5-100         goal 1.55 ms
//   bars        1,000 bars of about 85x60, random fill patterns   goal 25.25 ms
//   floodfill   200 fills of closed shapes of about 50,000 pixels  goal 185 ms and 5 ns/pixel
//   text0       1,000 strings of 20 characters, font 0           goal 4.1 ms
//   triplex     1,000 strings of 20 characters, triplex size 1   goal 6.1 ms
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "platform/graphics/graphics.h"

using namespace pc;

namespace {

void start() {
  graphics_reset(Adapter::VGA);
  int driver = VGA, mode = VGAMED;
  initgraph(&driver, &mode, "");
}

using Clock = std::chrono::steady_clock;

// Mean wall time in ms of one pass of the benchmark loop that began at t0.
double ms_per_pass(const benchmark::State& state, Clock::time_point t0) {
  const std::chrono::duration<double, std::milli> spent = Clock::now() - t0;
  return state.iterations() ? spent.count() / double(state.iterations()) : 0.0;
}

// Sets the counter goal_ratio, a plain number: mean time of one phase over its goal.
void report(benchmark::State& state, double ms, double goal_ms) {
  state.counters["goal_ratio"] = ms / goal_ms;
}

void BM_Lines(benchmark::State& state) {
  start();
  std::mt19937 rng(1234);
  std::vector<int> v(40000);
  for (size_t i = 0; i < v.size(); i += 2) {
    v[i] = int(rng() % 640);
    v[i + 1] = int(rng() % 350);
  }
  const Clock::time_point t0 = Clock::now();
  for (auto _ : state) {
    for (size_t i = 0; i < v.size(); i += 4) {
      setcolor(int(i / 4) % 15 + 1);
      line(v[i], v[i + 1], v[i + 2], v[i + 3]);
    }
  }
  report(state, ms_per_pass(state, t0), 5.3);
}
BENCHMARK(BM_Lines)->Unit(benchmark::kMillisecond);

void BM_Circles(benchmark::State& state) {
  start();
  std::mt19937 rng(99);
  std::vector<int> v(6000);
  for (size_t i = 0; i < v.size(); i += 3) {
    v[i] = int(rng() % 640);
    v[i + 1] = int(rng() % 350);
    v[i + 2] = 5 + int(rng() % 96);
  }
  const Clock::time_point t0 = Clock::now();
  for (auto _ : state) {
    for (size_t i = 0; i < v.size(); i += 3) {
      setcolor(int(i / 3) % 15 + 1);
      circle(v[i], v[i + 1], v[i + 2]);
    }
  }
  report(state, ms_per_pass(state, t0), 1.55);
}
BENCHMARK(BM_Circles)->Unit(benchmark::kMillisecond);

void BM_Bars(benchmark::State& state) {
  start();
  std::mt19937 rng(7);
  std::vector<int> v(4000);
  for (size_t i = 0; i < v.size(); i += 4) {
    v[i] = int(rng() % (640 - 85));
    v[i + 1] = int(rng() % (350 - 60));
    v[i + 2] = int(rng() % 12);
    v[i + 3] = int(rng() % 15) + 1;
  }
  const Clock::time_point t0 = Clock::now();
  for (auto _ : state) {
    for (size_t i = 0; i < v.size(); i += 4) {
      setfillstyle(v[i + 2], v[i + 3]);
      bar(v[i], v[i + 1], v[i] + 84, v[i + 1] + 59);
    }
  }
  report(state, ms_per_pass(state, t0), 25.25);
}
BENCHMARK(BM_Bars)->Unit(benchmark::kMillisecond);

// Closed shapes of about 50,000 pixels: a circle outline of radius 150 (aspect-corrected to
// 150 x 116) with some clutter inside, refilled in alternating colours so that each fill
// covers the whole interior again.
void BM_FloodFill(benchmark::State& state) {
  start();
  setcolor(15);
  circle(320, 175, 150);
  setcolor(7);
  line(250, 175, 390, 175);
  circle(320, 175, 20);
  int64_t pixels = 0;
  // The interior's size: fill it once and count.
  setfillstyle(SOLID_FILL, 1);
  floodfill(320, 100, 15);
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x) pixels += getpixel(x, y) == 1;
  const Clock::time_point t0 = Clock::now();
  for (auto _ : state) {
    for (int i = 0; i < 200; ++i) {
      setfillstyle(i % 12, 1 + i % 14);
      floodfill(320, 100, 15);
    }
  }
  const double ms = ms_per_pass(state, t0);
  state.counters["px_per_fill"] = double(pixels);
  state.counters["ns_per_px"] = ms * 1e6 / (200.0 * double(pixels));
  report(state, ms, 185);
}
BENCHMARK(BM_FloodFill)->Unit(benchmark::kMillisecond);

std::vector<std::string> random_strings() {
  std::mt19937 rng(42);
  std::vector<std::string> s(1000);
  for (auto& str : s)
    for (int i = 0; i < 20; ++i) str.push_back(char(33 + rng() % 94));
  return s;
}

void BM_TextFont0(benchmark::State& state) {
  start();
  std::vector<std::string> s = random_strings();
  const Clock::time_point t0 = Clock::now();
  for (auto _ : state) {
    for (size_t i = 0; i < s.size(); ++i) outtextxy(int(i % 7) * 80, int(i % 43) * 8, s[i].c_str());
  }
  report(state, ms_per_pass(state, t0), 4.1);
}
BENCHMARK(BM_TextFont0)->Unit(benchmark::kMillisecond);

void BM_TextTriplex(benchmark::State& state) {
  start();
  settextstyle(TRIPLEX_FONT, HORIZ_DIR, 1);
  std::vector<std::string> s = random_strings();
  const Clock::time_point t0 = Clock::now();
  for (auto _ : state) {
    for (size_t i = 0; i < s.size(); ++i) outtextxy(int(i % 4) * 150, int(i % 19) * 18, s[i].c_str());
  }
  report(state, ms_per_pass(state, t0), 6.1);
}
BENCHMARK(BM_TextTriplex)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
