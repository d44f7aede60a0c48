// Erase-last: which bytes the backward scan takes off the end and what it does to the
// recorder's line count, and the dialog's answers (erase another, display switch, leave).
#include "buffer/erase_last.h"

#include "buffer/cmd_buffer.h"
#include "editor/erase_last_dialog.h"
#include "menu_session.h"

namespace voqbrush {
namespace {

class EraseLast : public MenuTest {};

TEST_F(EraseLast, RemovesTheLastCommand) {
  struct Case {
    const char* what;
    std::string before;
    int32_t count_before;
    std::string after;
    int32_t count_after;
  };
  const std::string five = "\r\nI#A>1:A>2:A>3:A>4:A>5:";
  const Case cases[] = {
      {"second command of a line", "\r\nI#C>1,15:A>3:", 2, "\r\nI#C>1,15:", 1},
      {"first command of a line goes with its opener", "\r\nI#C>1,15:", 1, "", 0},
      {"a full line stays closed", five, 0, "\r\nI#A>1:A>2:A>3:A>4:", 0},
      {"a command after a text", "\r\nI#W>1,2,Hi@C>1,2:", 2, "\r\nI#W>1,2,Hi@", 1},
      {"a text with '>' only", "\r\nI#C>1:\r\nI#W>10,20,a>b@", 1, "\r\nI#C>1:", 0},
      {"a text with ':', '#' and '>'", "\r\nI#C>1:\r\nI#W>10,20,x:y>z#w@", 1, "\r\nI#C>1:", 0},
      {"a text with '>' then ':'", "\r\nI#C>1:\r\nI#W>10,20,a>b:c@", 1, "\r\nI#C>1:", 0},
      {"a text after another command, with ':' in it", "\r\nI#C>1:W>1,2,a:b>c@", 2, "\r\nI#C>1:", 1},
      {"a loaded file that starts without CR LF", "I#C>1,15:\r\nI#L>1,2,3,4:", 1, "I#C>1,15:", 0},
      {"its first line", "I#C>1,15:", 1, "", 0},
      {"a text as the file's first line", "I#W>1,2,a:b>c@", 1, "", 0},
      {"text before an opener without CR LF", "Hello I#C>1:", 1, "Hello ", 0},
      {"seven bytes", "I#A>12:", 1, "", 0},
      {"six bytes stay", "I#A>1:", 1, "I#A>1:", 1},
      {"four bytes stay", "\r\nI#", 1, "\r\nI#", 1},
      {"no command at all stays", "hello > world, no commands", 3, "hello > world, no commands", 3},
      {"a '>' at the very start stays", ">abcdefgh", 3, ">abcdefgh", 3},
  };
  for (const Case& c : cases) {
    load(c.before);
    cmd_count = c.count_before;
    remove_last_command();
    EXPECT_EQ(recorded(), c.after) << c.what;
    EXPECT_EQ(cmd_count, c.count_after) << c.what;
  }
}

TEST_F(EraseLast, TheRecorderGoesOnWhereTheRemovalLeftTheLine) {
  load("");
  for (int i = 1; i <= 5; ++i) cmd_store('A', static_cast<int16_t>(i));
  remove_last_command();
  cmd_store('B', 7);  // the full line stays closed: a new line opens
  EXPECT_EQ(recorded(), "\r\nI#A>1:A>2:A>3:A>4:\r\nI#B>7:");
  rip = 10;
  rap = 20;
  cmd_store('P', 10, 20);  // the repeated-point memory is kept
  EXPECT_EQ(recorded(), "\r\nI#A>1:A>2:A>3:A>4:\r\nI#B>7:");
}

// Runs the dialog; false if the script was used up while it still waited.
bool run_remove() {
  try {
    cmd_remove();
    return true;
  } catch (ScriptUsedUp) {
    return false;
  }
}

constexpr const char* kPrompt = "Last VOQ Command Erased. Press Mouse Button:";

TEST_F(EraseLast, EraseAnotherUntilTheBufferIsEmpty) {
  load("\r\nI#C>1,15:A>3:");
  click(320, 175);     // ends the picture after the first removal
  click(320, 175);     // erase another: the buffer is empty
  click(320, 175);     // ends the picture
  click(320, 175);     // erase another: nothing left
  pc::script_close(at_ + pc::ms_cycles(10000));
  ASSERT_TRUE(run_remove());
  EXPECT_EQ(recorded(), "");
  EXPECT_EQ(count(kPrompt), 2);
  EXPECT_EQ(count("\r\n\r\a* Paint Buffer is Empty *\r\n\r"), 1);
  // The notice stays for 3 seconds.
  EXPECT_GE(pc::machine_cycles(), time_of("* Paint Buffer", 0) + pc::ms_cycles(3000));
}

TEST_F(EraseLast, TheRightButtonSwitchesThePictureOffAndOn) {
  load("Hi\r\nI#C>1:A>2:");
  cmd_count = 2;
  click(320, 175);     // ends the first picture
  click(320, 175, 1);  // display off: the prompt comes back without a picture
  click(320, 175, 1);  // display on: the picture again
  click(320, 175);     // ends it
  key('q');            // leave
  pc::script_close(at_ + pc::ms_cycles(10000));
  ASSERT_TRUE(run_remove());
  EXPECT_EQ(recorded(), "Hi\r\nI#C>1:");  // only the removal on entry
  EXPECT_EQ(count("Hi"), 2);
  EXPECT_EQ(count(kPrompt), 3);
}

TEST_F(EraseLast, WithBothButtonsOrAKeyItLeaves) {
  for (bool both : {true, false}) {
    start();
    settle();
    load("\r\nI#C>1:A>2:");
    key('x');  // ends the picture
    if (both) answer_both();
    else key('x');
    pc::script_close(at_ + pc::ms_cycles(10000));
    ASSERT_TRUE(run_remove()) << both;
    EXPECT_EQ(recorded(), "\r\nI#C>1:") << both;
  }
}

TEST_F(EraseLast, AnEmptyBufferShowsThePromptAndRemovesNothing) {
  load("");
  key('x');
  key('x');
  pc::script_close(at_ + pc::ms_cycles(10000));
  ASSERT_TRUE(run_remove());
  EXPECT_EQ(count(kPrompt), 1);
  EXPECT_EQ(end_of_buffer, 0u);
}

TEST_F(EraseLast, AHeldAnswerDoesNotEndThePictureThatFollows) {
  load("\r\nI#C>1:A>2:B>3:");
  cmd_count = 3;
  key('x');  // ends the first picture
  move(320, 175);
  down(0);  // erase another, held for a second
  wait(1000);
  up(0);
  const uint64_t released = at_;
  wait(1000);
  key('x');  // this ends the second picture
  key('x');  // and this leaves
  pc::script_close(at_ + pc::ms_cycles(10000));
  ASSERT_TRUE(run_remove());
  EXPECT_EQ(recorded(), "\r\nI#C>1:");
  EXPECT_GT(time_of(kPrompt, 1), released + pc::ms_cycles(900));
}

// The shown page's pixels, row by row, with the screen's size.
std::string screen() {
  std::string pixels = std::to_string(pc::getmaxx()) + "x" + std::to_string(pc::getmaxy()) + ":";
  for (int y = 0; y <= pc::getmaxy(); ++y)
    for (int x = 0; x <= pc::getmaxx(); ++x) pixels += static_cast<char>(pc::getpixel(x, y));
  return pixels;
}

// The picture after "Erase another" is the one Draw screen shows for the same buffer: the
// replay before it set a style (or a mode) that the buffer no longer sets.
TEST_F(EraseLast, EveryPictureIsTheOneDrawScreenShows) {
  struct Case {
    const char* what;
    std::string before;
  };
  const Case cases[] = {
      {"a thick line", "\r\nI#L>100,50,300,50:T>2,0,0,0,1:L>100,150,300,150:"},
      {"a text style", "\r\nI#W>100,100,Hello@E>1,4,0:L>100,150,300,150:"},
      {"a resolution", "\r\nI#L>100,50,300,50:R>1:L>100,150,300,150:"},
      {"text outside the groups", "Hi there\r\nI#L>100,50,300,50:E>2,4,0:C>1,2:"},
  };
  for (const Case& c : cases) {
    start();
    capture();
    load(c.before);
    key('x');         // ends the first picture
    click(320, 175);  // erase another: the second picture
    wait(1000);
    pc::script_close(at_);
    ASSERT_FALSE(run_remove()) << c.what;
    const std::string rest = recorded();
    const std::string dialog = screen();
    EXPECT_NE(dialog.find_first_not_of('\0', dialog.find(':') + 1), std::string::npos) << c.what;

    start();
    capture();
    load(rest);
    click(100, kDrawY);
    wait(1000);
    pc::script_close(at_);
    try {
      do_menu();
      ADD_FAILURE() << c.what;
    } catch (ScriptUsedUp) {
    }
    EXPECT_TRUE(dialog == screen()) << c.what;
  }
}

}  // namespace
}  // namespace voqbrush
