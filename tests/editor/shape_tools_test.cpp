// The shape tools driven by scripted mouse and keys: what each records for a table of user
// actions, what they draw, and that their rubber bands are visible while the mouse rests and
// leave the picture exactly as it was.
#include "editor/shape_tools.h"

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "editor_fixture.h"
#include "tests/temp_folder.h"
#include "mouse/mousertn.h"
#include "platform/graphics/display.h"
#include "voq/state.h"

namespace voqbrush {
namespace {

// Scripts mouse and key events against the drawing tools, runs a tool over them, and compares the
// recorded command text and the pixels with what is expected. Helpers queue events at the time
// held in at_, and the whole script must be queued before the tool is called, because the call
// does not return until the tool leaves. run_tool adds a close event after the script, so that a
// tool which goes on waiting becomes a failed test and not a hang. Tables of cases go through
// run_cases, which calls SetUp before each script; tests that look at pixels call SetUp themselves
// between runs.
class ShapeTools : public EditorTest {
 public:
  // The scripted actions, for the tables of cases.
  using EditorTest::click;
  using EditorTest::down;
  using EditorTest::key;
  using EditorTest::move;
  using EditorTest::recorded;
  using EditorTest::SetUp;
  using EditorTest::tap;
  using EditorTest::up;
  using EditorTest::wait;
  using EditorTest::at_;

  // Both buttons pressed at one instant and released.
  void both() {
    down_both();
    up_both();
    wait(200);
  }
  // Moves there and rests, so that the tool shows its rubber band there.
  void rest(int x, int y) {
    move(x, y);
    wait(300);
  }
  // A left press that arrives together with a move, in one report of the mouse.
  void press_moving_to(int x, int y) {
    // Both events carry the same at_, since no wait comes between them. The tool therefore gets no
    // chance to redraw its rubber band at the new place before it sees the press, and that is what
    // separates a tool using the band's last position from one using the position of the press.
    pc::script_mouse_move(at_, x, y);
    pc::script_mouse_button(at_, 0, true);
    wait(100);
    up(0);
    wait(200);
  }
  // A right press held past the bar tool's half-second wait, then released.
  void hold_right(int x, int y) {
    move(x, y);
    down(1);
    // The 700 ms leave a margin of 200 ms over the half second; a shorter hold would turn this
    // into the quick right click that does not start a bar.
    wait(700);
    up(1);
    wait(200);
  }

  static std::vector<uint8_t> page() {
    // One byte is copied per pixel. The vector is a copy, so a picture kept from before a run
    // stays as it was while the tool draws into the page.
    const uint8_t* p = pc::page_pixels(0);
    return std::vector<uint8_t>(p, p + pc::kScreenWidth * pc::display().height);
  }
};

// One row of a table. The actions queue events and are finished before the tool starts. The
// recorded text is compared whole: a line opens with CR LF and I#, and a command is a letter, a >
// sign, its numbers and a colon.
struct Case {
  const char* name;
  std::function<void(ShapeTools&)> actions;
  std::string recorded;
};

// Thrown by the close hook when a tool still waits after its script.
struct ScriptUsedUp {};

// Runs a tool until the user leaves it; false (and a failure) if it was still waiting a minute
// of machine time after the last action.
bool run_tool(ShapeTools& t, const std::function<void()>& tool) {
  // The close is timed from at_, so this must come after the script has been queued; read earlier,
  // at_ would put the close in the middle of the actions.
  pc::script_close(t.at_ + pc::ms_cycles(60000));
  // The tool is in a loop of its own when the close arrives, so the hook throws to unwind out of
  // it and back to the catch below.
  pc::host_set_close_hook([] { throw ScriptUsedUp{}; });
  bool left = true;
  try {
    tool();
  } catch (ScriptUsedUp) {
    left = false;
  }
  // Reached on both paths. A hook left in place could throw on a later close, when no try block is
  // there to catch it.
  pc::host_set_close_hook(nullptr);
  // A non-fatal check, so the caller still compares what was recorded and a table goes on to its
  // next case.
  EXPECT_TRUE(left) << "the tool did not leave";
  return left;
}

// Runs each case on a fresh machine: the actions are queued, then the tool runs until the user
// leaves it.
void run_cases(ShapeTools& t, const std::vector<Case>& cases, const std::function<void()>& tool) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The test framework has already called SetUp once for the test. It is called again here
    // because colours, recorded commands and unread events of one case must not reach the next,
    // and it has to come before the actions, which queue on the new machine.
    t.SetUp();
    c.actions(t);
    run_tool(t, tool);
    EXPECT_EQ(ShapeTools::recorded(), c.recorded);
  }
}

