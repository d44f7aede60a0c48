// The language's state after voq_reset_state: every part as start-up leaves it, so that a
// replay after a reset reads, writes and draws what it does on a fresh start, whatever the
// replays before it changed; the display that start-up set up stays.
#include <string>
#include <vector>

#include "platform/graphics/display.h"
#include "platform/host/host.h"
#include "voq/state.h"
#include "voq_fixture.h"

namespace voqbrush {
namespace {

// Changes something in every part: colours, marker, fill pattern, a user pattern, hollow,
// scaling, the current text, the random range, a loop's list, typed input, a zone and its
// string, the loop-back flag, flow control, cursor steps, music sync, the saved palette and
// the captured image.
const std::string kChangeEverything =
    "I#C>0,4:C>1,5:C>2,6:C>3,7:T>1,3,2:A>15:X>1,15,1,255,129,129,129,129,129,129,255:H>1:"
    "g>2:W>0,0,Changed@X>2,50,60:&>0,2,1,0,H,1,0:<>1,1,0:X>4,47,0,0,639,349,2,hi:X>4,9998:"
    "X>5,2,65,3:X>6,1,15:X>7,1:X>8,1,1,1,1:G>0,0,0,0,20,20,300,300:\r\n";

// Reads back what kChangeEverything changed: a marker, a filled rectangle, a scaled line,
// the current text drawn by a loop, the held image, a zone choice and the resolution.
const std::string kProbe =
    "I#P>100,100:Z>200,50,260,90:L>0,150,639,150:&>0,1,1,0,W,2,x,200:G>2,0,400,10:"
    "<>0,2,1:?>1:\r\n";

class LanguageState : public VoqTest {
 protected:
  // Keys typed a little after now.
  static void type_soon(const std::string& keys) {
    pc::script_type(pc::machine_cycles() + pc::ms_cycles(10), keys);
  }
  // The probe's account and the picture it leaves.
  struct Outcome {
    std::string trace;
    std::vector<uint8_t> picture;
  };
  Outcome probe() {
    pc::cleardevice();
    pc::gotoxy(1, 1);
    type_soon("\r");
    Outcome o;
    o.trace = trace(kProbe);
    const uint8_t* page = pc::page_pixels(0);
    o.picture.assign(page, page + 640 * 350);
    return o;
  }
};

TEST_F(LanguageState, ResetPutsEveryPartBackAsStartUpLeftIt) {
  const voq_state fresh = voq;
  type_soon("ab\r");
  replay(kChangeEverything);
  // The fixture reaches every part, so each comparison below can fail.
  EXPECT_NE(voq.reader, fresh.reader);
  EXPECT_NE(voq.loops, fresh.loops);
  EXPECT_NE(voq.drawing, fresh.drawing);
  EXPECT_NE(voq.input, fresh.input);
  EXPECT_NE(voq.screen, fresh.screen);
  voq_reset_state();
  EXPECT_EQ(voq.reader, fresh.reader);
  EXPECT_EQ(voq.loops, fresh.loops);
  EXPECT_EQ(voq.drawing, fresh.drawing);
  EXPECT_EQ(voq.input, fresh.input);
  EXPECT_EQ(voq.screen, fresh.screen);
}

TEST_F(LanguageState, ReplayAfterResetIsTheReplayOfAFreshStart) {
  const Outcome first = probe();
  start(pc::Adapter::VGA);
  type_soon("ab\r");
  replay(kChangeEverything);
  const Outcome changed = probe();
  ASSERT_NE(changed.trace, first.trace);
  ASSERT_TRUE(changed.picture != first.picture);
  voq_reset_state();
  const Outcome again = probe();
  EXPECT_EQ(again.trace, first.trace);
  EXPECT_TRUE(again.picture == first.picture);
}

TEST_F(LanguageState, ResetKeepsTheDisplayStartUpSetUp) {
  struct Case {
    pc::Adapter adapter;
    const char* before;
    uint8_t rez;       // the mode the display is left in
    uint8_t rez_at_3;  // 'R' 3 afterwards: 640x480 only on a VGA
  };
  const Case cases[] = {
      {pc::Adapter::VGA, "I#R>1:", 1, 3},
      {pc::Adapter::VGA, "I#R>3:", 3, 3},
      {pc::Adapter::EGA256, "I#R>1:", 1, 2},
  };
  for (const Case& c : cases) {
    start(c.adapter);
    replay(c.before);
    voq_reset_state();
    EXPECT_EQ(voq.screen.VOQ_rez, c.rez) << c.before;
    replay("I#R>3:");
    EXPECT_EQ(voq.screen.VOQ_rez, c.rez_at_3) << c.before;
    // The image buffer is still there: a copy through it works.
    replay("I#C>2,5:B>0,0,9,9,0:G>0,0,0,0,9,9,100,100:");
    EXPECT_EQ(pixel(105, 105), 5) << c.before;
  }
}

}  // namespace
}  // namespace voqbrush
