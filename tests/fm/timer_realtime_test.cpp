// The timer service on the real-time timer threads: TimeOut runs with interrupts enabled on one
// thread while the ticks that arrive meanwhile enter CLKINT on another, and the main flow
// shares the service's state only under the interrupt lock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "fm/timer.h"
#include "platform/machine/machine.h"
#include "platform/machine/ports.h"

namespace rttimer {

// Machine time of each call's start and end (the routine's own data; the main flow reads it
// only with interrupts disabled).
static std::vector<uint64_t> call_starts, call_ends;
// How long each call takes, in cycles.
static uint64_t call_length = 0;
// Set by the main flow to end the test's calls.
static std::atomic<bool> stopping{false};

unsigned TimeOut() {
  uint64_t start = pc::machine_cycles();
  if (call_length) std::this_thread::sleep_for(std::chrono::nanoseconds(call_length * 1000000000 / pc::kPitHz));
  uint64_t end = pc::machine_cycles();
  bool was = pc::save_and_disable();
  call_starts.push_back(start);
  call_ends.push_back(end);
  pc::restore_interrupts(was);
  return stopping ? 0xFFFF : 10;
}

}  // namespace rttimer

using namespace fm;
using namespace rttimer;

namespace {

// Ticks of the previous handler (the main flow reads it under the lock).
int chained = 0;
void counting_int08() {
  ++chained;
  pc::outportb(0x20, 0x20);
}

TEST(RealTimeTimer, SlowRoutineIsCalledAgainFromItsDueTickWhileNestedTicksChain) {
  pc::MachineConfig config;
  config.time = pc::TimeMode::Real;
  pc::machine_reset(config);
  pc::setvect(8, counting_int08);
  constexpr unsigned kDivisor = 11932;  // about 100 Hz: 10 ms ticks
  call_length = 3 * kDivisor;           // each call takes 3 ticks and asks for 10
  stopping = false;
  Clk_install(TimeOut);
  SetClkRate(kDivisor);
  uint64_t origin = pc::machine_cycles();
  StartTimeOut(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  stopping = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(60));

  pc::disable();
  std::vector<uint64_t> starts = call_starts, ends = call_ends;
  int chained_now = chained;
  uint64_t elapsed = pc::machine_cycles() - origin;
  pc::enable();
  Clk_uninstall();
  pc::machine_stop();

  ASSERT_GE(starts.size(), 4u);
  // Each call comes 7 ticks after the previous one returned (10 after it was due; 10 after
  // the return if the ticks during the call were not counted), give or take a tick and a half
  // for the host's scheduling.
  for (size_t i = 1; i < starts.size(); ++i) {
    double gap = static_cast<double>(starts[i] - ends[i - 1]) / kDivisor;
    EXPECT_GT(gap, 5.5) << "call " << i;
    EXPECT_LT(gap, 8.5) << "call " << i;
  }
  // The chain ran on every tick, the nested ones included: divisor / 65,536 per tick.
  double expected_chain = static_cast<double>(elapsed) / 65536;
  EXPECT_NEAR(chained_now, expected_chain, 2.0);
  EXPECT_EQ(USER_ROUTINE_ON, 0);
}

TEST(RealTimeTimer, MainFlowCountdownChangesUnderTheLockAreSeenByTheHandler) {
  pc::MachineConfig config;
  config.time = pc::TimeMode::Real;
  pc::machine_reset(config);
  call_length = 0;
  stopping = false;
  call_starts.clear();
  call_ends.clear();
  Clk_install(TimeOut);
  SetClkRate(1193);  // 1 kHz
  // Hold the routine off, then let it go, many times over while ticks come in.
  for (int i = 0; i < 200; ++i) {
    pc::disable();
    StartTimeOut(0);
    size_t n = call_starts.size();
    pc::enable();
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    pc::disable();
    // Held off: 65,536 ticks away. A call already under way still finishes (and, as it
    // measures its own length with the countdown, asks for its 5 ticks from then).
    EXPECT_LE(call_starts.size(), n + 1);
    pc::enable();
    StartTimeOut(1);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  stopping = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Clk_uninstall();
  pc::machine_stop();
  pc::disable();
  EXPECT_GT(call_starts.size(), 20u);
  pc::enable();
}

}  // namespace