TEST_F(ShapeTools, PointsRecordedForEachTable) {
  const std::vector<Case> cases = {
      {"one click", [](ShapeTools& t) { t.click(100, 50); t.both(); }, "\r\nI#P>100,50:"},
      {"a press held still records one point",
       [](ShapeTools& t) {
         // The position stays the same for the half second of the press, so the tool sees the
         // button down again and again but records a single P.
         t.move(100, 50);
         t.down(0);
         t.wait(500);
         t.up(0);
         t.both();
       },
       "\r\nI#P>100,50:"},
      {"dragging leaves a trail",
       [](ShapeTools& t) {
         // One press passes through three positions, and each new one adds a P; a change in x
         // alone, from 10,20 to 11,20, is enough.
         t.move(10, 20);
         t.down(0);
         t.move(11, 20);
         t.move(12, 22);
         t.up(0);
         t.both();
       },
       "\r\nI#P>10,20:P>11,20:P>12,22:"},
      {"a second click at the same place is the repeated point",
       [](ShapeTools& t) { t.click(30, 40); t.click(30, 40); t.click(31, 40); t.both(); },
       "\r\nI#P>30,40:P>31,40:"},
      {"right button and keys do nothing",
       [](ShapeTools& t) { t.click(30, 40, 1); t.key(27); t.key('x'); t.both(); }, ""},
  };
  // Each script in this table ends with both(), which is what makes poly_draw return. A case
  // without it would run into the close event and fail.
  run_cases(*this, cases, [] { poly_draw(); });
}

TEST_F(ShapeTools, PointDrawsThePixelOrTheMarkerInTheMarkerColour) {
  voq.drawing.C_color[0] = 12;
  click(200, 100);
  both();
  run_tool(*this, [] { poly_draw(); });
  EXPECT_EQ(pixel(200, 100), 12);
  SetUp();
  voq.drawing.C_color[0] = 5;
  voq.drawing.p_marker[0] = 4;  // square, size 1: corners 4 pixels out
  click(200, 100);
  both();
  run_tool(*this, [] { poly_draw(); });
  EXPECT_EQ(pixel(196, 96), 5);
  EXPECT_EQ(pixel(204, 104), 5);
  // The centre keeps the background colour: the square marker is an outline, and it is drawn in
  // place of the single pixel, not in addition to it.
  EXPECT_EQ(pixel(200, 100), 0);
  EXPECT_EQ(recorded(), "\r\nI#P>200,100:");
  // In XOR mode a marker held still is drawn once, not again on every poll.
  SetUp();
  voq.drawing.p_marker[0] = 4;
  pc::setwritemode(pc::XOR_MODE);
  move(200, 100);
  down(0);
  wait(777);
  up(0);
  both();
  run_tool(*this, [] { poly_draw(); });
  // The middle of the square's top edge, 4 pixels above the centre. Over background 0 an odd
  // number of XOR drawings leaves 15 here and an even number leaves 0, so a marker redrawn during
  // the 777 ms hold could vanish.
  EXPECT_EQ(pixel(200, 96), 15);
  EXPECT_EQ(recorded(), "\r\nI#P>200,100:");
}

