// Speed of the machine: how late the real-time timer threads call TimeOut (with another core
// kept busy), and what the key-available test costs when no event is due.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "fm/timer.h"
#include "platform/machine/dos.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_parts.h"
#include "platform/machine/ports.h"

namespace benchtimer {

// Machine time of every TimeOut call.
static std::vector<uint64_t> call_times;

unsigned TimeOut() {
  call_times.push_back(pc::machine_cycles());
  return 1;
}

}  // namespace benchtimer

namespace {

using namespace fm;
using namespace benchtimer;

using Clock = std::chrono::steady_clock;

// Sets the counter ratio_to_goal_50ns, a plain number: the mean wall time of one pass of the
// benchmark loop that began at t0, over 50 ns.
void report_against_50ns(benchmark::State& state, Clock::time_point t0) {
  const std::chrono::duration<double, std::nano> spent = Clock::now() - t0;
  if (state.iterations()) state.counters["ratio_to_goal_50ns"] = spent.count() / double(state.iterations()) / 50.0;
}

// Runs the timer service at a rate for a while and reports the median and 99th percentile of
// how long after its tick each TimeOut call began, in microseconds.
void BM_TimerLateness(benchmark::State& state) {
  const unsigned divisor = static_cast<unsigned>(state.range(0));
  const int seconds = static_cast<int>(state.range(1));
  std::vector<double> late_us;
  uint64_t lost = 0;
  for (auto _ : state) {
    pc::MachineConfig config;
    config.time = pc::TimeMode::Real;
    pc::machine_reset(config);
    std::atomic<bool> stop{false};
    std::thread busy([&] {  // another core kept busy
      volatile uint64_t x = 0;
      while (!stop.load(std::memory_order_relaxed)) x = x + 1;
    });
    call_times.clear();
    call_times.reserve(static_cast<size_t>(seconds) * pc::kPitHz / divisor + 16);
    Clk_install(TimeOut);
    pc::disable();
    SetClkRate(divisor);
    uint64_t origin = pc::machine_cycles();
    StartTimeOut(1);
    pc::enable();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    pc::disable();
    std::vector<uint64_t> times = call_times;
    pc::enable();
    Clk_uninstall();
    pc::machine_stop();
    stop = true;
    busy.join();
    // The PIT was loaded just before origin: tick k is due at origin + k periods. Each call
    // belongs to the next tick after the previous call's, or to a later one when ticks were
    // lost (a tick delivered more than a period late leaves the next one nothing to do).
    late_us.clear();
    lost = 0;
    uint64_t k = 0;
    for (uint64_t t : times) {
      uint64_t latest = (t - origin) / divisor;
      uint64_t next = std::max(k + 1, latest);
      lost += next - (k + 1);
      k = next;
      uint64_t due = origin + k * divisor;
      late_us.push_back(t > due ? static_cast<double>(t - due) * 1e6 / pc::kPitHz : 0.0);
    }
  }
  std::sort(late_us.begin(), late_us.end());
  auto pct = [&](double p) { return late_us.empty() ? 0.0 : late_us[std::min(late_us.size() - 1, static_cast<size_t>(p * late_us.size()))]; };
  state.counters["calls"] = static_cast<double>(late_us.size());
  state.counters["lost_ticks"] = static_cast<double>(lost);
  state.counters["median_us"] = pct(0.5);
  state.counters["p99_us"] = pct(0.99);
  state.counters["max_us"] = late_us.empty() ? 0.0 : late_us.back();
  state.counters["p99_of_goal_1ms"] = pct(0.99) / 1000.0;
}
BENCHMARK(BM_TimerLateness)->Args({11932, 10})->Args({1193, 10})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// kbhit with an empty buffer in real time, in a program at work (it draws or prints between
// tests, so the host never takes it for idle): the poll gate only reads the clock between
// pumps.
void BM_KbhitRealTimeNoEvent(benchmark::State& state) {
  pc::MachineConfig config;
  config.time = pc::TimeMode::Real;
  pc::machine_reset(config);
  const Clock::time_point t0 = Clock::now();
  for (auto _ : state) {
    pc::host_note_activity();
    benchmark::DoNotOptimize(pc::kbhit());
  }
  report_against_50ns(state, t0);
  pc::machine_stop();
}
BENCHMARK(BM_KbhitRealTimeNoEvent);

// A replay at work on a hidden page, testing the keyboard after every pixel: the host must not
// take it for an idle program (which sleeps at each poll).
void BM_KbhitRealTimeBetweenHiddenDraws(benchmark::State& state) {
  pc::MachineConfig config;
  config.time = pc::TimeMode::Real;
  pc::machine_reset(config);
  int driver = pc::VGA, mode = pc::VGAMED;
  pc::initgraph(&driver, &mode, "");
  pc::setactivepage(1);
  int i = 0;
  for (auto _ : state) {
    pc::putpixel(i % 640, (i / 640) % 350, i & 15);
    ++i;
    benchmark::DoNotOptimize(pc::kbhit());
  }
  pc::closegraph();
  pc::machine_stop();
}
BENCHMARK(BM_KbhitRealTimeBetweenHiddenDraws);

// kbhit with an empty buffer in virtual time: each call lets one idle quantum pass, with a
// clock tick every few hundred calls.
void BM_KbhitVirtualTimeNoEvent(benchmark::State& state) {
  pc::machine_reset();
  const Clock::time_point t0 = Clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(pc::kbhit());
  report_against_50ns(state, t0);
}
BENCHMARK(BM_KbhitVirtualTimeNoEvent);

}  // namespace

BENCHMARK_MAIN();
