// voqtool wav end to end: a VOQ file made here with a speaker tone, a register-stream song and
// an effect, and what the WAV file it writes holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/machine/dos.h"
#include "tests/converter/fixtures.h"
#include "tests/platform/audio/measure.h"

namespace {

using namespace sound_test;

constexpr double kRate = 1193180.0 / 24;

// A folder of this run's own for the files the tests write (other runs on the machine share the
// temporary folder), removed when the program ends.
std::string dir() {
  static const fixtures::Scratch scratch;
  return scratch.dir + "/";
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<int32_t> read_samples(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<int32_t> s;
  for (size_t at = 44; at + 1 < b.size(); at += 2) s.push_back(int16_t(b[at] | b[at + 1] << 8));
  return s;
}

int run(const std::string& args) {
  return std::system((std::string(VOQTOOL) + " wav " + args + " >/dev/null 2>&1").c_str());
}

// A song at 1,000 ticks a second: a 440 Hz sine on channel 0 keyed on for 500 ticks, then
// released, ending with two delays and a cut record as the converter writes them.
std::string song() {
  const std::vector<std::pair<uint8_t, uint16_t>> recs = {
      {0x20, 0x21}, {0x23, 0x21}, {0x40, 0x3F}, {0x43, 0x00}, {0x60, 0xF0}, {0x63, 0xF0},
      {0x80, 0x0F}, {0x83, 0x0F}, {0xC0, 0x00}, {0xA0, 0x7744},  // the high byte is ignored
      {0xB0, 0x32}, {255, 500},   {0xB0, 0x12}, {255, 1},     {255, 1}};
  std::string s = {char(1193 & 0xFF), char(1193 >> 8)};
  for (auto [reg, value] : recs) {
    s += char(reg);
    s += char(value & 0xFF);
    s += char(value >> 8);
  }
  return s + char(255);
}

TEST(WavTool, CapturesSpeakerAndSongAtTheirTimesAndEndsAfterThem) {
  const std::string s = song();
  const std::string voq = "Hello\r\nI#n>0,1000,200,1:\r\nI#N>1,0," + std::to_string(s.size()) +
                          "," + s + "\r\nText after the song\r\n";
  write_file(dir() + "song.voq", voq);
  ASSERT_EQ(run(dir() + "song.voq"), 0);  // writes song.wav beside it
  const auto w = read_samples(dir() + "song.wav");
  // 200 ms of 1000 Hz, then the note: 440 Hz for 500 ticks of 1193 cycles.
  const size_t tone_end = size_t(0.2 * kRate);
  EXPECT_NEAR(frequency(w, 100, tone_end - 100, kRate), 1193180.0 / 1193, 0.5);
  const size_t note_from = tone_end + 2000, note_to = tone_end + size_t(0.45 * kRate);
  EXPECT_NEAR(frequency(w, note_from, note_to, kRate), 580 * 49716.0 / 65536, 0.5);
  const Span note = sounding(std::vector<int32_t>(w.begin() + tone_end + 10, w.end()), 200);
  EXPECT_NEAR(note.end / kRate * 1000, 500 * 1193 * 1000.0 / 1193180, 6.0);
  // It ends once the sound is over: a little silence after the release, not much more.
  const double total = w.size() / kRate;
  EXPECT_GT(total, 0.2 + 0.5 + 0.1);
  EXPECT_LT(total, 0.2 + 0.5 + 0.5);
}

TEST(WavTool, NamedOutputAndUnreadableInput) {
  write_file(dir() + "beep.voq", "I#b>15:");
  ASSERT_EQ(run(dir() + "beep.voq -o " + dir() + "named.wav"), 0);
  const auto w = read_samples(dir() + "named.wav");
  const Span span = sounding(w, 100);
  EXPECT_NEAR((span.end - span.begin) / kRate * 1000, 175.0, 1.0);  // effect 15
  EXPECT_EQ(run(dir() + "no-such-file.voq") >> 8, 1);
}

// Effect 7 changes the tone 32,700 times with no wait: it lasts as long as the port accesses of
// the tone service take on the bus (five of 0.98 us a tone). Each tone is replaced before its
// first half-wave ends, so the speaker is held out from the first tone to the silence.
TEST(WavTool, Effect7LastsAsLongAsItsPortAccessesTake) {
  write_file(dir() + "burst.voq", "I#b>7:");
  ASSERT_EQ(run(dir() + "burst.voq"), 0);
  const auto w = read_samples(dir() + "burst.wav");
  // The tones the generator gives from its start; those of 18 Hz or less make no access.
  pc::srand(1);
  int tones = 0;
  for (int k = 0; k < 32700; ++k) tones += unsigned(pc::rand() % 1280) * 16 > 18;
  // From the first tone's gate write to the gate write of the silence after the last tone.
  const double expect_ms = (5.0 * (tones - 1) + 2) * 14 / 12 * 1000 / 1193180.0;
  const Span span = sounding(w, 100);
  EXPECT_NEAR((span.end - span.begin) / kRate * 1000, expect_ms, 0.05);
  EXPECT_NEAR(expect_ms, 160, 0.5);
  EXPECT_GT(rms(w, span.begin, span.end), 7000);
}

TEST(WavTool, AReplayThatWouldRunForEverStopsAtTheLimit) {
  // 9,999 passes of a 10 ms tone, far beyond a limit of 2 s.
  write_file(dir() + "long.voq", "I#&>0,9999,1,0,n,4,0,440,10,1:");
  ASSERT_EQ(run(dir() + "long.voq --max-seconds 2"), 0);
  const auto w = read_samples(dir() + "long.wav");
  EXPECT_NEAR(w.size() / kRate, 2.0, 0.05);
  // Each pass restarts the tone; within a pass it is 440 Hz. The loop still runs at the end.
  const size_t pass = size_t(0.01 * kRate);
  EXPECT_NEAR(frequency(w, 20, pass - 20, kRate), 1193180.0 / (1193181 / 440), 5.0);
  EXPECT_GT(rms(w, w.size() - 20 * pass, w.size() - 10 * pass), 1000);
}

// The replay loads what the editor's command buffer holds (32,929 bytes): a longer file plays
// as far as that, and the tool says so, since the editor's own message goes to its screen.
TEST(WavTool, AFileLongerThanTheEditorLoadsIsPlayedAsFarAsItLoadsWithAWarning) {
  struct Case {
    size_t fill;  // spaces between the two effects
    bool warned;  // and effect 3, past the spaces, is not played
  };
  const std::string first = "I#b>15:", second = "I#b>3:";
  const Case cases[] = {
      {32928 - first.size() - second.size(), false},
      {33000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fill);
    const std::string path = dir() + "big.voq";
    write_file(path, first + std::string(c.fill, ' ') + second);
    const std::string err = dir() + "big.err";
    const std::string command = std::string(VOQTOOL) + " wav " + path + " -o " + dir() + "big.wav >/dev/null 2>" + err;
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream e(err);
    const std::string said((std::istreambuf_iterator<char>(e)), std::istreambuf_iterator<char>());
    const std::string size = std::to_string(first.size() + c.fill + second.size());
    EXPECT_EQ(said.find(path + " is " + size + " bytes; the editor loads only the first 32929") != std::string::npos,
              c.warned) << said;
    const auto w = read_samples(dir() + "big.wav");
    const Span span = sounding(w, 100);
    const double ms = (span.end - span.begin) / kRate * 1000;
    // Effect 15 lasts 175 ms; effect 3 (930 ms) comes after the console has shown the spaces.
    if (c.warned) {
      EXPECT_NEAR(ms, 175, 5.0);
    } else {
      EXPECT_GT(ms, 175 + 930);
    }
  }
}

// A song through the whole road: converted by voqtool convert (as fmconv would), then played
// by the editor's player into a WAV file. The song ends by itself, so the stream ends with
// delays after the last key-off: the player plays every write and the chip falls silent.
TEST(WavTool, ConvertedSongPlaysToTheEndWithEveryNoteReleased) {
  fixtures::Song song;
  song.events = {0, 0xC0, 1, 0, 0xC1, 2, 0, 0x90, 60, 100, 0, 0x91, 64, 90, 24, 0x80, 60, 0,
                 0, 0x81, 64, 0, 24, 0x90, 67, 100, 24, 0x80, 67, 0, 2, 0xFC};
  fixtures::Scratch dir;
  fixtures::write_file(dir.path("SONG.MUS"), fixtures::song_bytes(song));
  fixtures::write_file(dir.path("BANK.SND"),
                       fixtures::bank_bytes({"A", "B", "C"}, {fixtures::timbre(0), fixtures::timbre(1),
                                                              fixtures::timbre(2)}));
  const std::string convert = std::string(VOQTOOL) + " convert " + dir.path("SONG.MUS") + " " +
                              dir.path("BANK.SND") + " -o " + dir.path("SONG.VOQ") +
                              " --mode 1 >/dev/null 2>&1";
  ASSERT_EQ(std::system(convert.c_str()), 0);
  const fixtures::Voq voq = fixtures::parse_voq(fixtures::read_file(dir.path("SONG.VOQ")));
  ASSERT_TRUE(voq.ok);
  ASSERT_EQ(run(dir.path("SONG.VOQ") + " -o " + dir.path("SONG.wav")), 0);
  const auto w = read_samples(dir.path("SONG.wav"));
  // The song's ticks: the stream's delays at its divisor.
  uint64_t ticks = 0;
  for (const auto& r : voq.records) ticks += r.reg == 255 ? r.value : 0;
  const double song_s = double(ticks) * (voq.divisor ? voq.divisor : 65536) / 1193180.0;
  const Span heard = sounding(w, 64);
  EXPECT_GT(heard.end - heard.begin, size_t(0.1 * kRate));  // the notes sound
  // It ended because everything fell silent, not at the tool's limit of 10 s after the music.
  EXPECT_LT(w.size() / kRate, song_s + 5.0);
  EXPECT_LE(peak(w, w.size() - size_t(0.05 * kRate), w.size()), 64);
}

}  // namespace
