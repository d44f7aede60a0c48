// The card's silence: what a stopped audio device relies on. fm_card_silent tells exactly when
// nothing would be heard until the next write, and samples let pass unheard over a silence
// (the chip's quick skip) leave the chip where rendering them would have.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/opl/fm_card.h"

using namespace pc;

namespace {

// A register write at a machine time (PIT cycles).
void put(uint8_t reg, uint8_t value, uint64_t at) {
  fm_card_write(0x388, reg, at);
  fm_card_write(0x389, value, at);
}

constexpr uint64_t kSample = 24;  // PIT cycles a chip sample

// Nine channels and the drums keyed on at `at` with quick attacks and releases: vibrato,
// tremolo and feedback on some, different F-numbers and multipliers, rhythm mode.
void key_all(uint64_t at, bool on) {
  for (int ch = 0; ch < 9; ++ch) {
    const int mod = (ch % 3) + 8 * (ch / 3);
    if (on) {
      put(uint8_t(0x20 + mod), uint8_t((ch & 1 ? 0xC0 : 0x00) | (1 + ch % 4)), at);
      put(uint8_t(0x23 + mod), uint8_t((ch & 2 ? 0x40 : 0x00) | 1), at);
      put(uint8_t(0x40 + mod), 0x18, at);
      put(uint8_t(0x43 + mod), 0x00, at);
      put(uint8_t(0x60 + mod), 0xF4, at);
      put(uint8_t(0x63 + mod), 0xF4, at);
      put(uint8_t(0x80 + mod), 0x2F, at);
      put(uint8_t(0x83 + mod), 0x2F, at);
      put(uint8_t(0xC0 + ch), uint8_t((ch % 8) << 1), at);
      put(uint8_t(0xA0 + ch), uint8_t(0x41 + 23 * ch), at);
    }
    put(uint8_t(0xB0 + ch), uint8_t((on ? 0x20 : 0) | (3 + ch % 4) << 2 | 1), at);
  }
  put(0xBD, on ? 0xFF : 0xE0, at);
}

// Plays the same register traffic with a second of silence in it; the silence is rendered into
// a buffer (skip false) or let pass unheard (skip true). Returns what comes after it.
std::vector<int16_t> after_silence(bool skip, bool* silent_in_between) {
  fm_card_reset(true);
  put(0x01, 0x20, 0);  // wave select
  key_all(kSample * 10, true);
  key_all(kSample * 3000, false);
  std::vector<int16_t> out(60000);
  // The notes and their releases, then the silence up to sample 60,000.
  fm_card_render(out.data(), 10000, kSample * 10000);
  *silent_in_between = fm_card_silent();
  // Writes that change nothing heard, in the middle of the silence: new F-numbers, which the
  // phase generators follow unheard from their sample on.
  put(0xA3, 0x99, kSample * 30000 + 11);
  put(0xA7, 0x12, kSample * 45000);
  if (skip) fm_card_render(nullptr, 50000, kSample * 60000);
  else fm_card_render(out.data(), 50000, kSample * 60000);
  key_all(kSample * 60000 + 7, true);  // a write part way into a sample
  std::vector<int16_t> tail(8000);
  fm_card_render(tail.data(), tail.size(), kSample * 68000);
  return tail;
}

TEST(CardSilence, SkippingASilenceGivesTheSameSamplesAsRenderingIt) {
  bool silent_rendered = false, silent_skipped = false;
  const std::vector<int16_t> rendered = after_silence(false, &silent_rendered);
  const std::vector<int16_t> skipped = after_silence(true, &silent_skipped);
  EXPECT_TRUE(silent_rendered);
  EXPECT_TRUE(silent_skipped);
  int loud = 0;
  for (int16_t v : rendered) loud = std::max(loud, std::abs(int(v)));
  EXPECT_GT(loud, 1000);  // the notes after the silence sound
  ASSERT_EQ(rendered.size(), skipped.size());
  for (size_t i = 0; i < rendered.size(); ++i) ASSERT_EQ(rendered[i], skipped[i]) << "sample " << i;
}

TEST(CardSilence, SilentOnlyWhileNothingIsHeardOrWaiting) {
  fm_card_reset(true);
  std::vector<int16_t> out(4000);
  fm_card_render(out.data(), 100, kSample * 100);
  EXPECT_TRUE(fm_card_silent());  // fresh: every operator off
  key_all(kSample * 200, true);
  EXPECT_FALSE(fm_card_silent());  // writes waiting to be applied
  fm_card_render(out.data(), out.size(), kSample * 4100);
  EXPECT_FALSE(fm_card_silent());  // notes sounding
  key_all(kSample * 4200, false);
  fm_card_render(out.data(), out.size(), kSample * 8100);
  fm_card_render(out.data(), out.size(), kSample * 12100);
  EXPECT_TRUE(fm_card_silent());  // released to nothing
}

}  // namespace