// L gives both ends of a segment. D gives just the far end and starts where the command before it
// stopped, so a chain is one L followed by Ds.
TEST_F(ShapeTools, LineChainsRecordedForEachTable) {
  const std::vector<Case> cases = {
      {"the first click only places the anchor",
       [](ShapeTools& t) { t.click(100, 100); t.both(); }, ""},
      {"three clicks: L then D",
       [](ShapeTools& t) { t.click(100, 100); t.click(200, 150); t.click(300, 120); t.both(); },
       "\r\nI#L>100,100,200,150:D>300,120:"},
      {"a right click ends the chain, the next one starts with L",
       [](ShapeTools& t) {
         // The right click at 250,150 adds no segment and forgets the last end. The click at 10,10
         // is then a new anchor, and the segment to 20,30 has to be an L.
         t.click(100, 100);
         t.click(200, 150);
         t.click(250, 150, 1);
         t.click(10, 10);
         t.click(20, 30);
         t.click(40, 30);
         t.both();
       },
       "\r\nI#L>100,100,200,150:L>10,10,20,30:D>40,30:"},
      {"the segment ends where the rubber line rested, not at the press",
       [](ShapeTools& t) {
         t.click(100, 100);
         t.rest(200, 150);
         // The press is at 400,300, but the band was last drawn to 200,150 and that is the end
         // recorded. The rectangle and circle tools differ: they take the position of the press.
         t.press_moving_to(400, 300);
         t.both();
       },
       "\r\nI#L>100,100,200,150:"},
      {"a line closed by its byte count: the next segment gives both ends",
       [](ShapeTools& t) {
         // The first point is the anchor and the other five make segments. After the fourth
         // segment the line holds 4 + 18 + 3 * 10 = 52 bytes and is closed. A D at the head of the
         // next line would have no start, so the fifth segment is an L that repeats 200,200.
         for (auto [x, y] : {std::pair{100, 100}, {300, 200}, {500, 100}, {300, 300}, {200, 200}, {210, 210}})
           t.click(x, y);
         t.both();
       },
       "\r\nI#L>100,100,300,200:D>500,100:D>300,300:D>200,200:\r\nI#L>200,200,210,210:"},
      {"both buttons while the press is released leave without a segment",
       [](ShapeTools& t) {
         t.click(100, 100);
         t.click(200, 150);
         t.rest(300, 200);
         // The left button comes up while the right one is still down, so the tool meets both
         // buttons in the middle of a click and leaves without recording the segment to 300,200.
         t.down(0);
         t.down(1);
         t.up(0);
         t.up(1);
         // Proves that the tool has left: if it were still running, this click would add
         // D>400,100. The last click of the Esc case does the same with 300,100.
         t.click(400, 100);
       },
       "\r\nI#L>100,100,200,150:"},
      {"Esc leaves the tool",
       [](ShapeTools& t) {
         t.click(100, 100);
         t.click(200, 150);
         t.key(27);
         t.click(300, 100);
       },
       "\r\nI#L>100,100,200,150:"},
      {"other keys are dropped",
       [](ShapeTools& t) {
         t.click(100, 100);
         // The key comes while the anchor is set, and the anchor survives it; in the rectangle and
         // bar tools a key at this stage drops the figure.
         t.key('a');
         t.click(200, 150);
         t.both();
       },
       "\r\nI#L>100,100,200,150:"},
      {"taps are clicks",
       [](ShapeTools& t) {
         t.tap(50, 50);
         t.tap(100, 150);
         t.tap(150, 50);
         t.both();
       },
       "\r\nI#L>50,50,100,150:D>150,50:"},
      {"a tap of the right button ends the chain",
       [](ShapeTools& t) {
         t.tap(50, 50);
         t.tap(100, 150);
         t.move(120, 150);
         // tap takes no button, so the right tap is queued by hand, with the press and the release
         // at the same at_.
         pc::script_mouse_button(t.at_, 1, true);
         pc::script_mouse_button(t.at_, 1, false);
         t.wait(300);
         t.tap(10, 10);
         t.tap(20, 30);
         t.both();
       },
       "\r\nI#L>50,50,100,150:L>10,10,20,30:"},
  };
  run_cases(*this, cases, [] { line_draw(); });
}

