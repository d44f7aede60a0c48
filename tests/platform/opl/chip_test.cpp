// The YM3812 by measurement: pitch, envelopes, timers, waveforms, tremolo, rhythm noise, CSM.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "platform/opl/opl3812.h"
#include "platform/opl/opl3812_noise.h"

namespace {

using pc::Ym3812;

constexpr double kRate = 3579545.0 / 72;  // the chip's true sample rate

// Register offset of channel ch's modulator (the carrier is 3 above).
int mod_offset(int ch) { return (ch % 3) + 8 * (ch / 3); }

// Sets channel ch up as one audible carrier (the modulator silent) with the given envelope
// registers; wave select is enabled.
void carrier_only(Ym3812& chip, int ch, uint8_t r20, uint8_t r60, uint8_t r80, uint8_t tl = 0) {
  int m = mod_offset(ch);
  chip.write(0x01, 0x20);
  chip.write(0x40 + m, 0x3F);  // modulator silent
  chip.write(0x20 + m + 3, r20);
  chip.write(0x40 + m + 3, tl);
  chip.write(0x60 + m + 3, r60);
  chip.write(0x80 + m + 3, r80);
  chip.write(0xC0 + ch, 0x00);
}

void key_on(Ym3812& chip, int ch, int fnum, int block) {
  chip.write(0xA0 + ch, fnum & 0xFF);
  chip.write(0xB0 + ch, 0x20 | (block << 2) | (fnum >> 8));
}
void key_off(Ym3812& chip, int ch, int fnum, int block) {
  chip.write(0xB0 + ch, (block << 2) | (fnum >> 8));
}

std::vector<int16_t> render(Ym3812& chip, size_t n) {
  std::vector<int16_t> out(n);
  chip.generate(out.data(), n);
  return out;
}

double rms(const std::vector<int16_t>& x, size_t from, size_t n) {
  double s = 0;
  for (size_t i = from; i < from + n; i++) s += double(x[i]) * x[i];
  return std::sqrt(s / n);
}

double db(double a, double b) { return 20 * std::log10(a / b); }

// Frequency from the rising zero crossings, interpolated, over the whole buffer.
double measured_frequency(const std::vector<int16_t>& x) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = 1; i < x.size(); i++) {
    if (x[i - 1] < 0 && x[i] >= 0) {
      double t = (i - 1) + double(-x[i - 1]) / (x[i] - x[i - 1]);
      if (first < 0) first = t;
      else crossings++;
      last = t;
    }
  }
  return crossings * kRate / (last - first);
}

TEST(Ym3812Pitch, FrequencyFollowsFnumBlockAndMultiplier) {
  struct Case { int fnum, block, mult; double half_mults; };
  // f = fnum x 2^block x (M2 / 2) x rate / 2^20, M2 twice the multiplier (MULT 0 is one half,
  // 11 counts as 10, 13 as 12, 15 as 15).
  const Case cases[] = {
      {0x241, 4, 1, 2}, {0x1FF, 2, 2, 4}, {0x2AE, 5, 0, 1}, {0x100, 6, 11, 20},
      {0x3FF, 1, 13, 24}, {0x181, 3, 15, 30}, {0x200, 0, 8, 16}, {0x155, 7, 1, 2},
  };
  for (const Case& c : cases) {
    Ym3812 chip;
    carrier_only(chip, 0, static_cast<uint8_t>(0x20 | c.mult), 0xF0, 0x00);
    key_on(chip, 0, c.fnum, c.block);
    auto out = render(chip, 49716);
    double expected = c.fnum * std::ldexp(1.0, c.block) * (c.half_mults / 2) * kRate / (1 << 20);
    EXPECT_NEAR(measured_frequency(out), expected, expected * 0.002)
        << "fnum " << c.fnum << " block " << c.block << " mult " << c.mult;
  }
}

TEST(Ym3812Pitch, KeyOnRestartsThePhaseAtZero) {
  Ym3812 chip;
  carrier_only(chip, 0, 0x21, 0xF0, 0x00);
  render(chip, 1);  // the carrier's new multiplier arrives a sample after the write
  key_on(chip, 0, 0x241, 4);
  auto first = render(chip, 40);
  render(chip, 1234);
  key_off(chip, 0, 0x241, 4);
  render(chip, 3);
  key_on(chip, 0, 0x241, 4);
  auto second = render(chip, 40);
  // Same level (AR 15, no decay), same phase from key-on. The melodic channels are heard a
  // sample after they are computed, so each render starts with the sample before the key-on;
  // the next differs by the modulator: channel 0's carrier takes the modulator's output of the
  // sample before, and a silent modulator still gives -1 in its negative half (at the first
  // key-on its phase had never moved).
  EXPECT_EQ(std::vector<int16_t>(first.begin() + 2, first.end()),
            std::vector<int16_t>(second.begin() + 2, second.end()));
  EXPECT_GT(first[2], 0);   // a sine starts at 0 and rises
}

// Release: after key-off the level falls at the release rate's slope and ends in silence.
TEST(Ym3812Envelope, KeyOffReleasesAtTheRateSlope) {
  // Steps of 0.1875 dB; at rate 4R + (keycode >> 2) below 48 one step every 2^(13 - rate/4)
  // samples on average, scaled by 4 / (4 + rate % 4). F-number 0x200 at block 6 (1553 Hz, 32
  // samples a period) has keycode 13, offset 3.
  const int release_rates[] = {3, 5, 7, 9, 10};
  for (int rr : release_rates) {
    Ym3812 chip;
    carrier_only(chip, 0, 0x20, 0xF0, static_cast<uint8_t>(rr));  // EGT 1: hold until key-off
    key_on(chip, 0, 0x200, 6);
    render(chip, 2000);
    key_off(chip, 0, 0x200, 6);
    int rate = 4 * rr + 3;
    double samples_per_step = std::ldexp(1.0, 13 - rate / 4) * 4 / (4 + rate % 4);
    size_t n = static_cast<size_t>(128 * samples_per_step);  // 24 dB
    auto out = render(chip, n + 64);
    double fall = db(rms(out, 0, 64), rms(out, n, 64));
    EXPECT_NEAR(fall, 24, 1.0) << "RR " << rr;
  }
}

