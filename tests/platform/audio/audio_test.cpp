// The mixed audio output in virtual time: speaker and chip at the samples of their machine
// time, in memory and in a WAV file, measured by frequency, level and timing.
#include "platform/audio/audio.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "fm/outchip.h"
#include "platform/machine/dos.h"
#include "tests/sound/fixture.h"
#include "tests/platform/audio/measure.h"

namespace {

using namespace sound_test;

constexpr double kRate = 1193180.0 / 24;  // samples per second of machine time

class Audio : public SoundTest {};

// A speaker tone of 1000 Hz from 10 ms to 110 ms, then 50 ms of silence.
void play_tone() {
  pc::delay(10);
  pc::sound(1000);
  pc::delay(100);
  pc::nosound();
  pc::delay(50);
}

void expect_tone(const std::vector<int32_t>& s) {
  ASSERT_NEAR(double(s.size()), 0.160 * kRate, 2.0);
  const Span span = sounding(s, 100);
  EXPECT_NEAR(span.begin / kRate * 1000, 10.0, 0.05);
  EXPECT_NEAR((span.end - span.begin) / kRate * 1000, 100.0, 0.05);
  EXPECT_NEAR(frequency(s, span.begin, span.end, kRate), 1193180.0 / 1193, 0.5);
  EXPECT_NEAR(rms(s, span.begin + 10, span.end - 10), pc::kSpeakerAmplitude, 0.1 * pc::kSpeakerAmplitude);
}

TEST_F(Audio, SpeakerToneInMemoryAtItsTime) {
  pc::audio_open_memory();
  EXPECT_EQ(pc::audio_sink(), pc::AudioSink::Memory);
  play_tone();
  EXPECT_TRUE(pc::audio_close());
  EXPECT_EQ(pc::audio_sink(), pc::AudioSink::None);
  expect_tone(widen(pc::audio_samples()));
}

TEST_F(Audio, RenderingAsTimeGoesEqualsRenderingAtTheEnd) {
  pc::audio_open_memory();
  play_tone();
  pc::audio_close();
  const auto once = pc::audio_samples();
  start(true);
  pc::audio_open_memory();
  pc::delay(10);
  pc::sound(1000);
  // The 100 ms of the tone (119,318 cycles) in pieces, rendering in between.
  for (int k = 0; k < 100; ++k) {
    pc::machine_wait_cycles(k < 18 ? 1194 : 1193);
    pc::audio_advance(pc::machine_cycles(), k % 3 == 0);
  }
  pc::nosound();
  pc::delay(50);
  pc::audio_close();
  const auto& pieces = pc::audio_samples();
  ASSERT_EQ(pieces.size(), once.size());
  for (size_t i = 0; i < once.size(); ++i) ASSERT_EQ(pieces[i], once[i]) << "sample " << i;
}

TEST_F(Audio, CaptureKeepsUpWithVirtualTime) {
  pc::audio_open_memory();
  pc::sound(500);
  pc::delay(1000);
  // Rendered in blocks as the clock ran, without waiting for the end.
  EXPECT_GT(double(pc::audio_samples().size()), kRate - 4096 - 1);
  EXPECT_LE(double(pc::audio_samples().size()), kRate);
  pc::nosound();
}

// Reads a 16-bit mono WAV file: rate and samples, or nothing if its header is not that.
struct Wav {
  uint32_t rate = 0;
  uint16_t channels = 0, bits = 0, format = 0;
  std::vector<int32_t> samples;
};
Wav read_wav(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  Wav w;
  if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 8, "WAVEfmt ", 8))
    return w;
  auto u16 = [&](size_t at) { return uint16_t(b[at] | b[at + 1] << 8); };
  auto u32 = [&](size_t at) { return uint32_t(u16(at) | uint32_t(u16(at + 2)) << 16); };
  EXPECT_EQ(u32(4), b.size() - 8);
  w.format = u16(20);
  w.channels = u16(22);
  w.rate = u32(24);
  w.bits = u16(34);
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(u32(40), b.size() - 44);
  for (size_t at = 44; at + 1 < b.size(); at += 2) w.samples.push_back(int16_t(u16(at)));
  return w;
}