// A tap (press and release together) is a click in every tool.
TEST_F(ShapeTools, TapsAreClicksInEveryTool) {
  struct ToolCase {
    const char* name;
    std::function<void()> tool;
    std::vector<std::pair<int, int>> taps;
    std::string recorded;
  };
  const ToolCase cases[] = {
      {"point", [] { poly_draw(); }, {{30, 40}}, "\r\nI#P>30,40:"},
      {"line", [] { line_draw(); }, {{50, 50}, {100, 150}}, "\r\nI#L>50,50,100,150:"},
      {"rectangle", [] { make_rectangle(); }, {{50, 50}, {150, 100}}, "\r\nI#Z>50,50,150,100:"},
      {"bar", [] { make_bar(0); }, {{50, 50}, {150, 100}}, "\r\nI#B>50,50,150,100,1:"},
      {"circle", [] { make_ellipse(1); }, {{300, 100}, {330, 100}}, "\r\nI#O>300,100,30:"},
  };
  for (const ToolCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    for (auto [x, y] : c.taps) tap(x, y);
    // Once is enough even for make_bar, because its box is finished by now. With a box still open,
    // the first press of both buttons would just cancel it.
    both();
    run_tool(*this, c.tool);
    EXPECT_EQ(recorded(), c.recorded);
  }
}

TEST_F(ShapeTools, LineChainAcrossALineClosedByItsFifthCommand) {
  // Three commands stored ahead leave room for two more before the fifth closes the line. The
  // chain fills it with L>10,10,20,20 and D>30,30, and the next segment opens a new line as an L
  // from 30,30.
  cmd_store('C', 1, 1);
  cmd_store('C', 1, 2);
  cmd_store('C', 1, 3);
  for (auto [x, y] : {std::pair{10, 10}, {20, 20}, {30, 30}, {40, 40}, {50, 40}}) click(x, y);
  both();
  run_tool(*this, [] { line_draw(); });
  EXPECT_EQ(recorded(), "\r\nI#C>1,1:C>1,2:C>1,3:L>10,10,20,20:D>30,30:\r\nI#L>30,30,40,40:D>50,40:");
}

TEST_F(ShapeTools, LineSegmentsAreDrawnInTheLineColourAndTheBandIsGone) {
  voq.drawing.C_color[1] = 9;
  click(100, 100);
  click(200, 100);
  rest(300, 200);  // a rubber line shown, then erased when the tool leaves
  both();
  run_tool(*this, [] { line_draw(); });
  EXPECT_EQ(pixel(150, 100), 9);
  // The middle of the rubber line from 200,100 to 300,200, away from the recorded segment, so a
  // colour here would be a remnant of the band.
  EXPECT_EQ(pixel(250, 150), 0);
}

// The left press that fixes a far corner also serves as the first corner of the next box, so three
// clicks give two boxes. Bars do not chain in this way: two of them take four clicks.
TEST_F(ShapeTools, RectanglesRecordedForEachTable) {
  const std::vector<Case> cases = {
      {"corner, far corner", [](ShapeTools& t) { t.click(100, 100); t.click(200, 150); t.both(); },
       "\r\nI#Z>100,100,200,150:"},
      {"the held press starts the next box at the same point",
       [](ShapeTools& t) { t.click(100, 100); t.click(200, 150); t.click(300, 200); t.both(); },
       "\r\nI#Z>100,100,200,150:Z>200,150,300,200:"},
      {"both clicks at one point: nothing", [](ShapeTools& t) { t.click(100, 100); t.click(100, 100); t.both(); }, ""},
      {"far corner left of the first: no width", [](ShapeTools& t) { t.click(100, 100); t.click(50, 150); t.both(); }, ""},
      {"far corner above the first: no height", [](ShapeTools& t) { t.click(100, 100); t.click(150, 40); t.both(); }, ""},
      {"far corner fixed with the right button",
       [](ShapeTools& t) { t.click(100, 100); t.click(200, 150, 1); t.click(10, 10); t.click(20, 20); t.both(); },
       "\r\nI#Z>10,10,20,20:"},
      {"a key during the box drops it, the tool goes on",
       [](ShapeTools& t) {
         // After the key the click at 10,10 must count as a first corner. If the corner at 100,100
         // were kept, the recorded box could not start at 10,10.
         t.click(100, 100);
         t.rest(200, 150);
         t.key('x');
         t.click(10, 10);
         t.click(20, 20);
         t.both();
       },
       "\r\nI#Z>10,10,20,20:"},
      {"the far corner is the position of the press",
       [](ShapeTools& t) { t.click(100, 100); t.rest(200, 150); t.press_moving_to(250, 170); t.both(); },
       "\r\nI#Z>100,100,250,170:"},
      {"both buttons cancel the box and leave at the next poll",
       [](ShapeTools& t) { t.click(100, 100); t.rest(200, 150); t.both(); t.click(10, 10); t.click(20, 20); t.both(); },
       ""},
      {"a key before a first corner leaves", [](ShapeTools& t) { t.key('q'); t.click(10, 10); t.click(20, 20); t.both(); },
       ""},
  };
  run_cases(*this, cases, [] { make_rectangle(); });
}