// At the fastest rates a clock's step is spread over its two samples: released at rate 60 (8
// units a clock) a held sine falls 4 units, 0.75 dB, every sample rather than 1.5 dB every
// other one. The sine stands at its peak (F-number 2, block 0: a quarter period takes 131,072
// samples) so each sample shows the envelope alone.
TEST(Ym3812Envelope, FastReleaseFallsEverySample) {
  Ym3812 chip;
  carrier_only(chip, 0, 0x21, 0xF0, 0x0F);  // EGT 1, SL 0, RR 15
  key_on(chip, 0, 2, 0);
  render(chip, 131072 - 1000);
  auto held = render(chip, 1000);
  int peak = *std::max_element(held.begin(), held.end());
  ASSERT_GT(peak, 4000);
  key_off(chip, 0, 2, 0);
  auto out = render(chip, 64);
  size_t first = 0;
  while (first < out.size() && out[first] >= peak - 8) first++;
  ASSERT_LT(first, 8u);
  int falls = 0;
  for (size_t i = first; i + 1 < out.size() && out[i + 1] > 100; i++, falls++)
    EXPECT_NEAR(db(out[i], out[i + 1]), 0.75, 0.1) << "sample " << i;
  EXPECT_GE(falls, 20);
}

// Channels 6-8 show each new envelope level a sample after the other channels: the same
// release on channel 3 and on channel 6 is the same output one sample apart. The sine stands at
// its peak (see above) so the output follows the level alone.
TEST(Ym3812Envelope, ChannelsSixToEightShowANewLevelASampleLater) {
  auto release = [](int ch) {
    Ym3812 chip;
    carrier_only(chip, ch, 0x21, 0xF0, 0x07);  // EGT 1, SL 0, RR 7
    key_on(chip, ch, 2, 0);
    render(chip, 131072 - 2000);
    key_off(chip, ch, 2, 0);
    return render(chip, 4000);
  };
  auto three = release(3);
  auto six = release(6);
  int changes = 0;
  for (size_t k = 1; k + 1 < three.size(); k++) {
    changes += three[k] != three[k - 1];
    ASSERT_EQ(six[k + 1], three[k]) << "sample " << k;
  }
  EXPECT_GT(changes, 20);
}

TEST(Ym3812Envelope, ReleaseEndsInSilence) {
  Ym3812 chip;
  carrier_only(chip, 0, 0x20, 0xF0, 0x0F);
  key_on(chip, 0, 0x241, 4);
  render(chip, 1000);
  key_off(chip, 0, 0x241, 4);
  auto out = render(chip, 2000);
  // A silent sine still reads -1 on its negative half (the complement of 0).
  for (size_t i = 1000; i < out.size(); i++) ASSERT_GE(out[i], -1) << i;
  for (size_t i = 1000; i < out.size(); i++) ASSERT_LE(out[i], 0) << i;
}

TEST(Ym3812Envelope, SustainLevelHoldsWithEgTypeAndDecaysWithout) {
  for (bool hold : {true, false}) {
    Ym3812 chip;
    // AR 15, DR 8, SL 4 (12 dB), RR 4.
    carrier_only(chip, 0, hold ? 0x20 : 0x00, 0xF8, 0x44);
    key_on(chip, 0, 0x200, 6);
    auto out = render(chip, 49716);
    double start = rms(out, 0, 32);
    double mid = rms(out, 20000, 2048);
    double end = rms(out, 47000, 2048);
    if (hold) {
      EXPECT_NEAR(db(start, mid), 12, 1.0);
      EXPECT_NEAR(db(mid, end), 0, 0.2);
    } else {
      EXPECT_GT(db(mid, end), 3);
    }
  }
}

// A level that holds (a decay rate of 0, or the sustain of EG type 1) starts to fall as soon as
// a register write gives it a rate.
TEST(Ym3812Envelope, HeldLevelFallsOnceARegisterGivesItARate) {
  struct Case { const char* name; uint8_t r20, r60, r80, reg, value; };
  const Case cases[] = {
      {"decay rate 0, then 8", 0x01, 0xF0, 0x55, 0x63, 0xF8},      // EG type 0, SL 5
      {"sustain held, then EG type 0", 0x21, 0xF8, 0x28, 0x23, 0x01},  // EG type 1, SL 2
  };
  for (const Case& c : cases) {
    Ym3812 chip;
    carrier_only(chip, 0, c.r20, c.r60, c.r80);
    render(chip, 1);
    key_on(chip, 0, 0x241, 4);
    auto held = render(chip, 20000);
    chip.write(c.reg, c.value);
    auto after = render(chip, 20000);
    EXPECT_NEAR(db(rms(held, 16000, 4000), rms(held, 8000, 4000)), 0, 0.1) << c.name;
    EXPECT_LT(db(rms(after, 16000, 4000), rms(held, 16000, 4000)), -6) << c.name;
  }
}

TEST(Ym3812Envelope, AttackRateZeroNeverSounds) {
  Ym3812 chip;
  carrier_only(chip, 0, 0x21, 0x0F, 0x00);
  key_on(chip, 0, 0x241, 4);
  auto out = render(chip, 20000);
  for (int16_t v : out) ASSERT_LE(std::abs(v), 1);
}

TEST(Ym3812Level, TotalLevelAndKeyScaleLevelAttenuate) {
  struct Case { uint8_t r40; int block; double expected_db; };
  // TL is 0.75 dB a step. KSL at F-number 0x200 (table entry 56): 56 x 4 - (8 - block) x 32
  // units of 0.1875 dB at 6 dB/oct, halved at 3 dB/oct (register 1), quartered at 1.5 dB/oct
  // (register 2); block 7 gives 36, 18 and 9 dB, block 1 nothing.
  const Case cases[] = {{0x10, 7, 12}, {0xC0, 7, 36}, {0x40, 7, 18}, {0x80, 7, 9}, {0xC0, 1, 0}};
  for (const Case& c : cases) {
    Ym3812 loud, quiet;
    carrier_only(loud, 0, 0x21, 0xF0, 0x00);
    carrier_only(quiet, 0, 0x21, 0xF0, 0x00, c.r40);
    key_on(loud, 0, 0x200, c.block);
    key_on(quiet, 0, 0x200, c.block);
    auto a = render(loud, 8192), b = render(quiet, 8192);
    EXPECT_NEAR(db(rms(a, 0, 8192), rms(b, 0, 8192)), c.expected_db, 0.3) << int(c.r40);
  }
}

