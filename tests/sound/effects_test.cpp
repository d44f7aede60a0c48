// The speaker effects as the speaker hears them in virtual time: durations, tone programs,
// their odd corners, and the clock-rate steps around them.
#include "sound/effects.h"

#include "fm/timer.h"
#include "platform/machine/dos.h"
#include "tests/sound/fixture.h"

namespace {

using namespace sound_test;
using voqbrush::snd_effect;

class Effects : public SoundTest {};

TEST_F(Effects, DurationsAndToneCountsFollowTheirPrograms) {
  // Durations from the waits of each program; tones: how many times a tone starts or changes
  // (-1: not counted here).
  // Effect 7 has no waits: it lasts as long as its 163,385 port accesses take the bus, which
  // the clock follows to within a millisecond (slack).
  struct Case {
    int16_t effect;
    double ms;
    int tones;
    double slack = 0;
  };
  const Case cases[] = {
      {0, 120, 24},    {1, 120, 24},   {2, 900, -1},  {3, 930, 10},   {4, 150, 50},
      {5, 1104, -1},   {6, 430, 86},   {7, 159.2, -1, 0.6}, {8, 1440, 80},  {9, 560, 80},
      {10, 1092, 156}, {11, 175, -1},  {12, 324, -1}, {13, 495, 66},  {14, 800, -1},
      {15, 175, 3},    {16, 2750, -1}, {17, 4000, 1000}, {18, 192, 64}, {19, 400, 30},
      {20, 0, 0},      {-1, 0, 0},     {32767, 0, 0},
  };
  for (const Case& c : cases) {
    start(true);
    const uint64_t t0 = pc::machine_cycles();
    snd_effect(c.effect);
    EXPECT_NEAR(ms_since(t0), c.ms, 0.05 + c.ms * 0.0002 + c.slack) << "effect " << c.effect;
    const auto h = heard(t0);
    if (c.tones >= 0) {
      int tones = 0;
      for (const Heard& e : h) tones += e.divisor != 0;
      EXPECT_EQ(tones, c.tones) << "effect " << c.effect;
    }
    // Every effect ends with the speaker silent.
    EXPECT_FALSE(pc::speaker_sounding()) << "effect " << c.effect;
    if (!h.empty()) {
      EXPECT_EQ(h.back().divisor, 0u) << "effect " << c.effect;
    }
  }
}

TEST_F(Effects, Effect15Exactly) {
  const uint64_t t0 = pc::machine_cycles();
  snd_effect(15);
  const std::vector<Heard> expect = {
      {0, tone(1440)}, {50, tone(770)}, {75, 0}, {150, tone(330)}, {175, 0}};
  EXPECT_EQ(heard(t0), expect);
}

TEST_F(Effects, Effect3AlternatesTwoTones) {
  const uint64_t t0 = pc::machine_cycles();
  snd_effect(3);
  const auto h = heard(t0);
  ASSERT_EQ(h.size(), 11u);
  for (int k = 0; k < 10; ++k) {
    EXPECT_NEAR(h[k].ms, 93.0 * k, 0.01);
    EXPECT_EQ(h[k].divisor, tone(k % 2 ? 990 : 660));
  }
  EXPECT_EQ(h[10], (Heard{930, 0}));
}

TEST_F(Effects, Effect2FirstPassHasNoWaitsAndOnlyTwoLowTonesSound) {
  const uint64_t t0 = pc::machine_cycles();
  snd_effect(2);
  const auto h = heard(t0);
  // Pass 1 waits 0 ms throughout; pass 2 waits 1 ms after each of its ten tones, of which
  // 18 Hz and below change nothing; pass 3 begins at 10 ms.
  const std::vector<Heard> expect = {{0, tone(900)}, {0, tone(22)}, {0, tone(20)},
                                     {0, tone(900)}, {1, tone(22)}, {2, tone(20)},
                                     {10, tone(900)}};
  ASSERT_GE(h.size(), expect.size());
  EXPECT_EQ(std::vector<Heard>(h.begin(), h.begin() + 7), expect);
}

TEST_F(Effects, Effect14LowTonesLeaveThePreviousToneOn) {
  const uint64_t t0 = pc::machine_cycles();
  snd_effect(14);
  const auto h = heard(t0);
  // i = 0: the tone 0 changes nothing (silence goes on) until 100 Hz at 5 ms; then i = 1 ..
  // 18 change nothing either, so each 100 - i follows the last; 19 Hz is the first low tone.
  ASSERT_GE(h.size(), 4u);
  EXPECT_EQ(h[0], (Heard{5, tone(100)}));
  EXPECT_EQ(h[1], (Heard{15, tone(99)}));
  bool low19 = false, low18 = false;
  for (const Heard& e : h) {
    if (e.divisor == tone(19)) low19 = e == Heard{190, tone(19)};
    if (e.divisor == 1193181u / 18) low18 = true;
  }
  EXPECT_TRUE(low19);
  EXPECT_FALSE(low18);
}

TEST_F(Effects, Effect11NegativeFrequenciesBecomeInaudibleHighTones) {
  const uint64_t t0 = pc::machine_cycles();
  snd_effect(11);
  // 1675 - o for o = 1725 and 1800 reaches the speaker as 65,486 and 65,411 Hz: divisor 18.
  int inaudible = 0;
  for (const Heard& e : heard(t0)) inaudible += e.divisor == 18;
  EXPECT_EQ(inaudible, 2);
}

// Effect 7 has no waits, so its tones follow one another at the pace of the tone service's five
// port accesses (0.98 us each on the bus): a burst of some 160 ms.
TEST_F(Effects, Effect7PlaysTheGeneratorsNextTonesAtThePaceOfThePortAccesses) {
  pc::srand(7);
  const uint64_t t0 = pc::machine_cycles();
  snd_effect(7);
  const auto h = heard(t0);
  const int after = pc::rand();
  ASSERT_FALSE(h.empty());
  // The same draws from the same seed: tone (r mod 1280) x 16, where 0 changes nothing (and
  // makes no port access). The first tone sounds at h[0]; tone k comes 5 k accesses later.
  const double access_ms = 14.0 / 12.0 * 1000.0 / double(pc::kPitHz);
  pc::srand(7);
  std::vector<Heard> expect;
  int k = 0;
  for (int i = 0; i < 32700; ++i) {
    const unsigned f = unsigned(pc::rand() % 1280) * 16;
    if (f <= 18) continue;
    const double ms = h[0].ms + 5 * k++ * access_ms;
    if (expect.empty() || expect.back().divisor != tone(f)) expect.push_back({ms, tone(f)});
  }
  // Then silence: the tone service's last gate write, then the two accesses of nosound.
  expect.push_back({h[0].ms + (5 * (k - 1) + 2) * access_ms, 0});
  EXPECT_EQ(after, pc::rand());
  ASSERT_EQ(h.size(), expect.size());
  for (size_t i = 0; i < h.size(); ++i) ASSERT_EQ(h[i], expect[i]) << "change " << i;
  EXPECT_NEAR(h.back().ms, 159.7, 0.1);
}

TEST_F(Effects, BufferFullSignalPlaysEffects2_6_0_1_0) {
  const uint64_t t0 = pc::machine_cycles();
  voqbrush::snd_buffer_full();
  EXPECT_NEAR(ms_since(t0), 900 + 430 + 120 + 120 + 120, 0.5);
  const auto h = heard(t0);
  // Effect 6 begins at 900 ms with 6000 Hz; effect 0 at 1330 ms with its first tone 5 ms in.
  auto at = [&](double ms) {
    for (const Heard& e : h)
      if (e.divisor && e == Heard{ms, e.divisor}) return e.divisor;
    return 0u;
  };
  EXPECT_EQ(at(900), tone(6000));
  EXPECT_EQ(at(1335), tone(1450));
  EXPECT_EQ(at(1455), tone(250));
  EXPECT_EQ(at(1575), tone(1450));
  EXPECT_FALSE(pc::speaker_sounding());
}

// A stream of single-tick delays at 1,000 ticks a second, playing: effects run at the
// standard clock, so the player advances at 18.2 groups a second meanwhile.
TEST_F(Effects, RunAtTheStandardClockAndRestoreTheSongsRate) {
  std::vector<Rec> recs(5000, ticks(1));
  load(stream(1193, recs));
  voqbrush::start_music(2, voqbrush::midi_len - 1);
  pc::delay(100);
  const int32_t before = voqbrush::num_ct;
  EXPECT_NEAR(before, 2 + 3 * 100, 3 * 2);  // 100 groups in 100 ms at the song's rate
  snd_effect(3);                           // 930 ms
  const double groups = (voqbrush::num_ct - before) / 3.0;
  EXPECT_NEAR(groups, 0.93 * 1193180.0 / 65536.0, 2.0);
  EXPECT_EQ(pc::machine_timer_divisor(), 1193u);
  // An effect number that plays nothing still leaves the song's rate in place.
  snd_effect(20);
  EXPECT_EQ(pc::machine_timer_divisor(), 1193u);
  const int32_t at = voqbrush::num_ct;
  pc::delay(50);
  EXPECT_NEAR((voqbrush::num_ct - at) / 3.0, 50.0, 2.0);
}

// An effect number that plays nothing still switches the clock to the standard rate and back:
// the PIT is loaded twice, so the song's next tick comes one whole period after the call
// instead of at the old phase.
TEST_F(Effects, NothingToPlayStillStepsTheClock) {
  std::vector<Rec> recs(100, ticks(1));
  load(stream(11932, recs));  // a tick every 10 ms
  voqbrush::start_music(2, voqbrush::midi_len - 1);
  const int32_t first = 2 + 3;
  while (voqbrush::num_ct < first) pc::machine_wait_cycles(12);
  pc::delay(5);  // half way to the next tick
  for (int16_t n : {20, -1}) {
    const int32_t at = voqbrush::num_ct;
    const uint64_t t0 = pc::machine_cycles();
    snd_effect(n);
    EXPECT_EQ(pc::machine_cycles(), t0);  // returns at once
    while (voqbrush::num_ct == at) pc::machine_wait_cycles(12);
    EXPECT_NEAR(ms_since(t0), 11932 * 1000.0 / pc::kPitHz, 0.02) << n;
    EXPECT_TRUE(heard(t0).empty()) << n;
    pc::delay(5);
  }
}

TEST_F(Effects, WithoutMusicTheClockIsLeftAlone) {
  start(false);
  snd_effect(15);
  EXPECT_EQ(pc::machine_timer_divisor(), 65536u);
  EXPECT_EQ(heard(0).size(), 5u);
}

}  // namespace