TEST_F(ShapeTools, RectangleIsFilledUnlessHollow) {
  voq.drawing.C_color[1] = 4;
  voq.drawing.C_color[2] = 6;
  click(100, 100);
  click(200, 150);
  both();
  run_tool(*this, [] { make_rectangle(); });
  // x = 100 is the left edge, in line colour 4, and 150,120 lies inside, in fill colour 6.
  EXPECT_EQ(pixel(100, 120), 4);
  EXPECT_EQ(pixel(150, 120), 6);
  // This also puts the colours back, which is why the hollow box below has an outline of 15 and
  // not 4.
  SetUp();
  voq.drawing.hollow = 1;
  click(100, 100);
  click(200, 150);
  both();
  run_tool(*this, [] { make_rectangle(); });
  EXPECT_EQ(pixel(200, 120), 15);
  EXPECT_EQ(pixel(150, 120), 0);
  EXPECT_EQ(recorded(), "\r\nI#Z>100,100,200,150:");
}

// The last number tells how the far corner was fixed: 1 for the left button, which gives an
// outline, and 0 for the right, which gives none. A far corner left of the first is pulled to the
// first one's x, so 50 becomes 100.
TEST_F(ShapeTools, BarsRecordedForEachTable) {
  const std::vector<Case> cases = {
      {"left far corner: outlined bar", [](ShapeTools& t) { t.click(100, 100); t.click(200, 150); t.both(); t.both(); },
       "\r\nI#B>100,100,200,150,1:"},
      {"right far corner: plain bar", [](ShapeTools& t) { t.click(100, 100); t.click(200, 150, 1); t.both(); t.both(); },
       "\r\nI#B>100,100,200,150,0:"},
      {"a bar started with the right button held",
       [](ShapeTools& t) { t.hold_right(100, 100); t.click(200, 150, 1); t.both(); t.both(); },
       "\r\nI#B>100,100,200,150,0:"},
      {"a quick right click does not start a bar",
       [](ShapeTools& t) { t.click(100, 100, 1); t.wait(600); t.click(200, 150); t.click(220, 170); t.both(); t.both(); },
       "\r\nI#B>200,150,220,170,1:"},
      {"far corner left of the first: equal x",
       [](ShapeTools& t) { t.click(100, 100); t.click(50, 150); t.both(); t.both(); }, "\r\nI#B>100,100,100,150,1:"},
      {"both buttons cancel the bar; a second press of both leaves",
       [](ShapeTools& t) {
         // The first both() cancels the open bar but stays in the tool, so the two clicks after it
         // still make a bar. Of the two at the end, one is enough to leave when no bar is open.
         t.click(100, 100);
         t.rest(200, 150);
         t.both();
         t.click(10, 10);
         t.click(30, 40);
         t.both();
         t.both();
       },
       "\r\nI#B>10,10,30,40,1:"},
      {"a key during the box drops it", [](ShapeTools& t) { t.click(100, 100); t.rest(200, 150); t.key('x'); t.both(); },
       ""},
      {"a key while waiting for a corner leaves", [](ShapeTools& t) { t.key('x'); t.click(10, 10); t.click(30, 40); t.both(); },
       ""},
  };
  run_cases(*this, cases, [] { make_bar(0); });
}