TEST(Ym3812Waveforms, WaveSelectOnlyWhileEnabledAndKeptAfter) {
  Ym3812 chip;
  carrier_only(chip, 0, 0x21, 0xF0, 0x00);
  chip.write(0x01, 0x00);
  chip.write(0xE3, 0x01);  // ignored: wave select disabled
  key_on(chip, 0, 0x241, 4);
  auto sine = render(chip, 4096);
  auto min_of = [](const std::vector<int16_t>& x) { return *std::min_element(x.begin(), x.end()); };
  EXPECT_LT(min_of(sine), -4000);

  chip.write(0x01, 0x20);
  chip.write(0xE3, 0x01);  // half sine
  auto half = render(chip, 4096);
  EXPECT_GE(min_of(half), -1);
  EXPECT_GT(*std::max_element(half.begin(), half.end()), 4000);

  chip.write(0x01, 0x00);  // disabling keeps the waveform last set
  auto kept = render(chip, 4096);
  EXPECT_GE(min_of(kept), -1);
}

TEST(Ym3812Waveforms, ShapesOfTheFourWaves) {
  // Fraction of a period that is (nearly) silent, and whether the wave goes negative.
  struct Case { uint8_t ws; double silent_fraction; bool negative; };
  const Case cases[] = {{0, 0.0, true}, {1, 0.5, false}, {2, 0.0, false}, {3, 0.5, false}};
  for (const Case& c : cases) {
    Ym3812 chip;
    carrier_only(chip, 0, 0x21, 0xF0, 0x00);
    chip.write(0xE3, c.ws);
    key_on(chip, 0, 0x200, 1);  // 48.5 Hz: about 1025 samples a period
    auto out = render(chip, 1025 * 8);
    int silent = 0, neg = 0;
    for (int16_t v : out) {
      silent += std::abs(v) <= 2;
      neg += v < -2;
    }
    EXPECT_NEAR(double(silent) / out.size(), c.silent_fraction, 0.02) << int(c.ws);
    EXPECT_EQ(neg > 0, c.negative) << int(c.ws);
  }
}

TEST(Ym3812Connection, AdditiveMakesTheModulatorHeard) {
  for (bool additive : {false, true}) {
    Ym3812 chip;
    chip.write(0x20, 0x21);
    chip.write(0x40, 0x00);
    chip.write(0x60, 0xF0);
    chip.write(0x23, 0x21);
    chip.write(0x43, 0x3F);  // carrier almost silent
    chip.write(0x63, 0xF0);
    chip.write(0xC0, additive ? 0x01 : 0x00);
    key_on(chip, 0, 0x241, 4);
    auto out = render(chip, 4096);
    if (additive) EXPECT_GT(rms(out, 0, 4096), 2000);
    else EXPECT_LT(rms(out, 0, 4096), 40);
  }
}

TEST(Ym3812Lfo, TremoloDepthsAreAboutFiveAndOneDecibels) {
  struct Case { uint8_t bd; double depth_db; };
  // The triangle peaks at 105: >> 2 is 26 units (4.9 dB), >> 4 is 6 units (1.1 dB).
  const Case cases[] = {{0x80, 26 * 0.1875}, {0x00, 6 * 0.1875}};
  for (const Case& c : cases) {
    Ym3812 chip;
    carrier_only(chip, 0, 0xA1, 0xF0, 0x00);  // AM on
    chip.write(0xBD, c.bd);
    key_on(chip, 0, 0x200, 6);  // 1553 Hz: 64-sample windows hold whole periods nearly
    auto out = render(chip, 13440 * 2);
    double lo = 1e9, hi = 0;
    for (size_t i = 0; i + 64 <= out.size(); i += 64) {
      double r = rms(out, i, 64);
      lo = std::min(lo, r);
      hi = std::max(hi, r);
    }
    EXPECT_NEAR(db(hi, lo), c.depth_db, 0.35) << int(c.bd);
  }
}

TEST(Ym3812Lfo, VibratoDepthsAreFourteenAndSevenCents) {
  struct Case { uint8_t bd; double cents; };
  // At fnum 0x380 the deviation is (fnum >> 7) = 7 at the peak (+1 % deep), 3 shallow.
  const Case cases[] = {{0x40, 1200 * std::log2((0x380 + 7) / double(0x380))},
                        {0x00, 1200 * std::log2((0x380 + 3) / double(0x380))}};
  for (const Case& c : cases) {
    Ym3812 chip;
    carrier_only(chip, 0, 0x61, 0xF0, 0x00);  // VIB on
    chip.write(0xBD, c.bd);
    key_on(chip, 0, 0x380, 5);
    auto out = render(chip, 8192);
    // Steps of 1024 samples: step 2 is the top, step 6 the bottom of the pattern.
    std::vector<int16_t> top(out.begin() + 2048, out.begin() + 3072);
    std::vector<int16_t> bottom(out.begin() + 6144, out.begin() + 7168);
    double spread = 1200 * std::log2(measured_frequency(top) / measured_frequency(bottom));
    EXPECT_NEAR(spread, 2 * c.cents, 2.0) << int(c.bd);
  }
}

// Rhythm: the hi-hat and snare are noise, so their samples change fast; a melodic tone of
// the same channels does not.
TEST(Ym3812Rhythm, DrumsSoundOnlyInRhythmModeAndHiHatIsNoise) {
  auto roughness = [](const std::vector<int16_t>& x) {
    double d = 0, e = 0;
    for (size_t i = 1; i < x.size(); i++) {
      d += double(x[i] - x[i - 1]) * (x[i] - x[i - 1]);
      e += double(x[i]) * x[i];
    }
    return e > 0 ? d / e : 0.0;
  };
  auto setup = [](Ym3812& chip) {
    chip.write(0x51, 0x00);  // hi-hat: channel 7 modulator (offset 0x11)
    chip.write(0x71, 0xF0);
    chip.write(0x31, 0x01);
    chip.write(0x54, 0x3F);  // snare silent
    chip.write(0xA7, 0x41);
    chip.write(0xB7, 0x09);
  };
  Ym3812 off;
  setup(off);
  off.write(0xBD, 0x01);  // hi-hat bit without rhythm mode: nothing
  auto silent = render(off, 8192);
  EXPECT_LT(rms(silent, 0, 8192), 2);

  Ym3812 on;
  setup(on);
  on.write(0xBD, 0x21);
  auto hihat = render(on, 8192);
  EXPECT_GT(rms(hihat, 0, 8192), 500);
  EXPECT_GT(roughness(hihat), 0.5);  // white-ish: a 440 Hz sine gives 0.003

  // Two renders of the hi-hat keyed at different times differ: the noise runs freely.
  Ym3812 later;
  setup(later);
  render(later, 777);
  later.write(0xBD, 0x21);
  auto hihat2 = render(later, 8192);
  EXPECT_NE(hihat, hihat2);
}

