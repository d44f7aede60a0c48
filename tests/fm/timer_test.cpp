// The timer service in virtual time: when TimeOut is called, catching up, chaining at 18.2 Hz.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "fm/timer.h"
#include "platform/machine/dos.h"
#include "platform/machine/machine.h"
#include "platform/machine/ports.h"

namespace timertest {

// What the test's TimeOut does when called.
static std::function<unsigned()> routine;
unsigned TimeOut() { return routine(); }

}  // namespace timertest

using namespace fm;
using namespace timertest;

namespace {

// Handler calls of the "previous" interrupt-8 handler that a test installs before Clk_install.
int chained = 0;
void counting_int08() {
  ++chained;
  pc::outportb(0x20, 0x20);
}

class Timer : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::machine_reset();
    chained = 0;
    calls.clear();
    SOUNDDELAY = 0;
    routine = [this] {
      calls.push_back(tick_now());
      return 1u;
    };
  }
  void TearDown() override { Clk_uninstall(); }

  // Installs the service at a rate; ticks are then counted from this moment.
  void install(unsigned divisor) {
    Clk_install(TimeOut);
    if (divisor != 0) SetClkRate(divisor);
    period = divisor == 0 ? 65536 : divisor;
    origin = pc::machine_cycles();
  }
  uint64_t tick_now() const { return (pc::machine_cycles() - origin) / period; }
  void run_ticks(uint64_t n) { pc::machine_wait_cycles(n * period); }

  uint64_t period = 65536;
  uint64_t origin = 0;
  std::vector<uint64_t> calls;  // tick number of each TimeOut call
};

TEST_F(Timer, StartTimeOutCallsOnTheDelayThTick) {
  struct Case {
    int delay;
    uint64_t first_call;
  };
  for (Case c : {Case{1, 1}, Case{2, 2}, Case{7, 7}, Case{0, 65536}}) {
    SetUp();
    install(1);  // one cycle a tick: 65,536 ticks are quick to run
    StartTimeOut(c.delay);
    routine = [this] {
      calls.push_back(tick_now());
      return 0xFFFFu;  // and then leave it alone
    };
    run_ticks(c.first_call - 1);
    EXPECT_TRUE(calls.empty()) << "delay " << c.delay;
    run_ticks(1);
    ASSERT_EQ(calls.size(), 1u) << "delay " << c.delay;
    EXPECT_EQ(calls[0], c.first_call);
    TearDown();
  }
}

TEST_F(Timer, ReturnOfZeroCallsAgainWithinTheSameInterrupt) {
  install(0);
  int n = 0;
  routine = [&] {
    calls.push_back(tick_now());
    return ++n < 3 ? 0u : 4u;
  };
  StartTimeOut(1);
  run_ticks(6);
  EXPECT_EQ(calls, (std::vector<uint64_t>{1, 1, 1, 5}));
}

TEST_F(Timer, SlowRoutineIsScheduledFromItsDueTick) {
  // The first call takes `takes` ticks, every call returns 5: calls come at these ticks.
  struct Case {
    uint64_t takes;
    std::vector<uint64_t> call_ticks;
  };
  const std::vector<Case> cases = {
      {0, {1, 6, 11}},   // on time
      {3, {1, 6, 11}},   // returns at 4: called again 2 ticks after it returned
      {4, {1, 6, 11}},
      {5, {1, 6, 11}},   // returns at 6, just as due: again at once
      {6, {1, 7, 12}},   // returns at 7, late: again at once, the late tick not carried over
      {9, {1, 10, 15}},
  };
  for (const Case& c : cases) {
    SetUp();
    install(0);
    routine = [&] {
      calls.push_back(tick_now());
      if (calls.size() == 1) pc::machine_wait_cycles(c.takes * period);  // nested ticks come meanwhile
      return 5u;
    };
    StartTimeOut(1);
    run_ticks(c.call_ticks.back());
    EXPECT_EQ(calls, c.call_ticks) << "takes " << c.takes;
    TearDown();
  }
}

TEST_F(Timer, NestedTicksStillChain) {
  pc::setvect(8, counting_int08);
  install(0);
  routine = [&] {
    calls.push_back(tick_now());
    pc::machine_wait_cycles(3 * period);
    return 5u;
  };
  StartTimeOut(1);
  run_ticks(20);
  EXPECT_EQ(chained, 20);
  EXPECT_EQ(USER_ROUTINE_ON, 0);
}

TEST_F(Timer, PreviousHandlerRunsAtTheStandardRate) {
  struct Case {
    unsigned divisor;
    int ticks;
    int chained;
  };
  for (Case c : {Case{0, 40, 40}, Case{16384, 40, 10}, Case{32768, 41, 20}, Case{1000, 6554, 100}}) {
    SetUp();
    pc::setvect(8, counting_int08);
    install(c.divisor);
    run_ticks(c.ticks);
    EXPECT_EQ(chained, c.chained) << "divisor " << c.divisor;
    TearDown();
  }
}

TEST_F(Timer, TimeOfDayKeepsItsRateThroughTheChain) {
  // The BIOS's own handler is the previous one here: its tick count is the time of day.
  long before = pc::biostime_ticks();
  install(11932);  // about 100 Hz
  StartTimeOut(1);
  pc::delay(1000);
  long after = pc::biostime_ticks();
  EXPECT_NEAR(after - before, 18, 1);
  EXPECT_GT(calls.size(), 95u);
}

TEST_F(Timer, UninstallRestoresRateAndVector) {
  pc::setvect(8, counting_int08);
  install(0);
  EXPECT_EQ(pc::getvect(8), &CLKINT);
  SetClkRate(1193);
  EXPECT_EQ(pc::machine_timer_divisor(), 1193u);
  Clk_uninstall();
  EXPECT_EQ(pc::machine_timer_divisor(), 65536u);
  EXPECT_EQ(pc::getvect(8), &counting_int08);
  EXPECT_EQ(CLKDIVL, 1193);  // the other variables are left as they were
}

TEST_F(Timer, InstallKeepsThePendingCountdown) {
  SOUNDDELAY = 3;
  install(0);
  StartTimeOut(2);
  EXPECT_EQ(SOUNDDELAY, 2);
  Clk_uninstall();
  Clk_install(TimeOut);
  EXPECT_EQ(SOUNDDELAY, 2);
  EXPECT_EQ(CLKDIVH, 1);
  EXPECT_EQ(CLKMOD, 0);
}

TEST_F(Timer, TicksWaitWhileInterruptsAreDisabled) {
  pc::setvect(8, counting_int08);
  install(0);
  StartTimeOut(1);
  pc::disable();
  run_ticks(5);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(chained, 0);
  // The controller held one request: it is taken as soon as interrupts are enabled.
  pc::enable();
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(chained, 1);
  SetInt(0);
  EXPECT_FALSE(pc::interrupts_enabled());
  SetInt(1);
  EXPECT_TRUE(pc::interrupts_enabled());
}

TEST_F(Timer, RateChangeInsideTimeOutTakesEffectAtOnce) {
  install(0);
  routine = [&] {
    calls.push_back(pc::machine_cycles() - origin);
    if (calls.size() == 1) SetClkRate(1000);
    return 1u;
  };
  StartTimeOut(1);
  run_ticks(1);
  pc::machine_wait_cycles(3000);
  EXPECT_EQ(calls, (std::vector<uint64_t>{65536, 66536, 67536, 68536}));
}

}  // namespace
