// The register-stream player: groups, delays, the end mark and windows, cut records, and its
// timing through the timer service in virtual time.
#include "sound/player.h"

#include <chrono>
#include <thread>

#include "fm/timer.h"
#include "platform/machine/dos.h"
#include "platform/audio/audio.h"
#include "tests/sound/fixture.h"
#include "tests/platform/audio/measure.h"

namespace {

using namespace sound_test;
using voqbrush::msRunning;
using voqbrush::num_ct;
using voqbrush::TimeOut;

class Player : public SoundTest {
 protected:
  // Sets a stream up as the N command does, without the timer's first call.
  void begin(int32_t start, int32_t end) {
    voqbrush::start_music(start, end);
    pc::disable();  // TimeOut is called by hand below, so the clock must not call it
  }
  void TearDown() override {
    pc::enable();
    SoundTest::TearDown();
  }
};

// Each call of TimeOut: what it returns, where it leaves the play position, whether it plays on.
struct Step {
  unsigned returns;
  int32_t num_ct;
  int running;
};

void expect_steps(const std::vector<Step>& steps) {
  for (size_t k = 0; k < steps.size(); ++k) {
    const unsigned got = TimeOut();
    EXPECT_EQ(got, steps[k].returns) << "call " << k;
    EXPECT_EQ(num_ct, steps[k].num_ct) << "call " << k;
    EXPECT_EQ(int(msRunning), steps[k].running) << "call " << k;
  }
}

TEST_F(Player, PlaysOneGroupACallAndReturnsItsDelay) {
  // Records at offsets 2, 5 | 8, 11, 14 | 17, 20 | 23 | 26 | 29 (groups split by |).
  load(stream(1193, {{0x20, 1}, ticks(0), {0x40, 0x3F}, {0x43, 0}, ticks(300), {0x60, 0xF0},
                     ticks(2), ticks(0), ticks(7), ticks(9)}));
  begin(2, voqbrush::midi_len - 1);  // t_ct 31: the end test fires at num_ct 28 or more
  expect_steps({{0, 8, 1}, {300, 17, 1}, {2, 23, 1}, {0, 26, 1}, {1, 29, 0}, {1, 29, 0}});
}

TEST_F(Player, EndMarkAtOrBeforeTheStartPlaysOneGroup) {
  load(stream(1193, {{0x20, 1}, {0x23, 1}, ticks(5), {0x40, 0}, ticks(5)}));
  // t_ct - 3 = 2: the first record fires the end test, and its group is still completed.
  begin(2, 5);
  expect_steps({{1, 11, 0}, {1, 11, 0}});
}

TEST_F(Player, CutFinalRecordIsNeverPlayed) {
  struct Case {
    std::vector<Rec> recs;
    int32_t stops_at;
  };
  // A complete load ends the stream once the record 6 bytes before the cut one has played;
  // with writes there the group runs on to the last whole record, but never into the cut.
  const Case cases[] = {
      {{{0x20, 1}, ticks(1), ticks(4), ticks(1)}, 11},
      {{{0x20, 1}, ticks(1), {0xB0, 0}, {0xB1, 0}}, 14},
  };
  for (const Case& c : cases) {
    load(stream(1193, c.recs, true));
    begin(2, voqbrush::midi_len - 1);
    for (int k = 0; k < 10 && msRunning; ++k) TimeOut();
    EXPECT_EQ(int(msRunning), 0);
    EXPECT_EQ(num_ct, c.stops_at);
    pc::enable();
  }
}

TEST_F(Player, StartBeforeTheBufferStopsWithoutReading) {
  // The window 'N>3,0,0,0,0:' gives t_ct 1 and a start of t_ct - 3 = -2.
  load(stream(1193, {{0x20, 1}, ticks(1)}));
  begin(-2, 1);
  EXPECT_EQ(TimeOut(), 1u);
  EXPECT_EQ(int(msRunning), 0);
  EXPECT_EQ(num_ct, -2);
}

TEST_F(Player, NothingPlayingReturnsOne) {
  pc::disable();
  msRunning = 0;
  EXPECT_EQ(TimeOut(), 1u);
  EXPECT_EQ(voqbrush::x_delay, 1u);
}

// The player driven by the clock interrupt: the time at which each group is played.
std::vector<double> group_times(size_t groups, double limit_ms) {
  std::vector<double> at;
  const uint64_t t0 = pc::machine_cycles();
  int32_t last = num_ct;
  while (at.size() < groups && ms_since(t0) < limit_ms) {
    pc::machine_wait_cycles(12);  // 10 us
    if (num_ct != last) {
      at.push_back(ms_since(t0));
      last = num_ct;
    }
  }
  return at;
}

TEST_F(Player, DelaysCountTicksAtTheStreamsRate) {
  // Divisor 11,932: 100 ticks a second. The first group plays on the next tick, the second
  // 300 ticks (3 s) later; a delay of 0 brings the third group with it on the same tick.
  load(stream(11932, {ticks(300), {0x20, 1}, ticks(0), {0x20, 2}, ticks(5), ticks(1), ticks(1)}));
  voqbrush::start_music(2, voqbrush::midi_len - 1);
  const auto at = group_times(3, 5000);
  ASSERT_EQ(at.size(), 3u);
  const double tick_ms = 11932 * 1000.0 / double(pc::kPitHz);
  EXPECT_NEAR(at[0], tick_ms, 0.02);
  EXPECT_NEAR(at[1] - at[0], 300 * tick_ms, 0.02);
  EXPECT_NEAR(at[2] - at[1], 5 * tick_ms, 0.02);
  EXPECT_EQ(pc::machine_timer_divisor(), 11932u);
}

TEST_F(Player, FinishesIdleAfterItsLastWrite) {
  load(stream(1193, {{0x20, 1}, ticks(2), {0xB0, 0}, ticks(1), ticks(1)}, true));
  voqbrush::start_music(2, voqbrush::midi_len - 1);
  pc::delay(20);
  EXPECT_EQ(int(msRunning), 0);
  EXPECT_EQ(num_ct, 14);  // both writes played; the trailing delay and the cut record not
  EXPECT_EQ(pc::machine_timer_divisor(), 1193u);  // the song's rate stays set
}

// The clock routine may run on a thread of its own: a stop (as a load or a new start makes
// it) waits until a call of TimeOut under way has returned before the player's state changes.
TEST_F(SoundTest, StopWaitsForACallUnderWay) {
  load(stream(1193, std::vector<Rec>(100, ticks(1))));
  voqbrush::start_music(2, voqbrush::midi_len - 1);
  // As if TimeOut were playing a group on the clock's thread right now.
  bool was = pc::save_and_disable();
  fm::USER_ROUTINE_ON = 1;
  pc::restore_interrupts(was);
  int running_during_call = -1;
  std::thread clock_thread([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    bool enabled = pc::save_and_disable();
    running_during_call = int(msRunning);
    fm::USER_ROUTINE_ON = 0;
    pc::restore_interrupts(enabled);
  });
  voqbrush::stop_music();
  clock_thread.join();
  EXPECT_EQ(running_during_call, 1);
  EXPECT_EQ(int(msRunning), 0);
}

}  // namespace