// The noise register's shortcuts against single steps: a sample's 18 steps at once, and a
// jump over any number of steps, from registers along the sequence and from odd ones
// (a single bit at either end, all ones, and the all-zero register that restarts at 1).
TEST(OplNoise, SampleStepAndJumpAgreeWithSingleSteps) {
  std::vector<uint32_t> starts = {1, 0x400000, 0x7FFFFF, 0x000100, 0x2AAAAA, 0};
  uint32_t r = 1;
  for (int i = 0; i < 5000; i++) r = pc::noise_step(r);
  starts.push_back(r);
  for (uint32_t start : starts) {
    uint32_t stepped = start;
    uint32_t by_samples = start;
    for (int n = 1; n <= 300; n++) {
      for (int k = 0; k < pc::kNoiseStepsPerSample; k++) stepped = pc::noise_step(stepped);
      by_samples = pc::noise_sample_step(by_samples);
      ASSERT_EQ(by_samples, stepped) << "start " << start << " after " << n << " samples";
      ASSERT_EQ(pc::noise_jump(start, uint64_t(n) * pc::kNoiseStepsPerSample), stepped)
          << "start " << start << " after " << n << " samples";
    }
    uint32_t single = start;
    for (uint64_t n = 0; n < 100; n++, single = pc::noise_step(single))
      ASSERT_EQ(pc::noise_jump(start, n), single) << "start " << start << " after " << n << " steps";
  }
  // The sequence's period is 2^23 - 1: a jump over it comes back, and long jumps compose.
  EXPECT_EQ(pc::noise_jump(r, (1u << 23) - 1), r);
  uint64_t a = 123456789012ull, b = 987654321ull;
  EXPECT_EQ(pc::noise_jump(pc::noise_jump(r, a), b), pc::noise_jump(r, a + b));
}

// Drums keyed together add about as unrelated noises (their powers add): the snare takes the
// noise bit and the hi-hat's phase of the sample before the hi-hat's, and the cymbal both phase
// generators of the sample before, so their signs do not line up with the hi-hat's (here 0.1 and
// 0.3 dB above the powers' sum). Lined up on one sample they came out 1.1 and 1.4 dB above it,
// and the drum passages of a song up to 1.4 dB louder than on the die.
TEST(Ym3812Rhythm, DrumsKeyedTogetherAddAsUnrelatedNoises) {
  struct Case { const char* name; uint8_t drums; };
  const Case pairs[] = {{"hi-hat and snare", 0x09}, {"hi-hat and cymbal", 0x03}};
  // Channel 7 (hi-hat modulator, snare carrier) and 8 (tom, cymbal) as a song sets them, keyed by
  // register 0xBD; the power of 8192 samples after the key, without the constant part.
  auto power = [](uint8_t drums) {
    Ym3812 chip;
    const std::pair<int, int> regs[] = {
        {0x31, 0x0C}, {0x51, 0x00}, {0x71, 0xF8}, {0x91, 0xB5},   // hi-hat
        {0x34, 0x00}, {0x54, 0x00}, {0x74, 0xF7}, {0x94, 0x37},   // snare
        {0x35, 0x01}, {0x55, 0x00}, {0x75, 0xF5}, {0x95, 0x35},   // cymbal
        {0xA7, 0xC0}, {0xB7, 0x0D}, {0xA8, 0x60}, {0xB8, 0x09}, {0xBD, 0x20}};
    for (auto [r, v] : regs) chip.write(static_cast<uint8_t>(r), static_cast<uint8_t>(v));
    render(chip, 1000);
    chip.write(0xBD, 0x20 | drums);
    auto x = render(chip, 8192);
    double mean = 0;
    for (int16_t v : x) mean += v;
    mean /= x.size();
    double p = 0;
    for (int16_t v : x) p += (v - mean) * (v - mean);
    return p / x.size();
  };
  for (const Case& c : pairs) {
    double apart = 0;
    for (uint8_t bit = 1; bit < 0x20; bit <<= 1)
      if (c.drums & bit) apart += power(bit);
    double together = power(c.drums);
    EXPECT_NEAR(10 * std::log10(together / apart), 0.0, 0.5) << c.name;
  }
}

TEST(Ym3812Rhythm, BassDrumCountsTwiceAndKeysBothOperators) {
  auto bass = [](bool rhythm) {
    Ym3812 chip;
    chip.write(0x30, 0x01);  // channel 6 modulator (offset 0x10), silent
    chip.write(0x50, 0x3F);
    chip.write(0x33, 0x01);  // carrier
    chip.write(0x53, 0x00);
    chip.write(0x73, 0xF0);
    chip.write(0xA6, 0x41);
    if (rhythm) {
      chip.write(0xB6, 0x09);
      chip.write(0xBD, 0x30);
    } else {
      chip.write(0xB6, 0x29);
    }
    return render(chip, 8192);
  };
  auto drum = bass(true), tone = bass(false);
  EXPECT_NEAR(db(rms(drum, 0, 8192), rms(tone, 0, 8192)), 6.02, 0.1);
}

TEST(Ym3812Timers, PeriodsFlagsAndIrq) {
  struct Case { uint8_t reg, start, flag; int preset; int tick; };
  const Case cases[] = {
      {2, 0x01, 0x40, 0xFF, 4},  {2, 0x01, 0x40, 0x00, 4}, {2, 0x01, 0x40, 0x9C, 4},
      {3, 0x02, 0x20, 0xFF, 16}, {3, 0x02, 0x20, 0x80, 16},
  };
  for (const Case& c : cases) {
    Ym3812 chip;
    chip.write(c.reg, static_cast<uint8_t>(c.preset));
    render(chip, 5);  // the prescaler runs from reset, not from the start of the timer
    chip.write(4, c.start);
    int period = (256 - c.preset) * c.tick;
    int first = 0;
    while (!(chip.read_status() & c.flag) && first < 100000) {
      render(chip, 1);
      first++;
    }
    // The first overflow comes up to one tick early.
    EXPECT_LE(first, period) << int(c.reg) << " " << c.preset;
    EXPECT_GT(first, period - c.tick) << int(c.reg) << " " << c.preset;
    EXPECT_EQ(chip.read_status(), 0x80 | c.flag);

    // Reset the flags; the next overflow comes a whole period later.
    chip.write(4, 0x80);
    EXPECT_EQ(chip.read_status(), 0);
    int next = 0;
    while (!(chip.read_status() & c.flag) && next < 100000) {
      render(chip, 1);
      next++;
    }
    EXPECT_EQ(next, period) << int(c.reg) << " " << c.preset;
  }
}

