// Closing: why the close hook runs and what it is told (a closed window, a signal, an ended
// script), the default action's statuses, signals acted on inside waits and terminal reads,
// and the machine stopped on every way out of the process.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <ostream>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/terminal.h"
#include "platform/machine/dos.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/machine/mouse_driver.h"

using namespace pc;

namespace {

// The close requests the test's hook was given.
std::vector<CloseRequest> closes;
void record_close(const CloseRequest& r) { closes.push_back(r); }

// Raises a signal from another thread after a short real time, as a kill from outside does.
void raise_later(int sig, int ms) {
  std::thread([sig, ms] {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    kill(getpid(), sig);
  }).detach();
}

TEST(CloseHook, ASignalIsActedOnAtTheNextPollWithItsNumber) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    machine_reset();
    closes.clear();
    host_set_close_hook(record_close);
    std::raise(sig);
    EXPECT_TRUE(closes.empty()) << "never inside the handler";
    kbhit();
    ASSERT_EQ(closes.size(), 1u) << sig;
    EXPECT_EQ(closes[0].reason, CloseReason::Signal);
    EXPECT_EQ(closes[0].signal, sig);
    kbhit();
    EXPECT_EQ(closes.size(), 1u) << "acted on once";
  }
  host_set_close_hook(nullptr);
}

TEST(CloseHook, DefaultActionEndsWith128PlusTheSignal) {
  struct Case {
    int sig, status;
  };
  for (Case c : {Case{SIGINT, 130}, Case{SIGTERM, 143}, Case{SIGHUP, 129}}) {
    EXPECT_EXIT(
        {
          machine_reset();
          std::raise(c.sig);
          delay(10);
          std::exit(3);
        },
        ::testing::ExitedWithCode(c.status), "")
        << c.sig;
  }
}