namespace {

// A song stopped while a note is held (as a tool's replay stops it before starting it again)
// releases its voices: the held note fades instead of sounding on.
TEST_F(SoundTest, StoppingAPlayingSongReleasesItsHeldNotes) {
  // A 440 Hz sine on channel 0 keyed on, then a long wait before the song goes on.
  load(stream(1193, {{0x20, 0x21}, {0x23, 0x21}, {0x40, 0x3F}, {0x43, 0x00}, {0x60, 0xF0}, {0x63, 0xF0},
                     {0x80, 0x0F}, {0x83, 0x0F}, {0xC0, 0x00}, {0xA0, 0x44}, {0xB0, 0x32}, ticks(60000), {0x20, 0x21}, ticks(1)}, true));
  pc::audio_open_memory();
  voqbrush::start_music(2, voqbrush::midi_len - 1);
  pc::delay(200);
  ASSERT_EQ(int(msRunning), 1);
  voqbrush::stop_music();
  pc::delay(300);
  pc::audio_close();
  const auto s = widen(pc::audio_samples());
  const size_t ms = 1193180 / 24 / 1000;
  EXPECT_GT(rms(s, 100 * ms, 200 * ms), 1000);  // the note sounds while the song plays
  EXPECT_LT(rms(s, 300 * ms, 500 * ms), 50);     // and is gone soon after the stop
}

}  // namespace
