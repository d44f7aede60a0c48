// The settings dialogs: what each answer records, and the answers that record nothing.
#include "editor/settings_dialogs.h"

#include "editor/typed_number.h"
#include "mouse/mousertn.h"
#include "scripted_steps.h"

namespace voqbrush {
namespace {

// One row of the answers table. The dialogs take no arguments and return nothing, so the text they
// leave in the buffer is the only result a row can check.
struct DialogCase {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters, digits or underscores, or GoogleTest rejects the suite.
  const char* name;
  void (*dialog)();
  // Each string is one step for run(). A "type" step sends all that follows the five characters
  // "type ", so a typed answer needs its own "\r", and "type \r" is Enter alone.
  std::vector<std::string> steps;
  std::string recorded;  // the commands, on one fresh line; empty: nothing
};

class SettingsDialog : public ScriptedEditorTest, public testing::WithParamInterface<DialogCase> {};

TEST_P(SettingsDialog, RecordsTheAnswer) {
  // The whole script is queued before the dialog starts, since the dialog does not return between
  // its questions. A script that is too short ends the test process through the fixture's close
  // hook.
  run(GetParam().steps);
  GetParam().dialog();
  // line_of turns "M>1:" into "\r\nI#M>1:" but leaves an empty string empty, so a row that records
  // nothing also proves that no line header was written.
  EXPECT_EQ(recorded(), line_of(GetParam().recorded));
}

// Out-of-range answers differ by dialog: effect 25 becomes 0, a pause of 31 or -3 becomes 30, and
// cursor 81,26 becomes 1,1. The text style takes four answers: font, size, direction, then a
// confirmation where box 0 accepts, box 1 asks all again and box 2 gives up. The chooser returns 0
// for a key or the right button, so there these act as box 0: they accept a text style but abort
// the resolution dialog.
const DialogCase kDialogCases[] = {
    {"InitLeftFull", init_dialog, {"left"}, "I>0:"},
    {"InitRightPalette", init_dialog, {"right"}, "I>1:"},
    {"InitBoth", init_dialog, {"both"}, ""},
    {"InitKey", init_dialog, {"key 32 57"}, ""},
    {"ModeLeftIsOne", mode_dialog, {"left"}, "M>1:"},
    {"ModeRightIsTwo", mode_dialog, {"right"}, "M>2:"},
    {"ModeBoth", mode_dialog, {"both"}, ""},
    {"ModeKey", mode_dialog, {"key 13 28"}, ""},
    {"HollowsLeft", hollows_dialog, {"left"}, "H>0:"},
    {"HollowsRight", hollows_dialog, {"right"}, "H>1:"},
    {"HollowsBoth", hollows_dialog, {"both"}, ""},
    {"HollowsKey", hollows_dialog, {"key 0 72"}, ""},
    {"ClearLeft", clear_dialog, {"left"}, "s>0:"},
    {"ClearRight", clear_dialog, {"right"}, "s>1:"},
    {"ClearBoth", clear_dialog, {"both"}, ""},
    {"ClearKey", clear_dialog, {"key 27 1"}, ""},
    {"EffectAccepted", effects_dialog, {"type 15\r", "type y\r"}, "b>15:"},
    {"EffectOutOfRangeIsZero", effects_dialog, {"type 25\r", "type Yes\r"}, "b>0:"},
    {"EffectNegativeIsZero", effects_dialog, {"type -1\r", "type y\r"}, "b>0:"},
    {"EffectAskedAgain", effects_dialog, {"type 3\r", "type n\r", "type 19\r", "type \r", "type 8\r", "type y\r"}, "b>8:"},
    {"EffectQuit", effects_dialog, {"type 4\r", "type q\r"}, ""},
    {"PauseZero", pause_dialog, {"type 0\r"}, ""},
    {"PauseEmpty", pause_dialog, {"type \r"}, ""},
    {"PauseText", pause_dialog, {"type ten\r"}, ""},
    {"PauseInRange", pause_dialog, {"type 12 seconds\r"}, "t>12:"},
    {"PauseThirtyOne", pause_dialog, {"type 31\r"}, "t>30:"},
    {"PauseNegative", pause_dialog, {"type -3\r"}, "t>30:"},
    // 65541 would wrap to 5 as a 16-bit number; it saturates and becomes the maximum.
    {"PauseHugeSaturates", pause_dialog, {"type 65541\r"}, "t>30:"},
    {"ResolutionLow", resolution_dialog, {"box 1"}, "R>1:"},
    {"ResolutionHigh", resolution_dialog, {"box 3"}, "R>3:"},
    {"ResolutionAbort", resolution_dialog, {"box 0"}, ""},
    {"ResolutionKey", resolution_dialog, {"key 50 3"}, ""},
    {"ResolutionRight", resolution_dialog, {"right"}, ""},
    {"TextStyleChosen", text_style_dialog, {"box 3", "box 2", "box 1", "box 0"}, "E>3,2,1:"},
    {"TextStyleKeyAccepts", text_style_dialog, {"box 4", "box 0", "box 0", "key 13 28"}, "E>4,0,0:"},
    {"TextStyleRightAccepts", text_style_dialog, {"right", "right", "right", "right"}, "E>0,0,0:"},
    {"TextStyleNoAsksAgain", text_style_dialog, {"box 1", "box 1", "box 1", "box 1", "box 2", "box 3", "box 0", "box 0"}, "E>2,3,0:"},
    {"TextStyleAbort", text_style_dialog, {"box 1", "box 1", "box 1", "box 2"}, ""},
    {"CursorAccepted", cursor_dialog, {"type 40\r", "type 12\r", "type y\r"}, "p>40,12:"},
    {"CursorColumnZero", cursor_dialog, {"type 0\r", "type 5\r", "type Y\r"}, "p>1,5:"},
    {"CursorOutOfRange", cursor_dialog, {"type 81\r", "type 26\r", "type y\r"}, "p>1,1:"},
    {"CursorNoAsksAgain", cursor_dialog, {"type 2\r", "type 3\r", "type n\r", "type 80\r", "type 25\r", "type y\r"}, "p>80,25:"},
    {"CursorQuit", cursor_dialog, {"type 2\r", "type 3\r", "type q\r"}, ""},
};

// The generator replaces GoogleTest's index with the row's name, giving for example
// Answers/SettingsDialog.RecordsTheAnswer/InitBoth.
INSTANTIATE_TEST_SUITE_P(Answers, SettingsDialog, testing::ValuesIn(kDialogCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct PromptCase {
  const char* name;
  void (*dialog)();
  std::vector<std::string> steps;
  // Texts to look for in the console log. An entry without a column and row matches wherever it
  // was printed.
  std::vector<Printed> printed;
};

// A fixture has one parameter type, so the prompt rows need a class of their own beside
// SettingsDialog.
class SettingsPrompt : public ScriptedEditorTest, public testing::WithParamInterface<PromptCase> {};

// The prompts and labels are printed as the program words them, at their places.
TEST_P(SettingsPrompt, PrintsItsPromptsWhereTheyBelong) {
  run(GetParam().steps);
  GetParam().dialog();
  // Each text is searched for by itself: neither the order of the prompts nor additional output is
  // checked.
  for (const Printed& p : GetParam().printed)
    EXPECT_TRUE(ConsoleLog::now().has(p)) << '"' << p.text << "\" at " << p.column << "," << p.row;
}

// A position is where the first byte goes, so a prompt that starts with "\n\r" at 1,1 shows its
// words on row 2. Box labels start at row 9: box k is on row 9 + k, which is where the "box k"
// step clicks, at y = 118 + 14 * k.
const PromptCase kPromptCases[] = {
    {"Init", init_dialog, {"left"},
     {{"\n\rPress Mouse button for Initialization type,\n\r<LEFT>=full Init  <RIGHT>=palette and non-hollows", 1, 1}}},
    {"Mode", mode_dialog, {"left"}, {{"\n\rPress Mouse button for drawing Mode  <LEFT>=REPLACE  <RIGHT>=XOR", 1, 1}}},
    {"Hollows", hollows_dialog, {"left"},
     {{"\n\rPress Mouse button for HOLLOWS setting  <LEFT>=solids   <RIGHT>=nonsolids", 1, 1}}},
    {"Clear", clear_dialog, {"left"},
     {{"\n\rPress Mouse button for Screen Clear type:\n\r<LEFT>  Clear + Home Text cursor + Home Graphics cursor"
       "\n\r<RIGHT> Clear + Home Graphics cursor", 1, 1}}},
    {"Effects", effects_dialog, {"type 0\r", "type q\r"},
     {{"\n\rEnter Sound Effect number (0-19) -> ", 1, 1}, {"\n\rWas that what you wanted? (N/y/q) -> "}}},
    {"Pause", pause_dialog, {"type 3\r"}, {{"\n\rEnter seconds to pause ( max=30 ) -> ", 1, 1}}},
    {"Resolution", resolution_dialog, {"box 0"},
     {{"Desired resolution: (all are 16 color modes)", 24, 7}, {"Abort", 44, 9},
      {"Low    640x200 4 pages EGA color 256K", 44, 10}, {"Medium 640x350 2 pages EGA color 256K", 44, 11},
      {"High   640x480 1 page  VGA color 256K", 44, 12}}},
    {"TextStyle", text_style_dialog, {"box 1", "box 1", "box 1", "box 2"},
     {{"Click on a FONT number (0-4) { Fonts 1-4 will XOR }", 16, 20},
      {"           Now Click on a text size (0-4)          ", 16, 20},
      {"Horizontal or Vertical text?", 20, 20}, {"Horizontal", 44, 9}, {"Vertical", 44, 10},
      {"Yes", 44, 9}, {"No", 44, 10}, {"Abort", 44, 11}}},
    {"Cursor", cursor_dialog, {"type 7\r", "type 9\r", "type q\r"},
     {{"\n\rEnter column to go to (1-80) : ", 1, 1}, {"\n\rEnter row to go to (1-25) : "},
      {"X <-- OK? (y/N/q)", 7, 9}}},
};

INSTANTIATE_TEST_SUITE_P(Prompts, SettingsPrompt, testing::ValuesIn(kPromptCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The mouse-button questions wait for the release of the menu's click before they take an
// answer: a left button still held from the menu is not an answer.
TEST_F(ScriptedEditorTest, ButtonQuestionWaitsForTheMenuClickToBeReleased) {
  // Stands for the menu's click: pressed before the dialog starts and let go 300 ms later, ahead
  // of the real answer.
  down(0);
  wait(300);
  up(0);
  run({"right"});
  int b, x, y;
  get_status(&b, &x, &y);
  // Makes sure the left button is really down when the dialog starts; otherwise the test could
  // pass without trying the wait.
  ASSERT_EQ(b, 1);
  mode_dialog();
  // Taking the held left button as the answer would have recorded M>1: instead.
  EXPECT_EQ(recorded(), line_of("M>2:"));
}

// The X of the cursor dialog stands at the typed column and row, over the replayed picture.
TEST_F(ScriptedEditorTest, CursorDialogMarksThePosition) {
  load("\r\nI#H>1:C>1,2:Z>0,0,639,349:");
  run({"type 20\r", "type 3\r"});
  run({"type y\r"});
  cursor_dialog();
  // The loaded picture stays as it was, and the new command goes on a line of its own after it.
  EXPECT_EQ(recorded(), "\r\nI#H>1:C>1,2:Z>0,0,639,349:\r\nI#p>20,3:");
  // The cell of column 20, row 3 (8x14 pixels) holds the X in the console's colour.
  bool marked = false;
  // Column 20 covers x from (20 - 1) * 8 = 152 to 159, and row 3 covers y from (3 - 1) * 14 = 28
  // to 41. One pixel in colour 15 is enough, so the glyph's shape does not matter.
  for (int y = 28; y < 42; ++y)
    for (int x = 152; x < 160; ++x) marked |= pixel(x, y) == 15;
  EXPECT_TRUE(marked);
  // The replayed rectangle is on the screen around it.
  EXPECT_EQ(pixel(639, 349), 2);
}

// The buffer draws its line before it sets the thickness, so only a second replay that kept the
// first one's state would draw it thick.
TEST_F(ScriptedEditorTest, CursorDialogAskedAgainReplaysFromTheStartUpState) {
  // The first replay leaves thick lines set; the one after "n" draws the line thin again.
  load("\r\nI#L>100,200,300,200:T>2,0,0,0,1:");
  run({"type 20\r", "type 3\r", "type n\r", "type 20\r", "type 3\r", "type y\r"});
  cursor_dialog();
  EXPECT_EQ(recorded(), "\r\nI#L>100,200,300,200:T>2,0,0,0,1:\r\nI#p>20,3:");
  // The line itself must be there, or a blank screen would pass the two checks of the rows beside
  // it.
  EXPECT_EQ(pixel(200, 200), 15);
  EXPECT_EQ(pixel(200, 199), 0);
  EXPECT_EQ(pixel(200, 201), 0);
}

TEST(TypedValue, ConvertsAsAtolAndSaturates) {
  struct Case {
    const char* line;
    int16_t value;
  };
  // Leading blanks are skipped and reading stops at the first character that is not a digit, so "
  // -7x" gives -7 and "12 34" gives 12. Values are clamped, not wrapped: 99999 cut to 16 bits
  // would be -31073, but 32767 is expected. The longest number does not fit in 32 bits either and
  // must still give -32768.
  for (Case c : {Case{"12", 12}, Case{"  -7x", -7}, Case{"+5", 5}, Case{"", 0}, Case{"abc", 0},
                 Case{"32767", 32767}, Case{"32768", 32767}, Case{"99999", 32767},
                 Case{"-32768", -32768}, Case{"-99999999999", -32768}, Case{"12 34", 12}})
    EXPECT_EQ(typed_value(c.line), c.value) << '"' << c.line << '"';
}

}  // namespace
}  // namespace voqbrush
