// The reading layer: number syntax, texts, random numbers.
#include <map>
#include <string>

#include "voq/input_cmds.h"
#include "voq_fixture.h"
#include "voq/state.h"

namespace voqbrush {
namespace {

struct NumberCase {
  const char* input;
  int x_y;
  int16_t scaling;  // g_s
  uint8_t rez;      // VOQ_rez
  int16_t expected;
  uint32_t consumed;  // bytes read
};

const NumberCase kNumbers[] = {
    {"12,", 0, 0, 2, 12, 3},
    {"0012,", 0, 0, 2, 12, 5},
    {"12345,", 0, 0, 2, 0, 6},
    {",,", 0, 0, 2, 0, 1},
    {"+5,", 0, 0, 2, -5, 3},
    {"-5,", 0, 0, 2, -10005, 3},
    {"!5,", 0, 0, 2, -20005, 3},
    {"-,", 0, 0, 2, -10000, 2},
    {"+-!+7:", 0, 0, 2, -7, 6},  // the last mark counts
    {"100,", 2, 2, 2, 175, 4},
    {"3,", 2, 2, 2, 5, 2},       // 5.25 truncated
    {"100,", 1, 2, 2, 100, 4},   // horizontal values are never scaled
    {"100,", 0, 2, 2, 100, 4},
    {"100,", 2, 3, 3, 240, 4},
    {"7,", 2, 3, 3, 16, 2},      // 16.8 truncated
    {"100,", 2, 2, 3, 100, 4},
    {"100,", 2, 3, 2, 100, 4},
    {"+100,", 2, 2, 2, -175, 5}, // the mark applies after scaling
    {"x,", 0, 0, 2, -32767, 2},
    {"y,", 0, 0, 2, -32766, 2},
    {"x5,", 0, 0, 2, -32767, 2},  // the digit is taken as the separator
    {"xyz", 0, 0, 2, -32766, 3},  // 'y' after 'x', then 'z' separates
    {"x+5,", 0, 0, 2, -5, 4},     // a mark after the letter starts afresh
    {"5x,", 0, 0, 2, -32767, 3},
    {"_\r\n250,", 0, 0, 2, 250, 7},
    {"12+3,", 0, 0, 2, -123, 5},  // digits on both sides of a late mark make one number
    {"12_\r\n34,", 0, 0, 2, 1234, 8},
    {"12_\r\n345,", 0, 0, 2, 0, 9},  // five digits in all
    {"5", 0, 0, 2, 5, 2},         // the end of the stream separates
    {"", 0, 0, 2, 0, 1},
    {"@", 0, 0, 2, 0, 1},
};

class NumberSyntax : public VoqTest, public testing::WithParamInterface<NumberCase> {};

TEST_P(NumberSyntax, Reads) {
  const NumberCase& c = GetParam();
  voq.reader.g_s = c.scaling;
  voq.screen.VOQ_rez = c.rez;
  read_from(c.input);
  voq.reader.bad_cmd = 0;
  EXPECT_EQ(value(c.x_y), c.expected) << '"' << c.input << '"';
  EXPECT_EQ(voq.reader.bytes_parsed, c.consumed) << '"' << c.input << '"';
  EXPECT_EQ(voq.reader.bad_cmd, 1);
}

// Each case is named by its input, spelled out, and by the settings when they scale.
std::string number_case_name(const testing::TestParamInfo<NumberCase>& info) {
  static const std::map<char, std::string> words = {
      {',', "Comma"}, {':', "Colon"}, {'+', "Plus"}, {'-', "Minus"}, {'!', "Bang"},
      {'_', "Underline"}, {'\r', "CR"}, {'\n', "LF"}, {'@', "At"}};
  const NumberCase& c = info.param;
  std::string name;
  for (const char* p = c.input; *p; ++p) {
    const auto word = words.find(*p);
    name += word != words.end() ? word->second : std::string(1, *p);
  }
  if (name.empty()) name = "Empty";
  if (name.back() >= '0' && name.back() <= '9') name += "_ThenTheEnd";  // the stream's end separates
  if (c.scaling || c.rez != 2)
    name += "_Axis" + std::to_string(c.x_y) + "Scaling" + std::to_string(c.scaling) + "Rez" +
            std::to_string(int(c.rez));
  return name;
}

INSTANTIATE_TEST_SUITE_P(Reader, NumberSyntax, testing::ValuesIn(kNumbers), number_case_name);

TEST_F(VoqTest, LetterSeparatorLosesTheDigitThatFollows) {
  read_from("x5,");
  EXPECT_EQ(value(0), kMarkX);
  EXPECT_EQ(value(0), 0);  // ',' alone
}

TEST_F(VoqTest, RandomMarkerDrawsFromTheRange) {
  voq.reader.rnd_f = 10;
  voq.reader.rnd_t = 20;
  bool seen_low = false, seen_high = false;
  for (int i = 0; i < 400; ++i) {
    read_from("r,");
    int16_t v = value(0);
    ASSERT_GE(v, 10);
    ASSERT_LE(v, 19);
    seen_low |= v == 10;
    seen_high |= v == 19;
  }
  EXPECT_TRUE(seen_low && seen_high);
  // While a loop's list is read the marker stays.
  voq.loops.r_lp = 1;
  read_from("r,");
  EXPECT_EQ(value(0), kMarkR);
}

TEST_F(VoqTest, RandomRangeThatCannotBeDrawnGivesTheLowerBound) {
  struct Case {
    int16_t from, to, expected;
  };
  for (Case c : {Case{10, 10, 10}, Case{5, 0, 5}, Case{300, -32768, 300}, Case{0, 0, 0}}) {
    voq.reader.rnd_f = c.from;
    voq.reader.rnd_t = c.to;
    EXPECT_EQ(r_random(), c.expected) << c.from << ".." << c.to;
  }
}

TEST_F(VoqTest, EqualRangeFromTheRangeCommand) {
  // 'X>2,10,5' makes 10..11, so r is always 10.
  replay("I#X>2,10,5:");
  EXPECT_EQ(voq.reader.rnd_f, 10);
  EXPECT_EQ(voq.reader.rnd_t, 11);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(r_random(), 10);
}

struct TextCase {
  std::string input;
  std::string expected;
  uint32_t consumed;
};

TEST_F(VoqTest, Texts) {
  const std::string long_text(130, 'a');
  const TextCase cases[] = {
      {"Hi\r\nthere@", "Hithere", 10},
      {"@", "@", 1},
      {"\r\n@", "@", 3},
      {"", "@", 1},
      {std::string("ab\0cd@", 6), "ab", 3},
      {long_text + "@", std::string(128, 'a'), 128},
      {"#>:,@rest", "#>:,", 5},
  };
  for (const TextCase& c : cases) {
    read_from(c.input);
    get_text();
    EXPECT_EQ(std::string(voq.reader.text), c.expected) << c.input;
    EXPECT_EQ(voq.reader.bytes_parsed, c.consumed) << c.input;
  }
  // The two characters and the '@' after the 128th stay in the stream.
  read_from(long_text + "@");
  get_text();
  EXPECT_EQ(get_char(), 'a');
  EXPECT_EQ(get_char(), 'a');
  EXPECT_EQ(get_char(), '@');
}

TEST_F(VoqTest, GetCharPastTheEndReadsZeros) {
  read_from("ab");
  EXPECT_EQ(get_char(), 'a');
  EXPECT_EQ(get_char(), 'b');
  for (int i = 0; i < 3; ++i) EXPECT_EQ(get_char(), 0);
  EXPECT_EQ(voq.reader.f_ct, 4u);
  EXPECT_EQ(voq.reader.bytes_parsed, 5u);
}

}  // namespace
}  // namespace voqbrush
