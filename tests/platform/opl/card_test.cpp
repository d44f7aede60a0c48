// The FM card on the bus: bus time of port accesses, the card test, no card, and rendering
// with each write at its sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "platform/opl/fm_card.h"
#include "platform/opl/opl3812.h"

namespace {

using namespace pc;

// One register write as the driver makes it: select, 6 status reads, data, 35 status reads,
// all at machine time `now` (the machine clock does not move while the driver runs).
void driver_write(uint8_t reg, uint8_t value, uint64_t now) {
  fm_card_write(0x388, reg, now);
  for (int i = 0; i < 6; i++) fm_card_read(0x388, now);
  fm_card_write(0x389, value, now);
  for (int i = 0; i < 35; i++) fm_card_read(0x388, now);
}

// The card test: timer 1 preset 0xFF must overflow during the 200 status reads. Returns the
// status before the timer started and after the reads.
std::pair<uint8_t, uint8_t> card_test(uint64_t now, int reads) {
  driver_write(4, 0x60, now);
  driver_write(4, 0x80, now);
  uint8_t t1 = fm_card_read(0x388, now);
  driver_write(2, 0xFF, now);
  driver_write(4, 0x21, now);
  for (int i = 0; i < reads; i++) fm_card_read(0x388, now);
  uint8_t t2 = fm_card_read(0x388, now);
  driver_write(4, 0x60, now);
  driver_write(4, 0x80, now);
  return {t1, t2};
}

TEST(FmCard, CardTestPassesFromBusTimeAlone) {
  for (uint64_t now : {uint64_t{0}, uint64_t{1193180 * 3 + 17}}) {
    fm_card_reset(true);
    auto [t1, t2] = card_test(now, 200);
    EXPECT_EQ(t1 & 0xE0, 0x00);
    EXPECT_EQ(t2 & 0xE0, 0xC0);
  }
}

TEST(FmCard, TimerNeedsItsTime) {
  // Preset 0xFE: two 80 us ticks, so at least 80 us from the start. The start write and ten
  // reads take some 45 us of bus time; 200 more reads are plenty.
  fm_card_reset(true);
  driver_write(4, 0x60, 0);
  driver_write(4, 0x80, 0);
  driver_write(2, 0xFE, 0);
  driver_write(4, 0x21, 0);
  for (int i = 0; i < 10; i++) fm_card_read(0x388, 0);
  EXPECT_EQ(fm_card_read(0x388, 0) & 0xE0, 0x00);
  for (int i = 0; i < 200; i++) fm_card_read(0x388, 0);
  EXPECT_EQ(fm_card_read(0x388, 0) & 0xE0, 0xC0);
}

TEST(FmCard, MachineTimeRunsTheTimersToo) {
  fm_card_reset(true);
  driver_write(4, 0x80, 0);
  driver_write(3, 0x00, 0);      // timer 2: 256 ticks of 16 samples = 82 ms
  driver_write(4, 0x42, 0);      // start timer 2, timer 1 masked
  uint64_t period = 256 * 16 * kOplCyclesPerSample;
  EXPECT_EQ(fm_card_read(0x388, period / 2), 0x00);
  EXPECT_EQ(fm_card_read(0x388, period + 24 * 20), 0xA0);
}

TEST(FmCard, NoCardIsOpenBus) {
  fm_card_reset(false);
  EXPECT_FALSE(fm_card_present());
  auto [t1, t2] = card_test(0, 200);
  EXPECT_EQ(t1, 0xFF);
  EXPECT_EQ(t2, 0xFF);
  EXPECT_FALSE((t1 & 0xE0) == 0 && (t2 & 0xE0) == 0xC0);  // the card test fails
  EXPECT_EQ(fm_card_render(nullptr, 1000, 24 * 1000), 1000u);  // time still passes, silently
  fm_card_reset(true);
  EXPECT_TRUE(fm_card_present());
}

// A tone set up and keyed on at machine time t0.
void tone_on(uint64_t t0) {
  driver_write(0x20, 0x21, t0);
  driver_write(0x40, 0x3F, t0);
  driver_write(0x23, 0x21, t0);
  driver_write(0x43, 0x00, t0);
  driver_write(0x63, 0xF0, t0);
  driver_write(0x83, 0x0F, t0);
  driver_write(0xA0, 0x41, t0);
  driver_write(0xB0, 0x32, t0);
}

TEST(FmCard, RenderAppliesWritesAtTheirSamples) {
  fm_card_reset(true);
  uint64_t t0 = 24 * 5000;
  tone_on(t0);
  std::vector<int16_t> out(20000);
  // Up to t0 the chip is silent; the writes take 43 port accesses each (14 crystal ticks an
  // access), so the key-on's data write lands 308 accesses, 14.97 samples, after t0: late in
  // sample 5014, which channel 0 (taking its key at the end of the sample) still sounds in; a
  // melodic channel is heard a sample after the chip computes it, from sample 5015.
  size_t made = fm_card_render(out.data(), out.size(), 24 * 20000);
  ASSERT_EQ(made, 20000u);
  size_t first_sound = 0;
  while (first_sound < out.size() && std::abs(out[first_sound]) <= 1) first_sound++;
  EXPECT_EQ(first_sound, 5000u + 15);
  EXPECT_EQ(fm_card_rendered_samples(), 20000u);
  // The limits of a call: at most max_samples, never past until_cycles.
  EXPECT_EQ(fm_card_render(out.data(), 100, 24 * 30000), 100u);
  EXPECT_EQ(fm_card_render(out.data(), 100000, 24 * 20050), 0u);
  EXPECT_EQ(fm_card_render(out.data(), 100000, 24 * 20150 + 1), 51u);
}

TEST(FmCard, KeyOffAndKeyOnWrittenBackToBackBothReachTheChip) {
  // A note decays to a held sustain 21 dB down; key-off then key-on written one after the
  // other restart its attack (AR 15: full level at once). Were they one sample apart or less,
  // the chip would see no key edge and the note would stay quiet.
  fm_card_reset(true);
  driver_write(0x20, 0x21, 0);
  driver_write(0x40, 0x3F, 0);
  driver_write(0x23, 0x21, 0);
  driver_write(0x43, 0x00, 0);
  driver_write(0x63, 0xF6, 0);   // AR 15, DR 6
  driver_write(0x83, 0x70, 0);   // SL 7 (21 dB), RR 0: key-off holds the level
  driver_write(0x23, 0x21, 0);   // EGT 1
  driver_write(0xA0, 0x41, 0);
  driver_write(0xB0, 0x32, 0);
  uint64_t t = 24 * 40000;
  driver_write(0xB0, 0x12, t);   // key off
  driver_write(0xB0, 0x32, t);   // key on, right after
  std::vector<int16_t> out(42000);
  fm_card_render(out.data(), out.size(), 24 * 42000);
  auto rms = [&](size_t from, size_t n) {
    double s = 0;
    for (size_t i = from; i < from + n; i++) s += double(out[i]) * out[i];
    return std::sqrt(s / n);
  };
  double held = rms(38000, 1024), after = rms(40100, 256);
  EXPECT_NEAR(20 * std::log10(after / held), 21, 1.5);
}

// Polled back to back, the status port shows each timer flag from the very sample the timers
// set it, for either timer and after a flag reset, as timers run directly at the same
// samples do (each access takes kFmPortAccessTicks of bus time from machine time 0).
TEST(FmCard, PolledStatusFollowsTheTimersAtEveryRead) {
  struct Case { const char* name; uint8_t preset1, preset2, control; };
  const Case cases[] = {
      {"timer 1", 0xF0, 0x00, 0x21},  // every 64 samples; timer 2 masked
      {"timer 2", 0x00, 0xFD, 0x42},  // every 48 samples; timer 1 masked
      {"both", 0xE0, 0xFA, 0x03},     // every 128 and 96 samples
  };
  for (const Case& c : cases) {
    fm_card_reset(true);
    OplTimers ref;
    uint64_t tick = 0, at = 0;  // the next access's bus tick; the sample ref is advanced to
    auto to = [&](uint64_t sample) {
      if (sample > at) ref.advance(at, sample - at);
      at = std::max(at, sample);
    };
    auto write = [&](uint8_t reg, uint8_t value) {
      fm_card_write(0x388, reg, 0);
      fm_card_write(0x389, value, 0);
      to((tick + kFmPortAccessTicks) / (kOplCyclesPerSample * 12));
      ref.write(reg, value);
      tick += 2 * kFmPortAccessTicks;
    };
    write(2, c.preset1);
    write(3, c.preset2);
    write(4, c.control);
    int changes = 0;
    uint8_t last = 0;
    for (int i = 0; i < 6000; i++) {
      if (i == 3000) write(4, 0x80);  // flag reset partway
      uint8_t got = fm_card_read(0x388, 0);
      to(tick / (kOplCyclesPerSample * 12));
      tick += kFmPortAccessTicks;
      ASSERT_EQ(got, ref.status()) << c.name << " read " << i;
      changes += got != last;
      last = got;
    }
    EXPECT_GE(changes, 2) << c.name;  // a flag set, reset and set again
  }
}

// Status reads from two threads at once each take their own bus time: the flag shows at the
// same count of accesses as from one thread.
TEST(FmCard, ReadsFromTwoThreadsEachTakeBusTime) {
  auto start_timer = [] {
    fm_card_reset(true);
    driver_write(2, 0xF0, 0);
    driver_write(4, 0x21, 0);
  };
  // From one thread: the read that first shows the flag.
  start_timer();
  int first_flag = 0;
  while ((fm_card_read(0x388, 0) & 0x40) == 0) first_flag++;
  ASSERT_GT(first_flag, 1000);
  for (int before : {first_flag - 1, first_flag}) {
    start_timer();
    auto reads = [](int n) {
      for (int i = 0; i < n; i++) fm_card_read(0x388, 0);
    };
    std::thread other(reads, before / 2);
    reads(before - before / 2);
    other.join();
    EXPECT_EQ(fm_card_read(0x388, 0) & 0x40, before == first_flag ? 0x40 : 0) << before;
  }
}

TEST(FmCard, StatusLowBitsAndDataPort) {
  fm_card_reset(true);
  EXPECT_EQ(fm_card_read(0x388, 0), 0x00);
  EXPECT_EQ(fm_card_read(0x389, 0), 0xFF);  // write-only
}

}  // namespace
