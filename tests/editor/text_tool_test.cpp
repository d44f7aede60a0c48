// The text tool: the press that starts it, the editing keys, placing a text on a line of its
// own, a refused store, discarding and leaving.
#include "editor/text_tool.h"

#include <vector>

#include "buffer/cmd_buffer.h"
#include "platform/graphics/graphics.h"
#include "scripted_steps.h"
#include "voq/state.h"

namespace voqbrush {
namespace {

struct TextCase {
  const char* name;
  std::vector<std::string> steps;  // after the press that starts the tool; "both" is appended
  std::string recorded;            // empty: nothing
};

class TextTool : public ScriptedEditorTest, public testing::WithParamInterface<TextCase> {};

TEST_P(TextTool, RecordsThePlacedText) {
  run({"click 5 5"});  // starts the tool, places nothing
  run(GetParam().steps);
  run({"both"});
  edit_text();
  EXPECT_EQ(recorded(), GetParam().recorded);
}

const std::string kLine = "\r\nI#";

const TextCase kTextCases[] = {
    {"Placed", {"type Hi", "click 100 50"}, kLine + "W>100,50,Hi@"},
    {"Backspace", {"type abc", "key 8 14", "type d", "click 10 20"}, kLine + "W>10,20,abd@"},
    {"Delete", {"type abc", "key 127 14", "click 10 20"}, kLine + "W>10,20,ab@"},
    {"AtRemovesItselfAndTheOneBefore", {"type ab@c", "click 10 20"}, kLine + "W>10,20,ac@"},
    {"AtOnOneCharacterLeavesNothing", {"type a@", "click 10 20"}, ""},
    {"BackspaceOnEmpty", {"key 8 14", "type x", "click 10 20"}, kLine + "W>10,20,x@"},
    {"ExtendedKeyKeepsItsSecondByte", {"key 0 72", "type !", "click 10 20"}, kLine + "W>10,20,H!@"},
    {"EnterAndEscStay", {"type a\r", "key 27 1", "click 10 20"}, kLine + "W>10,20,a\r\x1b@"},
    {"EmptyClickRecordsNothing", {"click 10 20", "type z", "click 30 40"}, kLine + "W>30,40,z@"},
    {"RightDiscards", {"type abc", "click 10 20 right", "type d", "click 60 70"}, kLine + "W>60,70,d@"},
    {"BothLeavesAndLosesTheText", {"type abc"}, ""},
    {"TwoTextsTwoLines", {"type A", "click 1 2", "type B", "click 3 4"}, kLine + "W>1,2,A@" + kLine + "W>3,4,B@"},
    // The click is taken where the poll that saw it found the pointer, after the text floated.
    {"FloatedThenPlaced", {"type T", "move 300 200", "move 310 220", "click 320 240"}, kLine + "W>320,240,T@"},
};

INSTANTIATE_TEST_SUITE_P(Keys, TextTool, testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptedEditorTest, TextStopsAt127Characters) {
  run({"click 5 5", "type " + std::string(120, 'a') + "bcdefghijk", "click 10 20", "both"});
  edit_text();
  EXPECT_EQ(recorded(), "\r\nI#W>10,20," + std::string(120, 'a') + "bcdefgh@");
}

// The text opens a line of its own; afterwards the recorder's count is 1, so the next command
// follows directly after the '@'.
TEST_F(ScriptedEditorTest, TextOpensALineAndTheNextCommandFollowsIt) {
  cmd_store('C', 1, 15);
  run({"click 5 5", "type Hi", "click 100 50", "both"});
  edit_text();
  EXPECT_EQ(cmd_count, 1);
  cmd_store('L', 1, 2, 3, 4);
  EXPECT_EQ(recorded(), "\r\nI#C>1,15:\r\nI#W>100,50,Hi@L>1,2,3,4:");
}

// A full buffer refuses the W: nothing of the text may follow the last command.
TEST_F(ScriptedEditorTest, RefusedTextAppendsNothing) {
  std::string full = "\r\nI#" + std::string(kRecordLimit - 5, ' ') + "P>1:";
  load(full);
  ASSERT_EQ(end_of_buffer, kRecordLimit + 3);
  // The refusal's alarm plays for about two seconds before the tool polls again.
  run({"click 5 5", "type Hi", "click 100 50", "wait 3000", "both"});
  edit_text();
  EXPECT_EQ(recorded(), full);
}

// Drawn in a stroked font, the floating text erases itself: after it has followed the pointer
// and been placed, the page holds the text once, as a single drawing at the click gives it.
// In the user's XOR mode the placed text is drawn in XOR, so placing it twice leaves nothing.
TEST_F(ScriptedEditorTest, FloatingTextLeavesOnlyThePlacedText) {
  auto page = [] {
    std::vector<int> p;
    for (int y = 0; y < 350; ++y)
      for (int x = 0; x < 640; ++x) p.push_back(static_cast<int>(pc::getpixel(x, y)));
    return p;
  };
  pc::settextstyle(pc::TRIPLEX_FONT, pc::HORIZ_DIR, 2);
  pc::setcolor(voq.drawing.C_color[3]);
  pc::outtextxy(200, 100, "Text");
  const std::vector<int> expected = page();
  pc::cleardevice();
  ASSERT_NE(page(), expected);

  run({"click 5 5", "type Text", "move 50 60", "move 120 90", "click 200 100", "both"});
  edit_text();
  EXPECT_EQ(page(), expected);

  start();
  const std::vector<int> blank = page();
  voq.drawing.write_mode = 1;
  pc::settextstyle(pc::TRIPLEX_FONT, pc::HORIZ_DIR, 2);
  run({"click 5 5", "type Text", "click 200 100", "type Text", "move 50 60", "click 200 100", "both"});
  edit_text();
  EXPECT_EQ(page(), blank);
  EXPECT_EQ(recorded(), "\r\nI#W>200,100,Text@\r\nI#W>200,100,Text@");
}

}  // namespace
}  // namespace voqbrush