// The number before the last is the depth, which in these cases is half the width but at least 2:
// 140 - 100 = 40 gives 20, 103 - 100 = 3 gives 1 and is raised to 2, and a far corner at 90 counts
// as width 0 and also gives 2.
TEST_F(ShapeTools, ThreeDBarsRecordTheirDepth) {
  const std::vector<Case> cases = {
      {"3 wide: depth 2", [](ShapeTools& t) { t.click(100, 100); t.click(103, 150); t.both(); t.both(); },
       "\r\nI#B>100,100,103,150,2,1:"},
      {"40 wide: depth 20", [](ShapeTools& t) { t.click(100, 100); t.click(140, 150); t.both(); t.both(); },
       "\r\nI#B>100,100,140,150,20,1:"},
      {"no width: depth 2", [](ShapeTools& t) { t.click(100, 100); t.click(90, 150); t.both(); t.both(); },
       "\r\nI#B>100,100,100,150,2,1:"},
      {"a right far corner draws nothing", [](ShapeTools& t) { t.click(100, 100); t.click(140, 150, 1); t.both(); t.both(); },
       ""},
  };
  run_cases(*this, cases, [] { make_bar(1); });
}

TEST_F(ShapeTools, BarsAreFilledAndOutlinedInTheLineColour) {
  voq.drawing.C_color[1] = 4;
  voq.drawing.C_color[2] = 6;
  click(100, 100);
  click(200, 150);
  click(300, 100);
  click(400, 150, 1);
  both();
  both();
  run_tool(*this, [] { make_bar(0); });
  EXPECT_EQ(pixel(100, 120), 4);  // outlined bar
  EXPECT_EQ(pixel(150, 120), 6);
  EXPECT_EQ(pixel(300, 120), 6);  // plain bar: no outline
  EXPECT_EQ(recorded(), "\r\nI#B>100,100,200,150,1:B>300,100,400,150,0:");
}

TEST_F(ShapeTools, CirclesAndOvalsRecordedForEachTable) {
  // The radius is the horizontal distance alone: the point 320,100 is 50 above the centre 300,150,
  // yet the radius is 320 - 300 = 20. A distance of zero or less is replaced by 3.
  const std::vector<Case> circles = {
      {"radius point right of the centre", [](ShapeTools& t) { t.click(300, 150); t.click(320, 100); t.both(); },
       "\r\nI#O>300,150,20:"},
      {"radius point left of the centre: 3", [](ShapeTools& t) { t.click(300, 150); t.click(250, 150); t.both(); },
       "\r\nI#O>300,150,3:"},
      {"radius point at the centre: 3", [](ShapeTools& t) { t.click(300, 150); t.click(300, 150); t.both(); },
       "\r\nI#O>300,150,3:"},
      {"the radius is the position of the press",
       [](ShapeTools& t) { t.click(300, 150); t.rest(320, 150); t.press_moving_to(340, 150); t.both(); },
       "\r\nI#O>300,150,40:"},
      {"a right click drops the circle, the tool goes on",
       [](ShapeTools& t) { t.click(300, 150); t.click(320, 150, 1); t.click(100, 100); t.click(110, 100); t.both(); },
       "\r\nI#O>100,100,10:"},
      {"both buttons drop the circle and leave",
       [](ShapeTools& t) { t.click(300, 150); t.rest(320, 150); t.both(); t.click(100, 100); t.click(110, 100); t.both(); },
       ""},
      {"keys do not leave; Esc gives a fresh mouse",
       [](ShapeTools& t) {
         t.key('q');
         t.key(27);
         t.click(300, 150);
         t.key('q');  // during the rubber circle: read afterwards
         // Neither key dropped the centre, so the radius is 305 - 300 = 5.
         t.click(305, 150);
         t.both();
       },
       "\r\nI#O>300,150,5:"},
      {"a right press waiting for a centre is ignored",
       [](ShapeTools& t) { t.click(300, 150, 1); t.click(200, 100); t.click(230, 100); t.both(); }, "\r\nI#O>200,100,30:"},
  };
  run_cases(*this, circles, [] { make_ellipse(1); });

  // An oval takes its two radii separately, 340 - 300 = 40 and 170 - 150 = 20. The 3 is no lower
  // limit: in the last case 101 - 100 = 1 is kept as 1.
  const std::vector<Case> ovals = {
      {"radii, not the far point", [](ShapeTools& t) { t.click(300, 150); t.click(340, 170); t.both(); },
       "\r\nI#Q>300,150,40,20:"},
      {"far point above and left: 3 and 3", [](ShapeTools& t) { t.click(300, 150); t.click(200, 100); t.both(); },
       "\r\nI#Q>300,150,3,3:"},
      {"two ovals", [](ShapeTools& t) { t.click(300, 150); t.click(310, 180); t.click(100, 100); t.click(150, 101); t.both(); },
       "\r\nI#Q>300,150,10,30:Q>100,100,50,1:"},
  };
  run_cases(*this, ovals, [] { make_ellipse(2); });
}

