// Loops: the examples of the language, gangs, the '|' and '@' types, the end test and keys.
#include <string>

#include "platform/host/host.h"
#include "voq/interp.h"
#include "voq/loops.h"
#include "voq_fixture.h"
#include "voq/state.h"

namespace voqbrush {
namespace {

// The cmd lines of a trace whose letter is `k`, without the letter.
std::vector<std::string> lines_of(const std::string& trace, char k) {
  std::vector<std::string> out;
  size_t pos = 0;
  const std::string head = std::string("cmd ") + k;
  while (pos < trace.size()) {
    size_t end = trace.find('\n', pos);
    std::string line = trace.substr(pos, end - pos);
    if (line.compare(0, head.size(), head) == 0 && (line.size() == head.size() || line[head.size()] == ' '))
      out.push_back(line.substr(head.size()));
    pos = end + 1;
  }
  return out;
}

// One line per value of x, each '#' of `pattern` replaced by it.
std::vector<std::string> with_x(std::initializer_list<int> xs, const std::string& pattern) {
  std::vector<std::string> out;
  for (int x : xs) {
    std::string line;
    for (char c : pattern) line += c == '#' ? std::to_string(x) : std::string(1, c);
    out.push_back(line);
  }
  return out;
}

TEST_F(VoqTest, LoopOfLinesWithPause) {
  uint64_t before = pc::machine_cycles();
  std::string t = trace("I#&>0,300,20,2,L,4,x,0,x,199:");
  EXPECT_EQ(t.substr(0, t.find('\n')), "cmd & 0 300 20 2 raw:4c2c 4 -32767 0 -32767 199");
  std::vector<std::string> expected;
  for (int x = 0; x <= 300; x += 20)
    expected.push_back(" " + std::to_string(x) + " 0 " + std::to_string(x) + " 199");
  EXPECT_EQ(lines_of(t, 'L'), expected);
  // Two clock ticks before each of the 16 passes.
  double ticks = static_cast<double>(pc::machine_cycles() - before) / 65536.0;
  EXPECT_NEAR(ticks, 32, 2.5);
  EXPECT_EQ(pixel(300, 100), 15);
  EXPECT_EQ(pixel(310, 100), 0);
}

struct LoopCase {
  const char* name;
  const char* input;
  char letter;
  std::vector<std::string> passes;
};

class LoopPasses : public VoqTest, public testing::WithParamInterface<LoopCase> {};

TEST_P(LoopPasses, RunsThePasses) {
  EXPECT_EQ(lines_of(trace(GetParam().input), GetParam().letter), GetParam().passes);
}

const LoopCase kLoops[] = {
    {"LastPassPassesTheEnd", "I#&>0,95,10,0,L,4,x,0,x,199:", 'L',
     with_x({0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, " # 0 # 199")},
    {"StartAboveEndCountsDown", "I#&>100,0,25,0,P,2,x,50:", 'P', with_x({100, 75, 50, 25, 0}, " # 50")},
    {"DistanceAndOffsets", "I#&>0,100,50,0,L,4,x,y,+10,-10:", 'L',
     {" 0 100 10 -10", " 50 50 60 40", " 100 0 110 90"}},
    {"BarTypeServesEachValueTwice", "I#&>0,20,10,0,P|2,x,0:", 'P', with_x({0, 0, 10, 10, 20}, " # 0")},
    {"NotFromTheEnd", "I#&>0,20,10,0,P,2,!30,5:", 'P', {" 30 5", " 20 5", " 10 5"}},
    {"ZeroStepIsOne", "I#&>0,2,0,0,P,2,x,1:", 'P', with_x({0, 1, 2}, " # 1")},
    {"NoReferenceCountsPasses", "I#&>0,3,1,0,H,1,1:", 'H', {" 1", " 1", " 1"}},
    {"NoReferenceRunsOnceAtLeast", "I#&>5,5,1,0,H,1,1:", 'H', {" 1"}},
    {"TextReadEachPass", "I#&>0,50,10,0,W@2,x,20:A@B@C@D@E@F@", 'W',
     {" 0 20 \"A\"", " 10 20 \"B\"", " 20 20 \"C\"", " 30 20 \"D\"", " 40 20 \"E\"", " 50 20 \"F\""}},
    {"Gang", "I#&>0,200,50,0,>LO@,9,0,x,0,x,100,1,x,150,10:", 'O',
     with_x({0, 50, 100, 150, 200}, " 1 # 150 10")},
};

INSTANTIATE_TEST_SUITE_P(Loops, LoopPasses, testing::ValuesIn(kLoops),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VoqTest, GangLinesNameTheSelectedLetter) {
  std::string t = trace("I#&>0,50,50,0,>LO@,9,0,x,0,x,100,1,x,150,10:");
  EXPECT_EQ(t,
            "cmd & 0 50 50 0 raw:3e \"LO\" raw:2c 9 0 -32767 0 -32767 100 1 -32767 150 10\n"
            "cmd L 0 0 0 0 100\ncmd O 1 0 150 10\ncmd L 0 50 0 50 100\ncmd O 1 50 150 10\n");
}

TEST_F(VoqTest, GangIndexPastTheTextIsNoCommand) {
  EXPECT_EQ(trace("I#&>0,0,1,0,>L@,1,5:"), "cmd & 0 0 1 0 raw:3e \"L\" raw:2c 1 5\ncmd \\x00 5\n");
}

TEST_F(VoqTest, GangIndexOutsideTheRangeIsZero) {
  EXPECT_EQ(lines_of(trace("I#&>0,0,1,0,>HL@,2,200,1:"), 'H'), std::vector<std::string>{" 200 1"});
}

TEST_F(VoqTest, LoopKeepsTheTextWithoutTheAtType) {
  // Six passes draw the current text; the stream's "Zz@" is not read by the loop, and the
  // text command after the loop reads its own text.
  std::string t = trace("I#&>0,50,10,0,W,2,x,20:W>1,2,Zz@");
  auto w = lines_of(t, 'W');
  ASSERT_EQ(w.size(), 7u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(w[i], " " + std::to_string(i * 10) + " 20 \"VOQ brush sample text @\"");
  EXPECT_EQ(w[6], " 1 2 \"Zz\"");
  EXPECT_EQ(voq.loops.lp_type, ' ');
}

TEST_F(VoqTest, LoopWithFreshRandomRadii) {
  std::string t = trace("I#X>2,10,50:&>0,4,1,0,O,3,320,175,r:");
  auto o = lines_of(t, 'O');
  ASSERT_EQ(o.size(), 4u);
  for (const auto& line : o) {
    int r = std::stoi(line.substr(line.rfind(' ') + 1));
    EXPECT_GE(r, 10);
    EXPECT_LE(r, 49);
  }
  EXPECT_NE(t.find("cmd & 0 4 1 0 raw:4f2c 3 320 175 -32765\n"), std::string::npos);
}

TEST_F(VoqTest, LoopOverALetterWithoutCommandLeavesTheLoopRunning) {
  // The execution of U reads nothing, which stops it; the loop is not reset, so the next
  // command takes its numbers from the list and is repeated until the end test.
  EXPECT_EQ(trace("I#&>0,1,1,0,U,2,1,x:C>9,9:"),
            "cmd & 0 1 1 0 raw:552c 2 1 -32767\ncmd U\ncmd C 1 0\ncmd C 1 1\ncmd 9\nout " +
                hex("9:") + "\n");
  EXPECT_EQ(voq.drawing.C_color[1], 1);
  EXPECT_EQ(voq.loops.lp_flg, 0);  // no loop outlives its group
}

TEST_F(VoqTest, LoopOverTheLoopCommandDoesNothing) {
  // As with any letter without a command, the loop stays set up for the next command.
  std::string expected = "cmd & 0 3 1 0 raw:262c 1 -32767\ncmd &\n";
  for (int x = 0; x <= 3; ++x) expected += "cmd H " + std::to_string(x) + "\n";
  EXPECT_EQ(trace("I#&>0,3,1,0,&,1,x:H>1:"), expected + "cmd 1\n");
}

TEST_F(VoqTest, CountIsBroughtIntoRange) {
  std::string t = trace("I#&>0,0,1,0,H,0,3:");
  EXPECT_EQ(t, "cmd & 0 0 1 0 raw:482c 0 3\ncmd H 3\n");
  EXPECT_EQ(voq.loops.lp_num_prams, 1);
  t = trace("I#&>0,0,1,0,H,5000,3:");
  EXPECT_EQ(voq.loops.lp_num_prams, 2048);
}

TEST_F(VoqTest, CtrlCOrCtrlXEndsALongLoop) {
  // The end is not reached by a step of 1 in this time; the key ends the loop after the
  // command under way. Other keys are consumed by the loop and change nothing.
  for (const char* key : {"\x03", "\x18"}) {
    start(pc::Adapter::VGA);
    pc::script_type(pc::ms_cycles(500), "q");
    pc::script_type(pc::ms_cycles(1000), key);
    std::string t = trace("I#&>0,9999,1,1,H,1,x:\r\n");
    auto h = lines_of(t, 'H');
    EXPECT_GT(h.size(), 5u);
    EXPECT_LT(h.size(), 40u);  // about 18 passes in one second at one tick each
    EXPECT_NE(t.find("cmd \\x0d"), std::string::npos);  // the group goes on after the loop
  }
}

TEST_F(VoqTest, CtrlCWhileTheListIsReadZeroesTheRest) {
  // The key waits before the first entry: every entry is 0 and the entries stay in the
  // stream, where they are read as what follows.
  pc::script_type(0, "\x03");
  load("I#&>0,2,1,0,P,2,x,5:");
  // The replay driver would take the key after the 'I'; run the group directly.
  voq.reader.f_ct = 1;
  voq.reader.bytes_parsed = 1;
  trace_log_begin();
  do_graphics();
  std::string t = trace_log_end();
  EXPECT_EQ(t.substr(0, t.find('\n')), "cmd & 0 2 1 0 raw:502c 2");
  EXPECT_EQ(lines_of(t, 'P'), (std::vector<std::string>{" 0 0", " 0 0"}));
  EXPECT_NE(t.find("cmd x\n"), std::string::npos);  // "x,5:" is read after the loop
}

}  // namespace
}  // namespace voqbrush
