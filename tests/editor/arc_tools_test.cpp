// The arc tools: the arming click, the centre, the radius from the shared rubber ellipse, the
// angle that follows the pointer's x (the right button swaps to the end angle), the pointer
// sent back to the left edge, what is recorded, and what both buttons cancel.
#include "editor/arc_tools.h"

#include <vector>

#include "mouse/mousertn.h"
#include "platform/graphics/graphics.h"
#include "platform/host/host.h"
#include "scripted_steps.h"
#include "voq/state.h"

namespace voqbrush {
namespace {

struct ArcCase {
  const char* name;
  int16_t tr;
  std::vector<std::string> steps;  // "both" is appended to leave the tool
  std::string recorded;            // on one fresh line; empty: nothing
};

class ArcTool : public ScriptedEditorTest, public testing::WithParamInterface<ArcCase> {};

TEST_P(ArcTool, RecordsTheArc) {
  run(GetParam().steps);
  run({"both"});
  make_arc(GetParam().tr);
  EXPECT_EQ(recorded(), line_of(GetParam().recorded));
}

const ArcCase kArcCases[] = {
    // Arm, centre, radius and finish at one point: radius 3, the start angle is the pointer's
    // x and the end angle stays 90.
    {"FourClicksAtOnePoint", 1, {"click 100 80", "click 100 80", "click 100 80", "click 100 80"}, "K>100,80,3,100,90:"},
    {"RadiusAndStartAngle", 1, {"click 5 5", "click 100 80", "click 140 60", "move 200 90", "move 250 10", "click 300 10"}, "K>100,80,40,300,90:"},
    {"EllipticalRadii", 2, {"click 5 5", "click 100 80", "click 150 110", "click 200 110"}, "J>100,80,50,30,200,90:"},
    {"EllipticalRadiusLeftAndAbove", 2, {"click 5 5", "click 100 80", "click 60 40", "click 20 40"}, "J>100,80,3,3,20,90:"},
    // The right button swaps the angle that follows; the other keeps its last value.
    {"RightSwapsToTheEndAngle", 1, {"click 5 5", "click 100 80", "click 150 80", "move 30 80", "click 30 80 right", "move 200 80", "click 250 80"}, "K>100,80,50,30,250:"},
    {"RightTwiceSwapsBack", 2, {"click 5 5", "click 100 80", "click 150 90", "move 40 80", "click 70 80 right", "move 10 80", "click 120 80 right", "click 180 80"}, "J>100,80,50,10,180,120:"},
    // A pointer beyond x 360 is sent to (0, 0) after its x was read: the next pass reads 0.
    {"BeyondThreeSixtyGoesToTheLeftEdge", 1, {"click 5 5", "click 100 80", "click 120 80", "move 400 80", "down left", "up left"}, "K>100,80,20,0,90:"},
    {"RightClickDisarms", 1, {"click 5 5", "click 30 30 right", "click 200 100", "click 100 80", "click 130 80", "click 50 80"}, "K>100,80,30,50,90:"},
    {"EscResetsTheMouseAndGoesOn", 1, {"key 27 1", "click 5 5", "key 27 1", "click 100 80", "click 110 80", "click 60 80"}, "K>100,80,10,60,90:"},
    {"TwoArcs", 1, {"click 5 5", "click 100 80", "click 110 80", "click 60 80", "click 5 5", "click 200 90", "click 230 90", "click 70 90"}, "K>100,80,10,60,90:K>200,90,30,70,90:"},
    // The right or both buttons cancel the radius and the tool stays armed: the next click is
    // the next centre. Both buttons in the angle phase cancel the arc and the tool is idle:
    // the next click arms it again.
    {"RadiusRightCancels", 1, {"click 5 5", "click 100 80", "click 150 80 right", "click 200 90", "click 210 90", "click 70 90"}, "K>200,90,10,70,90:"},
    {"RadiusBothCancels", 2, {"click 5 5", "click 100 80", "both", "click 200 90", "click 210 100", "click 70 90"}, "J>200,90,10,10,70,90:"},
    {"AngleBothCancels", 1, {"click 5 5", "click 100 80", "click 150 80", "move 200 80", "both", "click 5 5", "click 200 90", "click 210 90", "click 70 90"}, "K>200,90,10,70,90:"},
    {"BothWhenIdleLeaves", 1, {}, ""},
};

INSTANTIATE_TEST_SUITE_P(Clicks, ArcTool, testing::ValuesIn(kArcCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The angle of the pass that sees both the pointer beyond 360 and the click is that x: the
// pointer goes to the left edge only after it was read.
TEST_F(ScriptedEditorTest, AngleBeyondThreeSixtyInThePassOfTheClick) {
  run({"click 5 5", "click 100 80", "click 120 80", "wait 200"});
  // The press one cycle after the move: both reach the driver before the tool's next poll.
  pc::script_mouse_move(at_, 400, 80);
  pc::script_mouse_button(at_ + 1, 0, true);
  wait(100);
  run({"up left"});
  down_both();
  up_both();
  make_arc(1);
  EXPECT_EQ(recorded(), line_of("K>100,80,20,400,90:"));
  int b, x, y;
  get_status(&b, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

std::vector<unsigned> page() {
  std::vector<unsigned> p;
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x) p.push_back(pc::getpixel(x, y));
  return p;
}

// A picture to draw on, so that a band left behind or an arc in the wrong mode shows.
void draw_background() {
  pc::setfillstyle(pc::SOLID_FILL, 9);
  pc::bar(50, 40, 260, 150);
}

struct CancelCase {
  const char* name;
  int16_t tr;
  std::vector<std::string> steps;
  bool leaves;  // both buttons leave the tool at once (idle or armed); else they cancel the arc
};

class ArcCancel : public ScriptedEditorTest, public testing::WithParamInterface<CancelCase> {};

// Both buttons leave nothing on the screen in every phase, and record nothing; idle or armed
// they leave the tool, while placing an arc they cancel it and a second press of both leaves.
TEST_P(ArcCancel, BothButtonsLeaveThePictureAsItWas) {
  draw_background();
  const std::vector<unsigned> before = page();
  run(GetParam().steps);
  run({"wait 300", "down both", "wait 300", "up both"});
  if (!GetParam().leaves) run({"wait 300", "both"});
  make_arc(GetParam().tr);
  EXPECT_EQ(recorded(), "");
  EXPECT_EQ(page(), before);
}

const CancelCase kCancelCases[] = {
    {"Idle", 1, {}, true},
    {"Armed", 1, {"click 5 5"}, true},
    {"RadiusPhase", 1, {"click 5 5", "click 150 100", "move 200 130"}, false},
    {"RadiusPhaseElliptical", 2, {"click 5 5", "click 150 100", "move 200 130"}, false},
    {"AnglePhase", 1, {"click 5 5", "click 150 100", "click 200 130", "move 250 90"}, false},
    {"AnglePhaseElliptical", 2, {"click 5 5", "click 150 100", "click 200 130", "move 90 90", "click 40 90 right", "move 140 90"}, false},
};

INSTANTIATE_TEST_SUITE_P(Phases, ArcCancel, testing::ValuesIn(kCancelCases),
                         [](const auto& info) { return std::string(info.param.name); });

// After the bands the page holds the picture and the final arc, drawn once with the line
// colour in the user's drawing mode: replace, or XOR after M>2.
TEST_F(ScriptedEditorTest, FinalArcInTheUsersDrawingMode) {
  for (int16_t mode : {0, 1}) {
    for (int16_t tr : {1, 2}) {
      start();
      draw_background();
      pc::setwritemode(mode);
      pc::setlinestyle(pc::SOLID_LINE, 0, pc::NORM_WIDTH);
      pc::setcolor(voq.drawing.C_color[1]);
      if (tr == 2)
        pc::ellipse(150, 100, 120, 90, 60, 40);
      else
        pc::arc(150, 100, 120, 90, 60);
      const std::vector<unsigned> expected = page();
      start();
      draw_background();
      voq.drawing.write_mode = mode;
      run({"click 5 5", "click 150 100", "click 210 140", "move 300 100", "move 30 100", "click 120 100", "both"});
      make_arc(tr);
      EXPECT_EQ(page(), expected) << "mode " << mode << " tr " << tr;
      EXPECT_EQ(recorded(), line_of(tr == 2 ? "J>150,100,60,40,120,90:" : "K>150,100,60,120,90:"));
    }
  }
}

}  // namespace
}  // namespace voqbrush
