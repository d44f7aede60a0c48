// The speaker's square wave as rendered: frequency, level, timing to the cycle, gate rules.
#include <gtest/gtest.h>

#include "platform/audio/speaker.h"
#include "tests/platform/audio/measure.h"

namespace {

using namespace sound_test;

constexpr double kRate = 1193180.0 / 24;  // output samples per second of machine time
constexpr uint32_t kSpan = 24;            // PIT cycles per sample
constexpr int kAmp = 8000;

// Renders samples [0, n) of the speaker as programmed so far.
std::vector<int32_t> render(size_t n) {
  std::vector<int32_t> acc(n, 0);
  pc::speaker_render(acc.data(), n, 0, kSpan, kAmp);
  return acc;
}

class SpeakerRender : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::speaker_reset();
    pc::speaker_listen(true);
  }
  void TearDown() override { pc::speaker_reset(); }
};

TEST_F(SpeakerRender, ToneFrequencyAndLevelFollowTheDivisor) {
  struct Case {
    double hz;
  };
  for (double hz : {110.0, 440.0, 1000.0, 3000.0, 8000.0}) {
    pc::speaker_reset();
    pc::speaker_listen(true);
    const uint32_t divisor = uint32_t(1193181 / hz);
    pc::speaker_set_divisor(divisor, 0);
    pc::speaker_set_gate(3, 0);
    const auto s = render(size_t(kRate));  // one second
    const double expect = 1193180.0 / divisor;
    EXPECT_NEAR(frequency(s, 100, s.size(), kRate), expect, expect * 0.002) << hz;
    // A square wave's RMS equals its amplitude, its fundamental's alone is 0.9 of it; the
    // output filter takes some of the higher harmonics.
    EXPECT_GT(rms(s, 100, s.size()), kAmp * (hz > 5000 ? 0.7 : 0.88)) << hz;
    EXPECT_LE(peak(s, 0, s.size()), kAmp) << hz;
  }
}

TEST_F(SpeakerRender, ChangesTakeEffectAtTheirCycle) {
  // 1000 Hz switched on at 10 ms and off 1 ms later.
  const uint64_t on = 11932, off = on + 1193;
  pc::speaker_set_divisor(1193, on);
  pc::speaker_set_gate(3, on);
  pc::speaker_set_gate(0, off);
  const auto s = render(2000);
  const Span span = sounding(s, 0);
  EXPECT_NEAR(double(span.begin), on / 24.0, 1.0);
  EXPECT_NEAR(double(span.end - span.begin), 1193 / 24.0, 2.0);  // 1 ms long
}

TEST_F(SpeakerRender, RendersInPiecesAsInOne) {
  pc::speaker_set_divisor(2711, 100);
  pc::speaker_set_gate(3, 500);
  pc::speaker_set_divisor(1500, 30000);
  pc::speaker_set_gate(0, 60000);
  const auto whole = render(4000);
  pc::speaker_reset();
  pc::speaker_listen(true);
  pc::speaker_set_divisor(2711, 100);
  pc::speaker_set_gate(3, 500);
  pc::speaker_set_divisor(1500, 30000);
  pc::speaker_set_gate(0, 60000);
  std::vector<int32_t> pieces(4000, 0);
  size_t at = 0;
  for (size_t n : {1, 7, 300, 992, 1700, 1000}) {
    pc::speaker_render(pieces.data() + at, n, at * kSpan, kSpan, kAmp);
    at += n;
  }
  EXPECT_EQ(pieces, whole);
}

TEST_F(SpeakerRender, SoundsOnlyWithBothGateBits) {
  struct Case {
    uint8_t port61;
    bool sounds;
  };
  for (Case c : {Case{0, false}, Case{1, false}, Case{2, false}, Case{3, true}, Case{0xFF, true}}) {
    pc::speaker_reset();
    pc::speaker_listen(true);
    pc::speaker_set_divisor(1193, 0);
    pc::speaker_set_gate(c.port61, 0);
    const auto s = render(2000);
    EXPECT_EQ(rms(s, 10, s.size()) > kAmp / 2, c.sounds) << int(c.port61);
    EXPECT_EQ(pc::speaker_sounding(), c.sounds);
    EXPECT_EQ(pc::speaker_gate(), c.port61);
  }
}

TEST_F(SpeakerRender, ToneAboveTheOutputRateIsNearlySilent) {
  // Divisor 18 (66 kHz), the unsigned remains of a negative frequency, inaudible on a PC.
  pc::speaker_set_divisor(18, 0);
  pc::speaker_set_gate(3, 0);
  const auto s = render(5000);
  EXPECT_EQ(peak(s, 2, s.size()), 0);
  // A high tone well inside the band (12 kHz) still sounds.
  pc::speaker_set_divisor(99, 5000 * 24);
  const auto t = render(10000);
  EXPECT_GT(rms(t, 6000, t.size()), kAmp * 0.3);
}

TEST_F(SpeakerRender, NothingQueuedWhileNobodyListens) {
  pc::speaker_listen(false);
  pc::speaker_set_divisor(1193, 0);
  pc::speaker_set_gate(3, 0);
  pc::speaker_set_gate(0, 5000);
  pc::speaker_listen(true);
  // The speaker was switched off before listening began: the render hears the state now.
  EXPECT_EQ(peak(render(1000), 0, 1000), 0);
}

TEST_F(SpeakerRender, TraceKeepsEveryProgrammingAsItsResult) {
  pc::speaker_trace_enable(true);
  pc::speaker_set_divisor(2711, 10);  // 440 Hz, not yet gated
  pc::speaker_set_gate(3, 20);
  pc::speaker_set_divisor(0, 30);  // 0 loads 65,536
  pc::speaker_set_gate(0, 40);
  const auto t = pc::speaker_trace();
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0].cycles, 10u);
  EXPECT_FALSE(t[0].on);
  EXPECT_EQ(t[1].divisor, 2711u);
  EXPECT_TRUE(t[1].on);
  EXPECT_NEAR(t[1].hz(), 440.1, 0.1);
  EXPECT_EQ(t[2].divisor, 65536u);
  EXPECT_FALSE(t[3].on);
  EXPECT_EQ(t[3].hz(), 0.0);
}

}  // namespace