TEST_F(ShapeTools, CirclesAreFilledUnlessHollowAndThin) {
  voq.drawing.C_color[1] = 4;
  voq.drawing.C_color[2] = 6;
  click(300, 150);
  click(340, 150);
  both();
  run_tool(*this, [] { make_ellipse(1); });
  // The rightmost point of the circle, 300 + 40, so it has the line colour. The pixel two further
  // out shows whether the outline is thicker than it should be.
  EXPECT_EQ(pixel(340, 150), 4);
  EXPECT_EQ(pixel(342, 150), 0);  // drawn thin, not with the band's thickness
  EXPECT_EQ(pixel(300, 150), 6);
  EXPECT_EQ(pixel(320, 150), 6);
  SetUp();
  voq.drawing.hollow = 1;
  click(300, 150);
  click(340, 170);
  both();
  run_tool(*this, [] { make_ellipse(2); });
  // The oval has radii 40 and 20, so this is its rightmost point; 320,150 is inside and stays
  // empty because the figure is hollow.
  EXPECT_EQ(pixel(340, 150), 15);
  EXPECT_EQ(pixel(320, 150), 0);
}

// The picture of a replay: the rubber bands must come and go over something.
void draw_scenery() {
  // Sixteen stripes of 40 pixels cover the full 640, one for each colour. A band erased by
  // painting one fixed colour could match one stripe at most and would leave marks on the others.
  for (int i = 0; i < 16; ++i) {
    pc::setfillstyle(pc::SOLID_FILL, i);
    pc::bar(i * 40, 0, i * 40 + 39, 349);
  }
  pc::setcolor(14);
  pc::line(0, 0, 639, 349);
}

TEST_F(ShapeTools, CancelledBandsLeaveThePictureAsItWas) {
  struct Band {
    const char* name;
    std::function<void(ShapeTools&)> actions;
    std::function<void()> tool;
  };
  // Several scripts rest at two places, so a band must be taken away both when the mouse moves on
  // and when the figure is cancelled. No script finishes its figure, as a finished one would
  // change the picture for good.
  const std::vector<Band> bands = {
      {"line, chain ended with the right button",
       [](ShapeTools& t) { t.click(100, 100); t.rest(300, 200); t.rest(310, 60); t.click(310, 60, 1); t.both(); },
       [] { line_draw(); }},
      {"rectangle, both buttons", [](ShapeTools& t) { t.click(100, 100); t.rest(300, 200); t.rest(330, 250); t.both(); },
       [] { make_rectangle(); }},
      {"bar, a key", [](ShapeTools& t) { t.click(100, 100); t.rest(300, 200); t.key('x'); t.both(); },
       [] { make_bar(1); }},
      {"circle, right button", [](ShapeTools& t) { t.click(300, 150); t.rest(380, 150); t.click(420, 150, 1); t.both(); },
       [] { make_ellipse(1); }},
      {"oval, both buttons", [](ShapeTools& t) { t.click(300, 150); t.rest(380, 190); t.rest(390, 200); t.both(); },
       [] { make_ellipse(2); }},
  };
  for (const Band& b : bands) {
    SCOPED_TRACE(b.name);
    SetUp();
    draw_scenery();
    // Taken after the scenery and before the tool runs. The actions on the next line just queue
    // events, so they draw nothing yet.
    const std::vector<uint8_t> before = page();
    b.actions(*this);
    run_tool(*this, b.tool);
    EXPECT_EQ(recorded(), "");
    // The whole page is compared, so a remnant is found wherever the band has been, not just at
    // its last place.
    EXPECT_TRUE(page() == before);
  }
}