TEST(Ym3812Timers, MaskedTimerSetsNoFlagAndStopClearsTheCount) {
  Ym3812 chip;
  chip.write(2, 0xF0);
  chip.write(4, 0x41);  // timer 1 running but masked
  render(chip, 1000);
  EXPECT_EQ(chip.read_status(), 0);

  chip.write(4, 0x01);  // unmasked, already running: next overflow within 16 ticks
  render(chip, 16 * 4);
  EXPECT_EQ(chip.read_status(), 0xC0);

  chip.write(4, 0x80);   // flag reset leaves the timer running
  render(chip, 16 * 4);
  EXPECT_EQ(chip.read_status(), 0xC0);

  chip.write(4, 0x00);  // stop, clear
  chip.write(4, 0x80);
  render(chip, 1000);
  EXPECT_EQ(chip.read_status(), 0);
}

TEST(Ym3812Csm, TimerOneOverflowKeysTheChannels) {
  auto level = [](bool csm) {
    Ym3812 chip;
    carrier_only(chip, 0, 0x21, 0xF0, 0x0F);
    chip.write(0xA0, 0x41);
    chip.write(0xB0, 0x12);  // key off
    chip.write(0x08, csm ? 0x80 : 0x00);
    chip.write(2, 0x00);
    chip.write(4, 0x01);
    auto out = render(chip, 4 * 256 * 3);
    return rms(out, 0, out.size());
  };
  EXPECT_LT(level(false), 2);
  EXPECT_GT(level(true), 50);
}

// A write that arrives partway into a sample misses, for that sample, the slots whose turn has
// passed: half a sample in, the carriers of channels 6-8 (turns from 0.37) but not channel 0's.
TEST(Ym3812Timing, WritesPartwayIntoASampleReachLateSlotsASampleLater) {
  auto first_sound = [](int ch, double offset) {
    Ym3812 chip;
    carrier_only(chip, ch, 0x21, 0xF0, 0x00);
    chip.write(0xA0 + ch, 0x41);
    render(chip, 10);
    chip.write(0xB0 + ch, 0x32, offset);
    auto out = render(chip, 10);
    size_t i = 0;
    while (i < out.size() && out[i] == 0) i++;
    return i;
  };
  EXPECT_EQ(first_sound(0, 0.0), first_sound(6, 0.0));
  EXPECT_EQ(first_sound(0, 0.5), first_sound(0, 0.0));
  EXPECT_EQ(first_sound(6, 0.5), first_sound(6, 0.0) + 1);
  EXPECT_EQ(first_sound(6, 0.3), first_sound(6, 0.0));
  // Channels 0-2 take F-number, block and key at the end of the sample: a key-on late in the
  // sample still sounds in it.
  EXPECT_EQ(first_sound(0, 0.9), first_sound(0, 0.0));
  EXPECT_EQ(first_sound(2, 0.95), first_sound(2, 0.0));
  EXPECT_EQ(first_sound(0, 1.0), first_sound(0, 0.0) + 1);
}

// A multiplier write reaches a carrier's phase generator one sample after its turn, a
// modulator's at its turn: the first sample after the write keeps the carrier's old pitch but
// not the modulator's. (Channel 3: channel 0-2 modulators are heard a sample late.)
TEST(Ym3812Timing, CarrierMultiplierArrivesASampleLaterThanTheModulators) {
  struct Case { const char* name; bool carrier; };
  for (Case c : {Case{"carrier", true}, Case{"modulator", false}}) {
    auto play = [&c](bool change) {
      Ym3812 chip;
      chip.write(0x01, 0x20);
      int heard = c.carrier ? 0x0B : 0x08;
      chip.write(0x40 + (0x13 - heard), 0x3F);  // the other operator silent
      chip.write(0x20 + heard, 0x21);
      chip.write(0x40 + heard, 0x00);
      chip.write(0x60 + heard, 0xF0);
      chip.write(0xC3, 0x01);  // additive: the modulator is heard directly
      render(chip, 1);
      key_on(chip, 3, 0x241, 4);
      render(chip, 100);
      if (change) chip.write(0x20 + heard, 0x22, 0.0);
      return render(chip, 3);
    };
    // The melodic channels are heard a sample after they are computed: sample 0 of the render
    // is the one before the write.
    auto same = play(false);
    auto changed = play(true);
    EXPECT_EQ(changed[0], same[0]) << c.name;
    if (c.carrier) EXPECT_EQ(changed[1], same[1]) << c.name;
    else EXPECT_NE(changed[1], same[1]) << c.name;
    EXPECT_NE(changed[2], same[2]) << c.name;
  }
}

TEST(Ym3812Output, ResetIsSilentAndDeterministic) {
  Ym3812 a, b;
  auto x = render(a, 1000);
  for (int16_t v : x) ASSERT_EQ(v, 0);
  render(b, 1000);  // the envelope and LFO counters run from reset: keep both in step
  carrier_only(a, 3, 0x21, 0xF4, 0x24);
  carrier_only(b, 3, 0x21, 0xF4, 0x24);
  key_on(a, 3, 0x2AE, 4);
  key_on(b, 3, 0x2AE, 4);
  EXPECT_EQ(render(a, 5000), render(b, 5000));
  a.reset();
  x = render(a, 1000);
  for (int16_t v : x) ASSERT_EQ(v, 0);
}

