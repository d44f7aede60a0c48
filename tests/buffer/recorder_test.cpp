// The recorder: line framing, parameters, the repeated point and the full buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buffer/cmd_buffer.h"
#include "platform/machine/machine.h"
#include "platform/audio/speaker.h"
#include "sound/effects.h"

namespace voqbrush {
namespace {

struct Store {
  char who;
  std::vector<int16_t> params;  // bog where a slot is absent
};

// Pads the parameter list with bog up to the eight slots cmd_store takes, so a table row lists
// only the parameters it needs.
void store(const Store& s) {
  int16_t p[8];
  for (int i = 0; i < 8; ++i) p[i] = i < static_cast<int>(s.params.size()) ? s.params[i] : bog;
  cmd_store(s.who, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
}

// The speaker's settings in order, without their times (a silent speaker's divisor is left
// out: it is whatever came before).
std::vector<std::pair<uint32_t, bool>> tones(const std::vector<pc::SpeakerTone>& trace) {
  std::vector<std::pair<uint32_t, bool>> out;
  for (const auto& t : trace) out.emplace_back(t.on ? t.divisor : 0, t.on);
  return out;
}

// What effects 2, 6, 0, 1 and 0 played one after another do to the speaker.
std::vector<std::pair<uint32_t, bool>> effects_2_6_0_1_0() {
  // Plays the effects themselves to get the expected settings, so the tests hold no divisors of
  // their own. The trace is cleared on both sides, so a caller must copy its own trace first.
  pc::speaker_trace_clear();
  for (int16_t e : {2, 6, 0, 1, 0}) snd_effect(e);
  auto t = tones(pc::speaker_trace());
  pc::speaker_trace_clear();
  return t;
}

// end_of_buffer alone gives the length; bytes beyond it do not count.
std::string contents() { return std::string(reinterpret_cast<char*>(filebuffer), end_of_buffer); }

struct FramingCase {
  const char* name;
  std::vector<Store> stores;
  std::string expected;
};

class RecorderFraming : public testing::TestWithParam<FramingCase> {};

TEST_P(RecorderFraming, WritesTheExpectedText) {
  reset_cmd_buffer();
  for (const auto& s : GetParam().stores) store(s);
  EXPECT_EQ(contents(), GetParam().expected);
}

// Length is judged after a command is added and counted from the '#'. In LinePast45BytesEnds two L
// commands make 1 + 18 + 18 = 37, so the third still joins; that makes 55, and the fourth opens a
// new line.
const FramingCase kFraming[] = {
    {"FirstStoreOpensALine", {{'M', {2}}}, "\r\nI#M>2:"},
    {"CommandsShareALine", {{'C', {1, 15}}, {'A', {3}}}, "\r\nI#C>1,15:A>3:"},
    {"SixthCommandOpensANewLine",
     {{'A', {1}}, {'A', {2}}, {'A', {3}}, {'A', {4}}, {'A', {5}}, {'A', {6}}},
     "\r\nI#A>1:A>2:A>3:A>4:A>5:\r\nI#A>6:"},
    {"LinePast45BytesEnds",
     {{'L', {100, 100, 300, 200}}, {'L', {300, 200, 500, 100}}, {'L', {100, 100, 300, 200}},
      {'L', {1, 2, 3, 4}}},
     "\r\nI#L>100,100,300,200:L>300,200,500,100:L>100,100,300,200:\r\nI#L>1,2,3,4:"},
    {"LineOf45BytesStaysOpen",
     // '#' + 18 + 18 + 8 = 45 bytes: not more than 45, so the next command joins the line.
     {{'L', {100, 100, 300, 200}}, {'L', {300, 200, 500, 100}}, {'A', {12345}}, {'A', {1}}},
     "\r\nI#L>100,100,300,200:L>300,200,500,100:A>12345:A>1:"},
    {"RepeatedPointIsDropped", {{'C', {10, 20}}, {'P', {10, 20}}}, "\r\nI#C>10,20:"},
    {"PointElsewhereIsStored", {{'C', {10, 20}}, {'P', {10, 21}}}, "\r\nI#C>10,20:P>10,21:"},
    {"PointComparesWithAnySecondParameter", {{'A', {10}}, {'P', {10, bog}}}, "\r\nI#A>10:"},
    {"BogLeavesNoTrace", {{'X', {1, bog, 3}}}, "\r\nI#X>1,3:"},
    {"AllEightParameters", {{'X', {1, 2, 3, 4, 5, 6, 7, 8}}}, "\r\nI#X>1,2,3,4,5,6,7,8:"},
    {"ZeroAndFiveDigits", {{'A', {0}}, {'A', {12345}}, {'A', {32767}}}, "\r\nI#A>0:A>12345:A>32767:"},
    {"NegativeValueIsWrittenAsZero", {{'S', {-5, -20}}}, "\r\nI#S>0,0:"},
};

// GoogleTest accepts only letters, digits and underscores in these names, and each must be unique.
INSTANTIATE_TEST_SUITE_P(Recorder, RecorderFraming, testing::ValuesIn(kFraming),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Recorder, KeepsFirstTwoParametersAndLineState) {
  reset_cmd_buffer();
  store({'L', {7, 8, 9, 10}});
  EXPECT_EQ(rip, 7);
  EXPECT_EQ(rap, 8);
  EXPECT_EQ(cmd_count, 1);
  // The offset of the line's '#': CR, LF and 'I' come before it.
  EXPECT_EQ(split1, 3u);
  store({'H', {4}});
  EXPECT_EQ(rip, 4);
  EXPECT_EQ(rap, bog);  // taken even though it was not written
}

TEST(Recorder, SplitBeyondTheEndClosesTheLine) {
  reset_cmd_buffer();
  store({'A', {1}});
  // Text removed after the line was opened leaves split1 beyond the end.
  split1 = 500;
  // One command is counted on the line, so this one still joins it; the bad split1 takes effect
  // only afterwards and sets the count to 0.
  store({'A', {2}});
  EXPECT_EQ(cmd_count, 0);
  store({'A', {3}});
  EXPECT_EQ(contents(), "\r\nI#A>1:A>2:\r\nI#A>3:");
}

TEST(Recorder, StoresUpTo32768AndRefusesAbove) {
  pc::machine_reset();
  pc::speaker_trace_enable(true);
  struct Case {
    uint32_t start;
    bool stored;
  };
  // The limit applies to the end before the store: from 32768 the command runs on to 32798 and is
  // still accepted.
  for (Case c : {Case{32768, true}, Case{32769, false}, Case{32928, false}}) {
    reset_cmd_buffer();
    end_of_buffer = c.start;
    store({'L', {30000, 30000, 30000, 30000}});
    if (c.stored) {
      // 4 bytes open the line, 2 are the letter and '>', and four values of five digits with their
      // separators take 24.
      EXPECT_EQ(end_of_buffer, c.start + 4 + 2 + 24) << c.start;
      EXPECT_EQ(std::string(reinterpret_cast<char*>(filebuffer) + c.start, 30),
                "\r\nI#L>30000,30000,30000,30000:");
    } else {
      EXPECT_EQ(end_of_buffer, c.start) << c.start;
      EXPECT_EQ(cmd_count, 0);
      // The refused command's 30000 must not reach rip, or a later P would be compared with a
      // command that is not in the buffer.
      EXPECT_EQ(rip, 1);
      // The refusal sounds: effects 2, 6, 0, 1, 0 play one after another.
      auto refused = tones(pc::speaker_trace());
      EXPECT_FALSE(refused.empty());
      EXPECT_EQ(refused, effects_2_6_0_1_0());
    }
    if (c.stored) {
      EXPECT_TRUE(pc::speaker_trace().empty());
    }
    pc::speaker_trace_clear();
  }
}

TEST(Recorder, LongestCommandFitsTheMargin) {
  reset_cmd_buffer();
  end_of_buffer = kRecordLimit;
  store({'X', {32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767}});
  // The worst case is a new line and eight five-digit values: 4 + 2 + 8 * 6 = 54 bytes.
  EXPECT_EQ(end_of_buffer, kRecordLimit + 54);
  EXPECT_LE(end_of_buffer, kFileBufferSize);
}

}  // namespace
}  // namespace voqbrush

namespace voqbrush {
namespace {

// The repeat test comes before the test for a full buffer, so a dropped point makes no sound.
TEST(Recorder, RepeatedPointIsDroppedSilentlyWhenFull) {
  pc::machine_reset();
  pc::speaker_trace_enable(true);
  reset_cmd_buffer();
  store({'C', {10, 20}});
  // Past the 32768 limit, while rip and rap still hold 10 and 20 from the C command.
  end_of_buffer = 32800;
  store({'P', {10, 20}});
  EXPECT_EQ(end_of_buffer, 32800u);
  EXPECT_TRUE(pc::speaker_trace().empty());
  // A different point is no repeat, so it reaches the full-buffer test and is refused aloud.
  store({'P', {11, 20}});
  EXPECT_EQ(end_of_buffer, 32800u);
  EXPECT_FALSE(pc::speaker_trace().empty());
}

}  // namespace
}  // namespace voqbrush
