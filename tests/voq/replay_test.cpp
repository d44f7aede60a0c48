// The replay driver: text output, "I#" finding, the held-back 'I', form feeds, keys.
#include <string>

#include "platform/host/host.h"
#include "voq_fixture.h"

namespace voqbrush {
namespace {

struct ReplayCase {
  const char* name;
  // A std::string with an explicit length lets a case hold zero bytes, which would cut a plain C
  // string short.
  std::string input;
  std::string expected;  // the trace
};

class ReplayText : public VoqTest, public testing::WithParamInterface<ReplayCase> {};

TEST_P(ReplayText, TracesAsExpected) { EXPECT_EQ(trace(GetParam().input), GetParam().expected); }

// A command is a letter and a chain character; any chain other than '>' lets that command run and
// then ends the group. A line end after a group therefore shows as "cmd \x0d", with '\r' as the
// letter and '\n' as its chain. In "U>1,2:" U reads no numbers, so '1' becomes the next letter,
// its ',' ends the group and "2:" is written as text.
const ReplayCase kReplay[] = {
    {"Empty", "", ""},
    {"PlainText", "Hello, world", "out " + hex("Hello, world") + "\n"},
    {"GroupConsumesTheLineEnd", "Hello\r\nI#L>0,0,100,100:\r\nWorld",
     "out " + hex("Hello\r\n") + "\ncmd L 0 0 100 100\ncmd \\x0d\nout " + hex("World") + "\n"},
    {"DoubleIWritesOne", "II#C>1,2:", "out 49\ncmd C 1 2\n"},
    {"IWithoutHashIsWritten", "Im#", "out " + hex("Im#") + "\n"},
    {"TrailingIIsHeldBack", "xyzI", "out " + hex("xyz") + "\n"},
    {"TripleI", "III#", "out 4949\n"},
    {"FormFeedIsWritten", "abc\fdef", "out " + hex("abc\fdef") + "\n"},
    {"UnknownLetterReadsNothing", "I#U>1,2:", "cmd U\ncmd 1\nout " + hex("2:") + "\n"},
    {"ChainOtherThanGreaterEndsTheGroup", "I#C:1,2:L>", "cmd C 1 2\nout " + hex("L>") + "\n"},
    {"LetterFollowingTheLastCommandRuns", "I#C>1,2:H>", "cmd C 1 2\ncmd H 0\n"},
    {"ZeroByteEndsTheGroup", std::string("I#C>1,2:\0xab", 12), "cmd C 1 2\nout " + hex("ab") + "\n"},
    {"ZeroLetterWithChainGoesOn", std::string("I#\0>H>1:", 8), "cmd H 1\n"},
    {"HashAloneIsText", "#I", "out 23\n"},
    {"QueryWritesBeforeItsLine", "I#?>0:?>1:?>2:!x",
     "out " + hex("1.02") + "\ncmd ? 0\nout " + hex("2:") + "\ncmd ? 1\nout " + hex("1:") +
         "\ncmd ? 2\ncmd !\n"},
    {"ByteNamesInHex", "I#\x81>\x7f>", "cmd \\x81\ncmd \\x7f\n"},
    {"TextInTheTrace", "I#W>1,2,a\"b\\c\x01@", "cmd W 1 2 \"a\\x22b\\x5cc\\x01\"\n"},
};

// The name becomes part of the test's name, so a new case needs a unique one made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Replay, ReplayText, testing::ValuesIn(kReplay),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VoqTest, FormFeedClearsTheScreenAndHomesTheCursor) {
  pc::setfillstyle(pc::SOLID_FILL, 4);
  pc::bar(0, 100, 639, 200);
  ASSERT_EQ(pixel(300, 150), 4);
  // The 'd' is written at column 1 of row 1 after the clear, which leaves the cursor in column 2.
  // Text in the top row can't touch the pixel checked at row 150.
  replay("abc\fd");
  EXPECT_EQ(pixel(300, 150), 0);
  EXPECT_EQ(pc::wherex(), 2);
  EXPECT_EQ(pc::wherey(), 1);
}

TEST_F(VoqTest, CtrlCEndsTheReplay) {
  // Scripted at a time the speaker effect (about 930 ms) reaches: the replay stops after the group that is under way.
  pc::script_type(pc::ms_cycles(100), "\x03");
  std::string t = trace("I#b>3:C>1,1:\r\nI#H>2:abc");
  // The line end still belongs to the first group, so its "cmd \x0d" appears; the second group and
  // "abc" are never reached.
  EXPECT_EQ(t, "cmd b 3\ncmd C 1 1\ncmd \\x0d\n");
}

TEST_F(VoqTest, CtrlSPausesUntilCtrlQ) {
  pc::script_type(pc::ms_cycles(100), "\x13");
  // The sound lasts under a second, so only a pause that holds until these keys arrive can take
  // the elapsed time to 5000 ms. The 'a' and Ctrl-C before the Ctrl-Q are swallowed by the pause.
  pc::script_type(pc::ms_cycles(5000), "a\x03\x11");
  uint64_t before = pc::machine_cycles();
  std::string t = trace("I#b>3:H>1:\r\nxyz");
  // Ctrl-C read while paused does not end the replay.
  EXPECT_GE(pc::machine_cycles() - before, pc::ms_cycles(5000));
  EXPECT_EQ(t, "cmd b 3\ncmd H 1\ncmd \\x0d\nout " + hex("xyz") + "\n");
}

}  // namespace
}  // namespace voqbrush