// Once every operator's envelope is fully off the output is exactly 0, while the phase
// generators keep turning (a silent operator in its negative half adds nothing, not -1), in
// melodic and in rhythm mode.
TEST(Ym3812Output, FullySilentOperatorsGiveExactZero) {
  struct Case { const char* name; bool rhythm; };
  const Case cases[] = {{"nine melodic channels", false}, {"six channels and five drums", true}};
  for (const Case& c : cases) {
    Ym3812 chip;
    chip.write(0x01, 0x20);
    for (int ch = 0; ch < 9; ch++) {
      int m = mod_offset(ch);
      for (int slot = 0; slot < 2; slot++) {
        int op = m + 3 * slot;
        chip.write(0x20 + op, 0x01 + ch % 4);
        chip.write(0x40 + op, slot ? 0x00 : 0x18);
        chip.write(0x60 + op, 0xF4);
        chip.write(0x80 + op, 0x2F);  // release rate 15: silent within a few milliseconds
        chip.write(0xE0 + op, (ch + slot) % 4);
      }
      chip.write(0xC0 + ch, (ch % 2) | 0x06);
      key_on(chip, ch, 0x150 + 37 * ch, 4);
    }
    if (c.rhythm) {
      chip.write(0xBD, 0x20);
      chip.write(0xBD, 0x3F);  // all five drums
    }
    auto playing = render(chip, 4000);
    EXPECT_GT(rms(playing, 0, playing.size()), 1000) << c.name;
    for (int ch = 0; ch < 9; ch++) key_off(chip, ch, 0x150 + 37 * ch, 4);
    if (c.rhythm) chip.write(0xBD, 0x20);
    render(chip, 2000);
    auto after = render(chip, 20000);
    size_t nonzero = 0;
    for (int16_t v : after) nonzero += v != 0;
    EXPECT_EQ(nonzero, 0u) << c.name;
  }
}

// A modulator whose envelope is fully off is not heard, yet in FM its negative half still
// moves the carrier's phase back by one step: the carrier differs from the same carrier with
// the connection set to additive (no modulation, the silent modulator adds nothing), and by
// no more than one phase step's worth of a full-level sine.
TEST(Ym3812Connection, SilentModulatorStillNudgesTheCarrier) {
  auto play = [](uint8_t c0) {
    Ym3812 chip;
    carrier_only(chip, 3, 0x21, 0xF0, 0x00);
    chip.write(0x20 + mod_offset(3), 0x02);  // modulator at twice the pitch, AR 0: never sounds
    chip.write(0xC0 + 3, c0);
    key_on(chip, 3, 0x241, 4);
    return render(chip, 2000);
  };
  auto fm = play(0x00);
  auto additive = play(0x01);
  int differ = 0, largest = 0;
  for (size_t i = 0; i < fm.size(); i++) {
    int d = std::abs(fm[i] - additive[i]);
    differ += d != 0;
    largest = std::max(largest, d);
  }
  EXPECT_GT(differ, 500);
  EXPECT_LE(largest, 4084 * 2 * M_PI / 1024 + 8);
}

}  // namespace

namespace {

// A register stream built here: divisor, then (register, value) records, 255 = wait.
std::vector<uint8_t> stream(uint16_t divisor, std::initializer_list<std::pair<int, int>> records) {
  std::vector<uint8_t> s = {static_cast<uint8_t>(divisor & 0xFF), static_cast<uint8_t>(divisor >> 8)};
  for (auto [reg, value] : records) {
    s.push_back(static_cast<uint8_t>(reg));
    s.push_back(static_cast<uint8_t>(value & 0xFF));
    s.push_back(static_cast<uint8_t>(value >> 8));
  }
  return s;
}

TEST(OplStream, LengthFollowsTheWaitsAndTheDivisor) {
  struct Case { uint16_t divisor; int ticks1, ticks2; size_t expected; };
  const Case cases[] = {
      {1193, 100, 250, 350ull * 1193 * 49716 / 1193180},
      {0, 3, 4, 7ull * 65536 * 49716 / 1193180},  // 0 means 65,536
      {2131, 0, 1, 1ull * 2131 * 49716 / 1193180},
  };
  for (const Case& c : cases) {
    auto s = stream(c.divisor, {{0x20, 0x01}, {255, c.ticks1}, {0x23, 0x01}, {255, c.ticks2}});
    std::vector<int16_t> out;
    ASSERT_TRUE(pc::opl_render_stream(s.data(), s.size(), 30.2, &out));
    EXPECT_EQ(out.size(), c.expected) << c.divisor;
  }
  std::vector<int16_t> out;
  uint8_t one_byte = 7;
  EXPECT_FALSE(pc::opl_render_stream(&one_byte, 1, 30.2, &out));
  auto cut = stream(1193, {{255, 10}});
  cut.push_back(0xB0);  // a cut final record is ignored
  ASSERT_TRUE(pc::opl_render_stream(cut.data(), cut.size(), 30.2, &out));
  EXPECT_EQ(out.size(), 10ull * 1193 * 49716 / 1193180);
}

// Key-off and key-on written one after the other in a stream both reach the chip: the note
// restarts its attack (it had decayed to its sustain level, 21 dB down). With no time between
// writes the chip sees no key edge and the note stays down.
TEST(OplStream, KeyOffThenKeyOnRetriggersWithBusTime) {
  auto level_after_retrigger = [](double write_us) {
    auto s = stream(1193, {{0x20, 0x21}, {0x40, 0x3F}, {0x23, 0x21}, {0x43, 0x00}, {0x63, 0xF6},
                           {0x83, 0x70}, {0xA0, 0x41}, {0xB0, 0x32}, {255, 300},
                           {0xB0, 0x12}, {0xB0, 0x32}, {255, 20}});
    std::vector<int16_t> out;
    pc::opl_render_stream(s.data(), s.size(), write_us, &out);
    size_t at = 300ull * 1193 * 49716 / 1193180;
    return db(rms(out, at + 200, 256), rms(out, at - 2048, 1024));
  };
  EXPECT_NEAR(level_after_retrigger(30.2), 21, 1.5);
  EXPECT_NEAR(level_after_retrigger(0.0), 0, 0.5);
}

}  // namespace

