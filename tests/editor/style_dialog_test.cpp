// The marker and line style dialog: marker kinds and sizes, the line patterns with the custom
// pattern made of two typed numbers, the kept numbers across a "NO", and the ways out.
#include "editor/style_dialog.h"

#include "platform/graphics/graphics.h"
#include "scripted_steps.h"
#include "voq/state.h"

namespace voqbrush {
namespace {

struct StyleCase {
  const char* name;
  std::vector<std::string> steps;
  std::string recorded;   // on one fresh line; empty: nothing
  int upattern = -1;      // the line pattern the preview left in the graphics state (-1: not checked)
  int thickness = 0;      // and its thickness (0: not checked)
};

class StyleDialog : public ScriptedEditorTest, public testing::WithParamInterface<StyleCase> {};

TEST_P(StyleDialog, RecordsTheChoice) {
  const StyleCase& c = GetParam();
  run(c.steps);
  set_polym_lines();
  EXPECT_EQ(recorded(), line_of(c.recorded));
  pc::linesettingstype ls;
  pc::getlinesettings(&ls);
  if (c.upattern >= 0) {
    EXPECT_EQ(ls.upattern, static_cast<unsigned>(c.upattern));
  }
  if (c.thickness) {
    EXPECT_EQ(ls.thickness, c.thickness);
  }
}

const StyleCase kStyleCases[] = {
    {"SubjectAbort", {"box 0"}, ""},
    {"SubjectKey", {"key 49 2"}, ""},
    {"MarkerLargest", {"box 1", "box 7", "box 3"}, "T>1,3,8:"},
    {"MarkerSmallest", {"box 1", "box 0", "box 7"}, "T>1,7,1:"},
    {"MarkerSizeByRightClick", {"box 1", "right", "box 5"}, "T>1,5,1:"},
    {"MarkerKindByKeyIsZero", {"box 1", "box 4", "key 55 8"}, "T>1,0,5:"},
    {"MarkerAbort", {"box 1", "box 2", "box 8"}, ""},
    {"LineBuiltInThick", {"box 2", "box 3", "box 1", "box 0"}, "T>2,3,0,0,1:", -1, 3},
    {"LineThin", {"box 2", "box 1", "box 0", "box 0"}, "T>2,1,0,0,0:", -1, 1},
    {"CustomAllBits", {"box 2", "box 4", "type 255\r", "type 257\r", "box 1", "box 0"}, "T>2,4,255,257,1:", 65535, 3},
    {"CustomNoLowBits", {"box 2", "box 4", "type 256\r", "type 256\r", "box 0", "box 0"}, "T>2,4,256,256,0:", 0, 1},
    {"CustomAboveLimit", {"box 2", "box 4", "type 99999\r", "type 3\r", "box 0", "box 0"}, "T>2,4,9999,3,0:", 29997},
    {"CustomNegativeIsZero", {"box 2", "box 4", "type -1\r", "type -7\r", "box 0", "box 0"}, "T>2,4,0,0,0:", 0},
    {"CustomNotANumber", {"box 2", "box 4", "type x12\r", "type 12\r", "box 0", "box 0"}, "T>2,4,0,12,0:", 0},
    // After a "NO" the samples are drawn again and the numbers typed before are kept.
    {"NumbersKeptAcrossNo",
     {"box 2", "box 4", "type 3\r", "type 5\r", "box 0", "box 1", "box 2", "box 1", "box 0"},
     "T>2,2,3,5,1:", 15, 3},
    {"NewNumbersAfterNo",
     {"box 2", "box 4", "type 3\r", "type 5\r", "box 0", "box 1", "box 4", "type 7\r", "type 9\r", "box 0", "box 0"},
     "T>2,4,7,9,0:", 63},
    {"ConfirmAbort", {"box 2", "box 4", "type 255\r", "type 257\r", "box 1", "box 2"}, ""},
    {"ConfirmByKeyIsYes", {"box 2", "box 2", "box 0", "key 32 57"}, "T>2,2,0,0,0:"},
};

INSTANTIATE_TEST_SUITE_P(Choices, StyleDialog, testing::ValuesIn(kStyleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The prompts and labels are printed as the program words them, at their places; the custom
// pattern's value is printed as an unsigned 16-bit number.
TEST_F(ScriptedEditorTest, StylePromptsWhereTheyBelong) {
  run({"box 1", "box 0", "box 8"});
  set_polym_lines();
  run({"box 2", "box 4", "type 255\r", "type 257\r", "box 1", "box 1", "box 0", "box 0", "box 2"});
  set_polym_lines();
  const std::vector<Printed> printed = {
      {"Select which to set:", 39, 7}, {"Abort", 44, 9}, {"Polymarker type", 44, 10}, {"Line type", 44, 11},
      {"Click on size value:", 30, 7}, {"Choose type of polymarker (0-7)", 27, 7}, {"Abort", 44, 17},
      {"Choose the line pattern ( 0 - 4 )", 20, 7},
      {"\n\rFor a Custom line pattern,\n\renter 2 numbers, 9999 or less:\n\r1st -> ", 1, 1},
      {"2nd -> "}, {"16 bit pattern value = 65535"},
      {"Thick lines ?", 40, 7}, {"NO", 44, 9}, {"YES", 44, 10},
      {"Is this what you want?", 40, 7}, {"YES", 44, 9}, {"NO", 44, 10}, {"Abort", 44, 11}};
  for (const Printed& p : printed)
    EXPECT_TRUE(ConsoleLog::now().has(p)) << '"' << p.text << "\" at " << p.column << "," << p.row;
}

// The marker samples use each kind and the chosen size only while they are drawn.
TEST_F(ScriptedEditorTest, MarkerPreviewKeepsTheMarkerInEffect) {
  voq.drawing.p_marker[0] = 2;
  voq.drawing.p_marker[1] = 3;
  run({"box 1", "box 6", "box 4"});
  set_polym_lines();
  EXPECT_EQ(voq.drawing.p_marker[0], 2);
  EXPECT_EQ(voq.drawing.p_marker[1], 3);
  EXPECT_EQ(recorded(), line_of("T>1,4,7:"));
}

}  // namespace
}  // namespace voqbrush