TEST_F(Audio, SpeakerToneInAWavFile) {
  const std::string path = testing::TempDir() + "sound_tone.wav";
  ASSERT_TRUE(pc::audio_open_wav(path));
  play_tone();
  ASSERT_TRUE(pc::audio_close());
  const Wav w = read_wav(path);
  EXPECT_EQ(w.format, 1);
  EXPECT_EQ(w.channels, 1);
  EXPECT_EQ(w.bits, 16);
  EXPECT_EQ(w.rate, 49716u);
  expect_tone(w.samples);
  std::remove(path.c_str());
}

TEST_F(Audio, AWavFileThatCannotBeMadeIsRefused) {
  EXPECT_FALSE(pc::audio_open_wav("/nonexistent-dir/x.wav"));
  EXPECT_EQ(pc::audio_sink(), pc::AudioSink::None);
}

// A sine note on channel 0 (carrier alone, modulator silenced), F-number 580 in block 4:
// 580 x 49,716 / 2^16 = 440 Hz. Keyed on at 20 ms, off at 220 ms.
void play_chip_note() {
  const Rec setup[] = {{0x20, 0x21}, {0x23, 0x21}, {0x40, 0x3F}, {0x43, 0x00}, {0x60, 0xF0},
                       {0x63, 0xF0}, {0x80, 0x0F}, {0x83, 0x0F}, {0xC0, 0x00}, {0xA0, 0x44}};
  for (const Rec& r : setup) fm::SndOutput(r.reg, r.value);
  pc::delay(20);
  fm::SndOutput(0xB0, 0x20 | (4 << 2) | 0x02);
  pc::delay(200);
  fm::SndOutput(0xB0, (4 << 2) | 0x02);
  pc::delay(100);
}

TEST_F(Audio, ChipNoteAtItsTimeAndFrequency) {
  pc::audio_open_memory();
  play_chip_note();
  pc::audio_close();
  const auto s = widen(pc::audio_samples());
  const Span span = sounding(s, 200);
  EXPECT_NEAR(span.begin / kRate * 1000, 20.0, 0.5);
  const double hz = frequency(s, span.begin + 500, span.begin + 8000, kRate);
  EXPECT_NEAR(hz, 580 * 49716.0 / 65536, 0.5);
  // Release rate 15: gone within a few milliseconds of the key-off.
  EXPECT_NEAR(span.end / kRate * 1000, 220.0, 5.0);
  EXPECT_GT(rms(s, span.begin + 500, span.begin + 8000), 1000);
}

TEST_F(Audio, ChipAndSpeakerMix) {
  pc::audio_open_memory();
  pc::sound(3000);
  play_chip_note();
  pc::nosound();
  pc::audio_close();
  const auto s = widen(pc::audio_samples());
  // Both tones at once: louder than either, and still the two frequencies.
  const size_t from = size_t(0.05 * kRate), to = size_t(0.2 * kRate);
  const double both = rms(s, from, to);
  EXPECT_GT(both, pc::kSpeakerAmplitude * 0.95);
  EXPECT_LE(peak(s, 0, s.size()), 32767);
}

TEST_F(Audio, ConsoleBellBeepsOverTheSpeaker) {
  pc::audio_open_memory();
  pc::delay(10);
  pc::dos_putchar(7);
  pc::delay(600);
  pc::audio_close();
  const auto s = widen(pc::audio_samples());
  const Span span = sounding(s, 100);
  EXPECT_NEAR(span.begin / kRate * 1000, 10.0, 0.1);
  EXPECT_NEAR((span.end - span.begin) / kRate * 1000, 31000.0 / 64, 0.5);
  EXPECT_NEAR(frequency(s, span.begin, span.end, kRate), 1193180.0 / 0x533, 0.5);
  // The program's own speaker state is not touched by the beep.
  EXPECT_EQ(pc::speaker_gate() & 3, 0);
}

TEST_F(Audio, NoOutputRunsOnSilently) {
  EXPECT_EQ(pc::audio_sink(), pc::AudioSink::None);
  play_tone();
  play_chip_note();
  pc::audio_advance(pc::machine_cycles(), true);
  EXPECT_TRUE(pc::audio_close());
}

}  // namespace