TEST(CloseHook, ASecondSignalBeforeTheFirstIsActedOnEndsAtOnce) {
  // For a program caught in a loop of its own that never reaches a poll.
  EXPECT_EXIT(
      {
        machine_reset();
        host_set_close_hook(record_close);
        std::raise(SIGTERM);
        std::raise(SIGTERM);
        std::exit(3);
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

TEST(CloseHook, ASignalEndsARealTimeDelayPromptly) {
  EXPECT_EXIT(
      {
        MachineConfig config;
        config.time = TimeMode::Real;
        machine_reset(config);
        raise_later(SIGTERM, 30);
        delay(60000);
        std::exit(3);
      },
      ::testing::ExitedWithCode(143), "");
}

TEST(CloseHook, ASignalEndsABlockingTerminalRead) {
  // The hook returns: the read then ends as at the end of input.
  EXPECT_EXIT(
      {
        int fds[2];
        if (pipe(fds) != 0 || dup2(fds[0], STDIN_FILENO) < 0) std::exit(4);
        MachineConfig config;
        config.time = TimeMode::Real;
        machine_reset(config);
        closes.clear();
        host_set_close_hook(record_close);
        raise_later(SIGINT, 30);
        int c = terminal_getch();
        bool told = closes.size() == 1 && closes[0].reason == CloseReason::Signal && closes[0].signal == SIGINT;
        std::exit(c == -1 && told ? 0 : 5);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(CloseHook, AHookWithoutArgumentsAndTheDefaultAgain) {
  machine_reset();
  int calls = 0;
  host_set_close_hook([&] { ++calls; });
  std::raise(SIGHUP);
  delay(1);
  EXPECT_EQ(calls, 1);
  host_set_close_hook(nullptr);
  EXPECT_EXIT(
      {
        std::raise(SIGHUP);
        kbhit();
        std::exit(3);
      },
      ::testing::ExitedWithCode(129), "");
}

TEST(CloseHook, ACloseAskedForInsideTheHookWaitsUntilItReturns) {
  machine_reset();
  static int depth = 0, most = 0, calls = 0;
  depth = most = calls = 0;
  host_set_close_hook([](const CloseRequest&) {
    ++calls;
    most = std::max(most, ++depth);
    if (calls == 1) {
      std::raise(SIGTERM);
      kbhit();  // the hook polls: the new request is not acted on inside it
    }
    --depth;
  });
  std::raise(SIGINT);
  kbhit();
  kbhit();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(most, 1);
  host_set_close_hook(nullptr);
}

// ---- The headless script's end ----

// How a program looks for input after its script is used up.
enum class Reader { KeyPoll, MousePoll, KeyWait };
struct IdleCase {
  const char* name;
  Reader reader;
  uint64_t idle_ms;   // script_idle_close, 0: the machine's default
  uint64_t close_ms;  // when the hook runs, after the last input at 100 ms
};

void PrintTo(const IdleCase& c, std::ostream* os) { *os << c.name; }

class ScriptEnd : public ::testing::TestWithParam<IdleCase> {};

TEST_P(ScriptEnd, TheHookRunsOnceTheIdleTimeHasPassed) {
  const IdleCase& c = GetParam();
  machine_reset();
  closes.clear();
  if (c.idle_ms) script_idle_close(ms_cycles(c.idle_ms));
  script_type(ms_cycles(100), "a");
  uint64_t closed_at = 0;
  host_set_close_hook([&](const CloseRequest& r) {
    closes.push_back(r);
    closed_at = machine_cycles();
    script_type(machine_cycles() + 1, "q");
  });
  int got = 0;
  MouseRegs regs;
  while (got != 'q') {
    switch (c.reader) {
      case Reader::KeyPoll: got = kbhit() ? getch() : 0; break;
      case Reader::MousePoll:
        regs.ax = 3;
        int33(regs);
        got = keyboard_pending() ? getch() : 0;
        break;
      case Reader::KeyWait: got = getch(); break;
    }
    ASSERT_LT(machine_cycles(), ms_cycles(c.close_ms + 1000)) << "never closed";
  }
  host_set_close_hook(nullptr);
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_EQ(closes[0].reason, CloseReason::ScriptEnded);
  EXPECT_GE(closed_at, ms_cycles(c.close_ms));
  EXPECT_LT(closed_at, ms_cycles(c.close_ms) + ms_cycles(1));
}

INSTANTIATE_TEST_SUITE_P(
    Readers, ScriptEnd,
    ::testing::Values(IdleCase{"KeyPollsAfterTenSeconds", Reader::KeyPoll, 10000, 10100},
                      IdleCase{"MousePollsAfterTenSeconds", Reader::MousePoll, 10000, 10100},
                      IdleCase{"AWaitAfterTenSeconds", Reader::KeyWait, 10000, 10100},
                      IdleCase{"AWaitAtOnceByDefault", Reader::KeyWait, 0, 100},
                      IdleCase{"PollsAfterTenMinutesByDefault", Reader::KeyPoll, 0, 600100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptEndDefault, APollingProgramEndsWithStatus0) {
  EXPECT_EXIT(
      {
        machine_reset();
        script_idle_close(ms_cycles(50));
        for (;;) kbhit();
      },
      ::testing::ExitedWithCode(0), "polling for input, and the script has no more");
}

TEST(ScriptEndDefault, AnIdleKeyKeepsTheScriptGoing) {
  machine_reset();
  script_idle_close(ms_cycles(50));
  script_idle_key(ms_cycles(100), '\r', 0x1C);
  int closes_seen = 0;
  host_set_close_hook([&] { ++closes_seen; });
  int keys = 0;
  while (machine_cycles() < ms_cycles(1050))
    if (kbhit() && getch() == '\r') ++keys;
  host_set_close_hook(nullptr);
  EXPECT_EQ(closes_seen, 0);
  EXPECT_EQ(keys, 10);
}

// ---- Ways out of the process ----

TEST(Exit, LeavingWithTheClockThreadsRunningStopsThemFirst) {
  // Returning from main, or exit, while the real-time clock runs used to abort ("terminate
  // called without an active exception"): the threads were still joinable at exit.
  for (bool through_dos : {false, true}) {
    EXPECT_EXIT(
        {
          MachineConfig config;
          config.time = TimeMode::Real;
          machine_reset(config);
          delay(20);
          if (through_dos) dos_exit(4);
          std::exit(4);
        },
        ::testing::ExitedWithCode(4), "")
        << through_dos;
  }
}

}  // namespace
