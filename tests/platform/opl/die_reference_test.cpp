// Our YM3812 against renders of the die model. golden/ holds register streams and windows of
// the die's output for them:
// - one probe note (a half-sine modulator at total level 0x10 modulating a sine carrier,
//   modulator MULT 6, carrier MULT 3, channel 0) held for 1.5 s and released: the note's start
//   and steady part, and the end of its release into silence;
// - rhythm mode with two melodic notes: the bass drum (attacks that are not instant, keyed from
//   silence) under the notes, and the hi-hat (noise, instant attack) keyed alone;
// - the drums of a song alone: the attack of a bass drum keyed in a sample without an envelope
//   clock;
// - full feedback with loud modulators, where a sample's difference in what a modulator sees
//   grows into a different sound: channel 0 alone, and the start of a song;
// - envelope sweeps (attack, decay, sustain, release, key scaling, retriggers) over 24 s.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "platform/opl/opl3812.h"

namespace {

std::string golden(const char* name) { return std::string(GOLDEN_DIR) + "/" + name; }

std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// 16-bit little-endian samples.
std::vector<int16_t> read_samples(const std::string& path) {
  std::vector<uint8_t> b = read_bytes(path);
  std::vector<int16_t> s(b.size() / 2);
  for (size_t i = 0; i < s.size(); i++) s[i] = static_cast<int16_t>(b[2 * i] | (b[2 * i + 1] << 8));
  return s;
}

// The die's output comes this many samples after ours (its output pipeline): die sample
// i + kDieLatency is our sample i.
constexpr size_t kDieLatency = 2;

// Renders a register stream (writes 30.2 us apart) and expects the window of the die's output
// that starts at die sample die_start, sample for sample.
void expect_same_as_die(const char* stream_file, const char* file, size_t die_start) {
  std::vector<uint8_t> stream = read_bytes(golden(stream_file));
  ASSERT_FALSE(stream.empty()) << stream_file;
  std::vector<int16_t> ours;
  ASSERT_TRUE(pc::opl_render_stream(stream.data(), stream.size(), 30.2, &ours));
  std::vector<int16_t> die = read_samples(golden(file));
  ASSERT_FALSE(die.empty()) << file;
  ASSERT_GE(ours.size(), die_start + die.size() - kDieLatency);
  // The window's first samples come before our render's start when die_start is 0.
  size_t first_difference = die.size();
  for (size_t i = kDieLatency; i < die.size() && first_difference == die.size(); i++)
    if (ours[die_start + i - kDieLatency] != die[i]) first_difference = i;
  EXPECT_EQ(first_difference, die.size()) << file << ": first difference at die sample "
                                           << die_start + first_difference;
}

struct Window {
  const char* name;
  const char* file;
  size_t die_start;  // die sample index of the window's first sample
};

void PrintTo(const Window& w, std::ostream* os) { *os << w.name; }

class DieProbe : public ::testing::TestWithParam<Window> {};

// Sample for sample the same as the die, and the same level: a half-sine modulator feeds the
// carrier neither louder nor softer than on the die.
TEST_P(DieProbe, HalfSineModulationMatchesTheDie) {
  const Window& w = GetParam();
  std::vector<uint8_t> stream = read_bytes(golden("half_sine_fm.bin"));
  std::vector<int16_t> die = read_samples(golden(w.file));
  ASSERT_FALSE(stream.empty());
  ASSERT_FALSE(die.empty());
  std::vector<int16_t> ours;
  ASSERT_TRUE(pc::opl_render_stream(stream.data(), stream.size(), 30.2, &ours));
  size_t from = w.die_start - kDieLatency;
  ASSERT_GE(ours.size(), from + die.size());

  size_t same = 0, first_difference = die.size();
  double e_die = 0, e_ours = 0;
  for (size_t i = 0; i < die.size(); i++) {
    int16_t o = ours[from + i];
    if (o == die[i]) same++;
    else if (first_difference == die.size()) first_difference = i;
    e_die += double(die[i]) * die[i];
    e_ours += double(o) * o;
  }
  EXPECT_EQ(same, die.size()) << "first difference at die sample " << w.die_start + first_difference;
  ASSERT_GT(e_die, 0);
  EXPECT_NEAR(10 * std::log10(e_ours / e_die), 0.0, 0.05) << "level against the die, dB";
}

INSTANTIATE_TEST_SUITE_P(Windows, DieProbe,
                         ::testing::Values(Window{"NoteStartAndSteady", "half_sine_fm_die_note.s16", 990},
                                           Window{"ReleaseIntoSilence", "half_sine_fm_die_release.s16", 75500}),
                         [](const ::testing::TestParamInfo<Window>& i) { return std::string(i.param.name); });

// After the release the die's output is exactly 0, and so is ours, to the end of the stream.
TEST(DieProbeSilence, ReleasedNoteEndsInExactZero) {
  std::vector<uint8_t> stream = read_bytes(golden("half_sine_fm.bin"));
  std::vector<int16_t> die = read_samples(golden("half_sine_fm_die_release.s16"));
  ASSERT_FALSE(die.empty());
  size_t die_silent = die.size();
  while (die_silent > 0 && die[die_silent - 1] == 0) die_silent--;
  ASSERT_LT(die_silent, die.size() - 500);  // the window ends in a long silence
  std::vector<int16_t> ours;
  ASSERT_TRUE(pc::opl_render_stream(stream.data(), stream.size(), 30.2, &ours));
  size_t from = 75500 - kDieLatency + die_silent;
  ASSERT_LT(from, ours.size());
  size_t nonzero = 0;
  for (size_t i = from; i < ours.size(); i++) nonzero += ours[i] != 0;
  EXPECT_EQ(nonzero, 0u) << "of " << ours.size() - from << " samples after the die falls silent";
}

// Feedback 7 with a loud modulator is chaotic: these windows match the die only if the
// modulators take each envelope step, level write, connection change and key edge at the die's
// sample. full_feedback: channel 0 alone (a note's decay, a modulator level written in a
// release, the connection switched to additive there); song_feedback: the first 2.5 s of a
// song with feedback-7 instruments on channels 0, 1, 4 and 5 (a fast release keyed off in a
// sample without an envelope clock, a note keyed off and on again within three samples, a
// key-on in a sample with one).
TEST(DieFullFeedback, ChaoticModulatorsFollowTheDie) {
  struct Case {
    const char* stream;
    const char* file;
    size_t die_start;  // die sample index of the window's first sample
  };
  for (Case c : {Case{"full_feedback.bin", "full_feedback_die_decay.s16", 0},
                 Case{"full_feedback.bin", "full_feedback_die_level_write.s16", 49700},
                 Case{"full_feedback.bin", "full_feedback_die_connection_write.s16", 99410},
                 Case{"song_feedback.bin", "song_feedback_die_release.s16", 55600},
                 Case{"song_feedback.bin", "song_feedback_die_retrigger.s16", 74200},
                 Case{"song_feedback.bin", "song_feedback_die_key_on.s16", 118200}})
    expect_same_as_die(c.stream, c.file, c.die_start);
}

// Envelope sweeps over 24 s: past the envelope counter's 2^18th clock (10.5 s) the melodic
// envelopes step a clock earlier than a plain count of clocks gives, as on the die.
TEST(DieEnvelopes, StepsPastTheCountersTwoToTheEighteenthClockComeWhenTheDiesDo) {
  expect_same_as_die("envelope_sweeps.bin", "envelope_sweeps_die_after_2_18_clocks.s16", 556700);
}

// The drums at the same lag as the melody, with the melodic notes under them: the hi-hat, whose
// phase mixes the cymbal's phase bits and the noise register's, sample for sample; the bass
// drum nearly so: its carrier's attack level for level (it shows each at once), what is left
// within a few units, and at the die's level. A song's bass drum keyed in a sample without an
// envelope clock (its carrier then takes the second half of that clock's step) starts at the
// die's level: a sample's difference in that step puts its attack 1.5 dB lower.
TEST(DieRhythm, DrumsLineUpWithTheMelodyAsOnTheDie) {
  struct Case {
    const char* stream;
    const char* file;
    size_t die_start;    // die sample index of the window's first sample
    double min_same;     // share of identical samples
    double max_level_db; // level against the die's
  };
  for (Case c : {Case{"rhythm_drums.bin", "rhythm_die_hi_hat.s16", 10924, 1.0, 0.05},
                 Case{"rhythm_drums.bin", "rhythm_die_bass_drum.s16", 307, 0.94, 0.05},
                 Case{"song_drums.bin", "song_drums_die_bass_drum.s16", 571575, 0.3, 0.5}}) {
    std::vector<uint8_t> stream = read_bytes(golden(c.stream));
    ASSERT_FALSE(stream.empty()) << c.stream;
    std::vector<int16_t> ours;
    ASSERT_TRUE(pc::opl_render_stream(stream.data(), stream.size(), 30.2, &ours));
    std::vector<int16_t> die = read_samples(golden(c.file));
    ASSERT_FALSE(die.empty()) << c.file;
    size_t from = c.die_start - kDieLatency;
    ASSERT_GE(ours.size(), from + die.size());
    size_t same = 0;
    double e_die = 0, e_ours = 0;
    for (size_t i = 0; i < die.size(); i++) {
      same += ours[from + i] == die[i];
      e_die += double(die[i]) * die[i];
      e_ours += double(ours[from + i]) * ours[from + i];
    }
    EXPECT_GE(double(same) / die.size(), c.min_same) << c.file << ": " << same << " of " << die.size();
    EXPECT_NEAR(10 * std::log10(e_ours / e_die), 0.0, c.max_level_db) << c.file << ": level against the die, dB";
  }
}

}  // namespace