namespace silence {

// A chip in a random state: every operator and channel register, rhythm mode, depths, note
// select, timers; F-numbers include 0 and increments of exactly half a turn a sample (whose
// silent feedback outputs cycle). Release rates are fast enough for the notes to die out.
void random_state(Ym3812& chip, std::mt19937& rng) {
  auto r8 = [&rng] { return static_cast<uint8_t>(rng() & 0xFF); };
  chip.write(0x01, 0x20);
  chip.write(0x08, r8() & 0x40);
  for (int off = 0; off < 0x16; off++) {
    chip.write(0x20 + off, r8());
    chip.write(0x40 + off, r8() & 0xBF);
    chip.write(0x60 + off, r8());
    chip.write(0x80 + off, (r8() & 0xF0) | (8 + (rng() & 7)));
    chip.write(0xE0 + off, r8() & 3);
  }
  for (int ch = 0; ch < 9; ch++) {
    int fnum = static_cast<int>(rng() & 0x3FF), block = static_cast<int>(rng() & 7);
    switch (rng() % 6) {
      case 0: fnum = 0; break;
      case 1:  // MULT 8 at block 7: an increment of half a turn
        fnum = 512, block = 7;
        chip.write(0x20 + mod_offset(ch), (r8() & 0xB0) | 0x08);
        break;
      default: break;
    }
    chip.write(0xC0 + ch, r8() & 0x0F);
    chip.write(0xA0 + ch, fnum & 0xFF);
    chip.write(0xB0 + ch, 0x20 | (block << 2) | (fnum >> 8));
  }
  chip.write(0xBD, (r8() & 0xE0) | 0x1F);
  chip.write(0x02, r8());
  chip.write(0x03, r8());
  chip.write(0x04, r8() & 0x63);
}

// Keys everything off (rhythm mode as it was).
void all_keys_off(Ym3812& chip) {
  for (int ch = 0; ch < 9; ch++) chip.write(0xB0 + ch, chip.reg(0xB0 + ch) & 0x1F);
  chip.write(0xBD, chip.reg(0xBD) & 0xE0);
}

// What follows a silence: notes and drums that show the phases, the feedback memory, the LFOs,
// the envelope counter and the noise the silence left behind, then the timer status.
std::vector<int16_t> play_after(Ym3812& chip, std::mt19937 rng) {
  std::vector<int16_t> out;
  auto more = [&](size_t n) {
    auto part = render(chip, n);
    out.insert(out.end(), part.begin(), part.end());
  };
  for (int step = 0; step < 6; step++) {
    switch (rng() % 4) {
      case 0: {  // a melodic note
        int ch = static_cast<int>(rng() % 9);
        chip.write(0xB0 + ch, chip.reg(0xB0 + ch) | 0x20);
        break;
      }
      case 1:  // one drum alone: the others' phase generators show through it
        chip.write(0xBD, (chip.reg(0xBD) & 0xE0) | 0x20 | (1 << (rng() % 5)));
        break;
      case 2:
        chip.write(0xBD, chip.reg(0xBD) ^ 0x20);  // rhythm mode on or off
        break;
      default:
        all_keys_off(chip);
        break;
    }
    more(200 + rng() % 3000);
  }
  // The timers: the flags cleared, the samples until the status changes.
  out.push_back(chip.read_status());
  chip.write(0x04, 0x80);
  uint8_t status = chip.read_status();
  int until = 0;
  while (until < 5000 && chip.read_status() == status) {
    render(chip, 1);
    until++;
  }
  out.push_back(static_cast<int16_t>(until));
  return out;
}

}  // namespace silence

// Skipping N samples of silence and rendering on gives exactly the samples of a straight
// render, over random register states and random N; a chip that is not silent renders the
// skip.
TEST(Ym3812Silence, SkippingSilenceMatchesAStraightRender) {
  using namespace silence;
  const uint64_t lengths[] = {1, 2047, 2048, 2049, 2050, 8191, 8192, 65536 + 77};
  for (uint32_t seed = 1; seed <= 48; seed++) {
    std::mt19937 rng(seed);
    Ym3812 chip;
    random_state(chip, rng);
    render(chip, 500 + rng() % 4000);
    // Sounding: no shortcut, the same as rendering.
    {
      Ym3812 skipped = chip, straight = chip;
      EXPECT_FALSE(chip.is_silent());
      uint64_t n = 3000 + rng() % 3000;
      skipped.advance_silent(n);
      straight.generate(nullptr, n);
      ASSERT_EQ(render(skipped, 3000), render(straight, 3000)) << "seed " << seed << " while sounding";
    }
    all_keys_off(chip);
    uint64_t waited = 0;
    while (!chip.is_silent() && waited < 4000000) waited += render(chip, 1000).size();
    ASSERT_TRUE(chip.is_silent()) << "seed " << seed;
    render(chip, rng() % 5000);  // anywhere in the silence
    ASSERT_TRUE(chip.is_silent()) << "seed " << seed;

    uint64_t n = seed <= 8 ? lengths[seed - 1] : (seed % 5 == 0 ? 5000000 + rng() % 1000000 : rng() % 400000);
    Ym3812 skipped = chip, straight = chip;
    std::vector<int16_t> gap(n);
    straight.generate(gap.data(), gap.size());
    ASSERT_EQ(std::count(gap.begin(), gap.end(), 0), static_cast<long>(n)) << "seed " << seed << ": not silent";
    skipped.advance_silent(n);
    EXPECT_EQ(skipped.sample_count(), straight.sample_count());
    EXPECT_EQ(skipped.read_status(), straight.read_status()) << "seed " << seed;
    std::mt19937 after(seed * 7919);
    ASSERT_EQ(play_after(skipped, after), play_after(straight, after)) << "seed " << seed << " after " << n;
  }
}

