// Keyboard and click-zone input, settings and palette cycling.
#include <cstring>
#include <string>

#include "platform/host/host.h"
#include "voq/input_cmds.h"
#include "voq/markers.h"
#include "voq_fixture.h"
#include "voq/state.h"

namespace voqbrush {
namespace {

// Keys typed at 10 ms, after the replay driver has passed the "I#" (it would take a key
// that waits before the group).
void type_later(const std::string& keys) { pc::script_type(pc::ms_cycles(10), keys); }

struct InputCase {
  const char* name;
  std::string group;
  std::string args;     // as the trace lists them
  std::string keys;
  std::string shown;    // written while typed
  std::string written;  // written at the end of the group
};

class KeyboardInput : public VoqTest, public testing::WithParamInterface<InputCase> {};

TEST_P(KeyboardInput, ShowsAndWrites) {
  const InputCase& c = GetParam();
  type_later(c.keys);
  std::string expected;
  if (!c.shown.empty()) expected += "out " + hex(c.shown) + "\n";
  expected += "cmd < " + c.args + "\n";
  if (!c.written.empty()) expected += "out " + hex(c.written) + "\n";
  EXPECT_EQ(trace(c.group), expected);
}

const InputCase kInputs[] = {
    {"LineShownAndWrittenWithCr", "I#<>1,1,1:", "1 1 1", "abc\r", "abc", "abc\r"},
    {"SingleKeyWithoutCr", "I#<>0,0,0:", "0 0 0", "q", "", "q"},
    {"LineCollectedWrittenNowhere", "I#<>0,1,3:", "0 1 3", "abc\r", "", ""},
    {"ShownNotWritten", "I#<>1,1,2:", "1 1 2", "ab\r", "ab", ""},
    {"BackspaceRemoves", "I#<>0,1,1:", "0 1 1", "abc\bd\r", "abc \bd", "abd"},
    {"BackspaceWithoutEchoStillWritesSpaceBackspace", "I#<>0,1,0:", "0 1 0", "ab\b\r", " \b", "a"},
    {"CrOnlyEndsTheLine", "I#<>1,1,1:", "1 1 1", "\r", "", "\r"},
    {"ModeAboveTwoTakesALine", "I#<>0,5,1:", "0 5 1", "xy\r", "xy", "xy"},
};

INSTANTIATE_TEST_SUITE_P(Input, KeyboardInput, testing::ValuesIn(kInputs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VoqTest, OnlyTheLastInputOfAGroupIsWritten) {
  type_later("ab");
  EXPECT_EQ(trace("I#<>0,0,0:<>0,0,0:"), "cmd < 0 0 0\ncmd < 0 0 0\nout 62\n");
}

TEST_F(VoqTest, ExtendedKeyArrivesAsTwoKeys) {
  pc::script_key(pc::ms_cycles(10), pc::KeyPress{pc::kKeyUp, true});
  type_later("\r");
  EXPECT_EQ(trace("I#<>0,1,0:"), "cmd < 0 1 0\nout 48\n");  // the scan code 0x48, 'H'
}

TEST_F(VoqTest, ZoneDefinitionReadsItsStringRaw) {
  std::string t = trace("I#X>4,3,0,0,99,99,5,he,o::");
  EXPECT_EQ(t, "cmd X 4 3 0 0 99 99 5 raw:68652c6f3a3a\n");
  EXPECT_EQ(voq.input.zone[3][2], 99);
  EXPECT_EQ(voq.input.zone_cmds[3][0], 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(voq.input.zone_cmds[3] + 1), 5), "he,o:");
}

TEST_F(VoqTest, ZoneNumberCorrections) {
  replay("I#X>4,99,1,2,3,4,200,abc:");  // above 47: zone 47, length 80 bytes read
  EXPECT_EQ(voq.input.zone[47][0], 1);
  EXPECT_EQ(voq.input.zone_cmds[47][0], 80);
  replay("I#X>4,+2,1,2,3,4,1,a:X>4,9998:");  // negative: read, stored nowhere
  EXPECT_EQ(voq.input.zone[2][0], 0);
  EXPECT_EQ(voq.input.zone_loopback, 1);
  replay("I#X>4,9999:");
  EXPECT_EQ(voq.input.zone[0][0], -1);
  EXPECT_EQ(voq.input.zone[47][3], -1);
  EXPECT_EQ(voq.input.zone_cmds[47][0], 80);  // the strings stay
}

TEST_F(VoqTest, ZoneChoiceWithCursorKeys) {
  replay("I#X>4,0,300,80,340,120,3,one:X>4,1,0,0,50,50,3,two:");
  // Enter at once: the start point (318, 98) is in zone 0 (the "x" after it is read by the
  // check for further Enter keys).
  type_later("\rx");
  EXPECT_EQ(trace("I#<>1,2,1:"), "cmd < 1 2 1\nout " + hex("one\r") + "\n");
  // Far up and left to (0, 0): zone 1.
  start(pc::Adapter::VGA);
  replay("I#X>4,0,300,80,340,120,3,one:X>4,1,0,0,50,50,3,two:");
  for (int i = 0; i < 30; ++i) {
    pc::script_key(pc::ms_cycles(10 + i), pc::KeyPress{pc::kKeyUp, true});
    pc::script_key(pc::ms_cycles(10 + i), pc::KeyPress{pc::kKeyLeft, true});
  }
  pc::script_type(pc::ms_cycles(50), "\r");
  EXPECT_EQ(trace("I#<>0,2,1:"), "cmd < 0 2 1\nout " + hex("two") + "\n");
}

TEST_F(VoqTest, ZoneChoiceOutsideEveryZone) {
  // No zones defined: every rectangle is (0, 0, 0, 0), so (318, 98) is in none: zone 47,
  // whose string is empty; only the CR is written.
  type_later("\r");
  EXPECT_EQ(trace("I#<>1,2,1:"), "cmd < 1 2 1\nout 0d\n");
  // With loop-back a choice outside beeps and starts again at (318, 98).
  start(pc::Adapter::VGA);
  replay("I#X>4,9998:X>4,0,318,104,318,104,2,lo:");
  type_later("\r");                                // at (318, 98): outside
  pc::script_key(pc::ms_cycles(20), pc::KeyPress{pc::kKeyDown, true});  // down: (318, 104)
  pc::script_type(pc::ms_cycles(30), "\r");
  EXPECT_EQ(trace("I#<>0,2,1:"), "out 07\ncmd < 0 2 1\nout " + hex("lo") + "\n");
}

// The headless keyboard's Enter when no key comes: it waits behind a key nobody reads (here
// through a speaker effect), and it still comes to a zone choice after a day of virtual time.
TEST_F(VoqTest, IdleEnterEndsInputLateOrBehindAWaitingKey) {
  pc::script_idle_key(pc::ms_cycles(100), '\r', 0x1C);
  EXPECT_EQ(trace("I#b>3:<>1,1,1:"), "cmd b 3\ncmd < 1 1 1\nout 0d\n");
  pc::machine_wait_cycles(pc::ms_cycles(25ull * 3600 * 1000));
  EXPECT_EQ(trace("I#<>1,2,1:"), "cmd < 1 2 1\nout 0d\n");
}

TEST_F(VoqTest, ZoneCursorLeavesTheScreenAsItWas) {
  replay("I#C>0,9:T>1,4,1:X>4,0,0,0,639,349,1,z:");
  // The cursor is drawn and erased in XOR; the write mode goes back to replace.
  pc::script_type(pc::ms_cycles(500), "\r");
  replay("I#<>0,2,0:");
  for (int y = 90; y < 107; ++y)
    for (int x = 310; x < 327; ++x) ASSERT_EQ(pixel(x, y), 0);
  EXPECT_EQ(voq.drawing.write_mode, 0);
}

TEST_F(VoqTest, UserFillPatternRedefinedAndRestored) {
  replay("I#X>1,15,1,255,129,129,129,129,129,129,255:");
  const unsigned char frame[8] = {255, 129, 129, 129, 129, 129, 129, 255};
  EXPECT_EQ(std::memcmp(voq.drawing.user_fill_pat[3].data(), frame, 8), 0);
  replay("I#X>1,15,0:");
  EXPECT_EQ(std::memcmp(voq.drawing.user_fill_pat[3].data(), org_fill_pat[3].data(), 8), 0);
  replay("I#X>1,40,1,1,2,3,4,5,6,7,8:");  // pattern outside 12..23 is 12
  EXPECT_EQ(voq.drawing.user_fill_pat[0][7], 8);
}

TEST_F(VoqTest, SettingsCorrections) {
  replay("I#X>6,0,99:X>7,1:X>5,2,65,3:X>5,3,66,4:X>3,0,5,2,3:");
  EXPECT_EQ(voq.input.pc_step_x, 1);
  EXPECT_EQ(voq.input.pc_step_y, 15);
  EXPECT_EQ(voq.input.ad_sync, 1);
  EXPECT_EQ(voq.input.x_on, 3);
  EXPECT_EQ(voq.input.x_on_char, 65);
  EXPECT_EQ(voq.input.x_times, 3);
  EXPECT_EQ(voq.input.x_off_char, 66);
  EXPECT_EQ(voq.input.x_times_x, 4);
  replay("I#X>5,4:");
  EXPECT_EQ(voq.input.x_on_char, 17);
  EXPECT_EQ(voq.input.x_off_char, 19);
  EXPECT_EQ(voq.input.x_times, 1);
  EXPECT_EQ(trace("I#X>9,1,2:"), "cmd X 9\ncmd 1\nout " + hex("2:") + "\n");  // reads nothing more
}

TEST_F(VoqTest, ScatterPlotsCountPointsInTheRectangle) {
  replay("I#C>0,12:X>0,100,100,50,20,200:");
  int inside = 0;
  for (int y = 90; y < 130; ++y)
    for (int x = 90; x < 160; ++x) {
      if (pixel(x, y) != 12) continue;
      ++inside;
      EXPECT_TRUE(x >= 100 && x < 150 && y >= 100 && y < 120) << x << "," << y;
    }
  EXPECT_GT(inside, 100);
}

TEST_F(VoqTest, PaletteCycling) {
  replay("I#X>8,1,1,1,1:");  // save the palette
  uint64_t before = pc::machine_cycles();
  replay("I#X>8,1,14,3,100:");
  EXPECT_NEAR(static_cast<double>(pc::machine_cycles() - before) / pc::kPitHz, 0.4, 0.02);
  pc::palettetype pal;
  pc::getpalette(&pal);
  // Four rotations of 1..14 by one place: entry v has the colour of v - 4.
  const int standard[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  for (int v = 1; v <= 14; ++v) EXPECT_EQ(pal.colors[v], standard[(v - 1 - 4 + 14) % 14 + 1]) << v;
  EXPECT_EQ(pal.colors[15], 63);
  replay("I#X>8,0,0,0,0:");
  pc::getpalette(&pal);
  for (int v = 0; v < 16; ++v) EXPECT_EQ(pal.colors[v], standard[v]);
  // Downwards: from 5 to 2 once (cycles 0 restores instead, so 1 = two rotations).
  replay("I#X>8,5,2,1,0:");
  pc::getpalette(&pal);
  EXPECT_EQ(pal.colors[5], 3);
  EXPECT_EQ(pal.colors[2], 4);
}

}  // namespace
}  // namespace voqbrush

namespace voqbrush {
namespace {

TEST_F(VoqTest, QueryReportsTheMusicAbility) {
  struct Case {
    bool card;
    const char* expected;
  };
  for (Case c : {Case{true, "out 313a\ncmd ? 2\n"}, Case{false, "out 303a\ncmd ? 2\n"}}) {
    pc::MachineConfig config;
    config.fm_card = c.card;
    pc::machine_reset(config);
    voq_session_start(true);  // looks for the card, as start-up does
    std::string t = trace("I#?>2:");
    EXPECT_EQ(t, c.expected) << c.card;
  }
}

}  // namespace
}  // namespace voqbrush