// The visual page at one moment, as a PNG the machine wrote, through the palette.
std::vector<uint8_t> read_snapshot(const std::string& path) {
  int w = 0, h = 0, n = 0;
  // The final 3 asks for three bytes per pixel whatever the file holds; lit counts on that layout.
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 3);
  // An unreadable or absent file gives an empty vector, which the caller checks for before it
  // looks at a pixel.
  if (!data) return {};
  std::vector<uint8_t> rgb(data, data + size_t(w) * h * 3);
  stbi_image_free(data);
  // The same two file names serve for each band. Without the removal, a snapshot that was not
  // written would go unnoticed and the picture of the band before it would be read.
  std::remove(path.c_str());
  return rgb;
}

bool lit(const std::vector<uint8_t>& rgb, int x, int y) {
  // Rows follow one another, three bytes to a pixel: with a width of 640, the pixel 200,100 starts
  // at (100 * 640 + 200) * 3 = 192600. A position outside the picture makes at() throw.
  const size_t i = (size_t(y) * pc::kScreenWidth + x) * 3;
  return rgb.at(i) != 0 || rgb.at(i + 1) != 0 || rgb.at(i + 2) != 0;
}

TEST_F(ShapeTools, ABandIsOnTheScreenWhileTheMouseRests) {
  struct Band {
    const char* name;
    std::function<void()> tool;
    int anchor_x, anchor_y;  // the click that starts the figure
    int rest_x, rest_y;      // where the mouse rests
    int x, y;                // a pixel of the band shown there
  };
  // The pixel lies on the outline that the resting place gives. For the oval the radii are 340 -
  // 300 = 40 and 190 - 150 = 40, so its lowest point is 300,190; for the bar it is on the bottom
  // edge, y = 200.
  const std::vector<Band> bands = {
      {"line", [] { line_draw(); }, 100, 100, 300, 100, 200, 100},
      {"rectangle", [] { make_rectangle(); }, 100, 100, 300, 200, 300, 150},
      {"bar", [] { make_bar(0); }, 100, 100, 300, 200, 200, 200},
      {"circle", [] { make_ellipse(1); }, 300, 150, 340, 150, 340, 150},
      {"oval", [] { make_ellipse(2); }, 300, 150, 340, 190, 300, 190},
  };
  const TempFolder folder("band_snapshot");
  const std::string shot = (folder.path / "band_").string();
  for (const Band& b : bands) {
    SCOPED_TRACE(b.name);
    SetUp();
    click(b.anchor_x, b.anchor_y);
    rest(b.rest_x, b.rest_y);
    // Queued for the end of the rest, while the tool is still running. It has to be caught then,
    // because the band is gone from the page once run_tool returns.
    pc::script_snapshot(at_, shot + "1.png");
    wait(100);
    // A second rest at the same place, two bands later, so that a band in the circle's
    // colour 0 (which shows nothing) cannot hide both.
    rest(b.rest_x + 1, b.rest_y);
    rest(b.rest_x, b.rest_y);
    pc::script_snapshot(at_, shot + "2.png");
    wait(100);
    both();
    // The bar tool needs this second press, as the first one just cancels the open box. The other
    // tools have left by then and do not read it.
    both();
    run_tool(*this, b.tool);
    const std::vector<uint8_t> first = read_snapshot(shot + "1.png"), second = read_snapshot(shot + "2.png");
    // Fatal, because lit would throw on an empty picture.
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_TRUE(lit(first, b.x, b.y) || lit(second, b.x, b.y));
    EXPECT_EQ(pixel(b.x, b.y), 0) << "the band is erased";
    EXPECT_EQ(recorded(), "");
  }
}

}  // namespace
}  // namespace voqbrush