// A silent feedback operator puts out 0 or -1 by the sign of its wave, and a -1 moves its phase
// back by one, across the sign change when it sits there: its last two outputs then depend on
// the ones before. A note keyed on later starts from that memory. The modulator's phase here is
// put on the sign change at 0x200 (one sample of half a turn) and then keeps moving by half a
// turn, rests there (F-number 0), or creeps over it (8 a sample, 64 samples on it); every skip
// length around where the memory matters gives the straight render's note.
TEST(Ym3812Silence, FeedbackMemoryOnTheSignChangeSurvivesTheSkip) {
  struct Case {
    const char* name;
    uint8_t a0, b0;      // F-number and block after the first sample
    uint64_t first, n;   // skip lengths first .. first + n - 1
  };
  // The creeping phase comes back to 0x200 after 65,536 samples (3,001 of them before the skip).
  for (Case c : {Case{"moving", 0x00, 0x1E, 3000, 48}, Case{"resting", 0x00, 0x00, 3000, 48},
                 Case{"creeping", 0x02, 0x00, 65536 - 3001 - 8, 80}}) {
    Ym3812 chip;
    chip.write(0x01, 0x20);
    chip.write(0x20, 0x08);  // modulator MULT 8
    chip.write(0x40, 0x00);
    chip.write(0x60, 0xFF);
    chip.write(0x80, 0x0F);
    chip.write(0x23, 0x01);
    chip.write(0x43, 0x00);
    chip.write(0x63, 0xFF);
    chip.write(0x83, 0x0F);
    chip.write(0xC0, 0x0E);  // feedback 7, FM
    chip.write(0xA0, 0x00);
    chip.write(0xB0, 0x20 | (7 << 2) | 2);  // F-number 512, block 7: half a turn a sample
    render(chip, 1);
    chip.write(0xA0, c.a0);
    chip.write(0xB0, c.b0);  // and key off: silent within a few hundred samples
    render(chip, 3000);
    ASSERT_TRUE(chip.is_silent()) << c.name;
    for (uint64_t n = c.first; n < c.first + c.n; n++) {
      Ym3812 skipped = chip, straight = chip;
      skipped.advance_silent(n);
      straight.generate(nullptr, n);
      for (Ym3812* k : {&skipped, &straight}) k->write(0xB0, k->reg(0xB0) | 0x20);
      ASSERT_EQ(render(skipped, 64), render(straight, 64)) << c.name << ", skip " << n;
    }
  }
}

// A silent tom-tom is left out of the samples, but its last two outputs (0 or -1 by the sign of
// its wave) are channel 8's feedback memory once rhythm mode ends: with its phase moving by half
// a turn a sample, always on a sign change, a note keyed on channel 8 then starts from them.
// Every wait before the switch gives the plain loop's note.
TEST(Ym3812Rhythm, SilentTomTomLeavesChannelEightItsFeedbackMemory) {
  constexpr int kTom = 0x12, kCarrier = 0x15;  // channel 8's operators
  for (int wait : {600, 601, 602, 603, 640, 641}) {
    auto play = [wait](bool shortcuts) {
      Ym3812::allow_shortcuts(shortcuts);
      Ym3812 chip;
      chip.write(0x01, 0x20);
      for (int op : {kTom, kCarrier}) {
        chip.write(0x20 + op, op == kTom ? 0x08 : 0x01);  // the tom-tom at MULT 8
        chip.write(0x40 + op, 0x00);
        chip.write(0x60 + op, 0xFF);
        chip.write(0x80 + op, 0x0F);
      }
      chip.write(0xC8, 0x0E);          // feedback 7, FM
      chip.write(0xA8, 0x00);
      chip.write(0xB8, (7 << 2) | 2);  // F-number 512, block 7: half a turn a sample
      chip.write(0xBD, 0x24);          // rhythm mode, the tom-tom keyed
      render(chip, 100);
      chip.write(0xBD, 0x20);          // released: silent within a few samples
      render(chip, wait);
      chip.write(0xBD, 0x00);
      chip.write(0xB8, chip.reg(0xB8) | 0x20);
      return render(chip, 64);
    };
    std::vector<int16_t> plain = play(false);
    std::vector<int16_t> fast = play(true);
    Ym3812::allow_shortcuts(true);
    ASSERT_NE(std::count(plain.begin(), plain.end(), 0), 64) << "wait " << wait;
    ASSERT_EQ(fast, plain) << "wait " << wait;
  }
}

// The sample loop with its shortcuts (the vector loop where the processor has one, silent
// channels and drums left out of the samples) and the plain loop computing every operator make
// the same samples: over random register states outside and inside rhythm mode, with channels
// and drums keyed off from the start (so that they fall silent at different times) and random
// notes, drums and rhythm switches after, then every key off and the silence after it.
TEST(Ym3812Output, ShortcutsAndThePlainLoopMakeTheSameSamples) {
  struct Case {
    const char* name;
    bool rhythm;
    uint16_t channels_off;  // channels keyed off at the start (bit n: channel n)
    uint8_t drums;          // drum keys of register 0xBD
    bool loud = false;      // every operator at full level, held, channels additive: sums over
                            // the DAC's whole range, past its clipping
  };
  const Case cases[] = {
      {"melodic, every channel", false, 0x000, 0x00},
      {"melodic, six channels off", false, 0x1F8, 0x00},
      {"rhythm, every drum", true, 0x000, 0x1F},
      {"rhythm, bass drum and tom-tom off", true, 0x140, 0x0B},
      {"rhythm, melody off, drums on", true, 0x03F, 0x1F},
      {"rhythm, the bass drum alone", true, 0x1BF, 0x10},
      {"rhythm, the tom-tom alone", true, 0x0FF, 0x04},
      {"melodic, loud", false, 0x000, 0x00, true},
      {"rhythm, loud", true, 0x000, 0x1F, true},
  };
  for (const Case& c : cases) {
    for (uint32_t seed = 1; seed <= 8; seed++) {
      auto play = [&c, seed](bool shortcuts) {
        Ym3812::allow_shortcuts(shortcuts);
        std::mt19937 rng(seed);
        Ym3812 chip;
        silence::random_state(chip, rng);
        if (c.loud) {
          for (int off = 0; off < 0x16; off++) {
            chip.write(0x20 + off, chip.reg(0x20 + off) | 0x20);
            chip.write(0x40 + off, 0x00);
            chip.write(0x60 + off, 0xF0);
          }
          for (int ch = 0; ch < 9; ch++) chip.write(0xC0 + ch, 0x01);
        }
        chip.write(0xBD, (chip.reg(0xBD) & 0xC0) | (c.rhythm ? 0x20 | c.drums : 0));
        for (int ch = 0; ch < 9; ch++)
          if (c.channels_off >> ch & 1) chip.write(0xB0 + ch, chip.reg(0xB0 + ch) & 0x1F);
        std::vector<int16_t> out = render(chip, 3000 + rng() % 3000);
        std::vector<int16_t> after = silence::play_after(chip, rng);
        out.insert(out.end(), after.begin(), after.end());
        silence::all_keys_off(chip);
        std::vector<int16_t> tail = render(chip, 20000);
        out.insert(out.end(), tail.begin(), tail.end());
        return out;
      };
      std::vector<int16_t> plain = play(false);
      std::vector<int16_t> fast = play(true);
      Ym3812::allow_shortcuts(true);
      ASSERT_EQ(fast, plain) << c.name << ", seed " << seed;
    }
  }
}
