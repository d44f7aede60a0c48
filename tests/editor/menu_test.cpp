// The main menu: which cell runs which item, the status line, the confirmations of Quit and
// Erase ALL, Save with nothing to save, Draw screen, and that a held click never leaks into
// the item it chose.
#include "editor/menu.h"

#include "buffer/cmd_buffer.h"
#include "menu_session.h"
#include "voq/state.h"

namespace voqbrush {
namespace {

TEST(MenuSelection, CellsGiveTheirItems) {
  struct Case {
    int x, y, item;
    const char* what;
  };
  const Case cases[] = {
      {100, 20, 1, "Load"},
      {300, 80, 29, "Position Cursor"},
      {500, 30, 50, "third column: nothing"},
      {100, 340, 24, "status line, first column: Polymarker & Line Type"},
      {300, 340, 48, "status line, second column: nothing"},
      {0, 0, 0, "top-left corner: Quit"},
      {212, 335, 23, "last pixel of the first column: Rectangle"},
      {213, 0, 24, "first pixel of the second column"},
      {300, 84, 30, "below Position Cursor: nothing"},
      {426, 0, 48, "first pixel of the third column"},
  };
  for (const Case& c : cases) EXPECT_EQ(menu_selection(c.x, c.y), c.item) << c.what;
}

class Menu : public MenuTest {};

TEST_F(Menu, ShowsTheItemsAndTheStatusLineWithUsedAndFreeBytes) {
  load(std::string(kFileBufferSize, 'x'));  // an over-long load: free goes negative
  quit();
  ASSERT_TRUE(run_menu());
  // Standard output writes each '\n' as CR LF; the status line has no line end.
  EXPECT_EQ(console().find("   Rectangle\r\n\rVOQ Brush v0.05  Used(32929) free(-161)\r\n\rQuit VOQ BRUSHER"),
            console().find("   Rectangle"));
  EXPECT_NE(console().find("   Polymarker Plotting       Position Cursor\r\n\r   Line Drawing"), std::string::npos);
}

TEST_F(Menu, QuitIsConfirmedOnlyByTheRightButtonAlone) {
  click(100, kQuitY);
  answer(0);  // left: back to the menu
  click(100, kQuitY);
  answer_both();  // both: back to the menu
  click(100, kQuitY);
  answer(1);
  ASSERT_TRUE(run_menu());
  EXPECT_EQ(count("Quit VOQ BRUSHER ?  <RIGHT> Mouse click to verify."), 3);
  EXPECT_EQ(count(kMenuTop), 3);
}

TEST_F(Menu, EraseAllEmptiesTheBufferOnlyOnTheRightButton) {
  struct Case {
    int button;  // 0 left, 1 right, 3 both
    bool erased;
  };
  for (Case c : {Case{0, false}, Case{3, false}, Case{1, true}}) {
    start();
    settle();
    console().clear();
    times().clear();
    const std::string picture = "\r\nI#C>1,15:L>1,2,3,4:";
    load(picture);
    cmd_count = 2;
    rip = 7;
    rap = 9;
    click(100, kEraseAllY);
    if (c.button == 3) answer_both();
    else answer(c.button);
    quit();
    ASSERT_TRUE(run_menu()) << c.button;
    EXPECT_EQ(count("PRESS <RIGHT> Mouse Button to verify total ERASE."), 1);
    EXPECT_EQ(recorded(), c.erased ? "" : picture) << c.button;
    EXPECT_EQ(cmd_count, c.erased ? 0 : 2) << c.button;
    if (c.erased) {
      EXPECT_EQ(filebuffer[3], 0);  // the bytes themselves are cleared
    }
    // The repeated-point memory stays.
    EXPECT_EQ(rip, 7);
    EXPECT_EQ(rap, 9);
  }
}

TEST_F(Menu, SaveWithAnEmptyBufferAsksForNothing) {
  click(100, kSaveY);
  quit();
  ASSERT_TRUE(run_menu());
  EXPECT_EQ(count("Enter Filename to save"), 0);
  EXPECT_EQ(count(kMenuTop), 2);
}

TEST_F(Menu, ACellWithoutAnItemRedrawsTheMenu) {
  click(500, 30);
  click(300, 340);
  quit();
  ASSERT_TRUE(run_menu());
  EXPECT_EQ(count(kMenuTop), 3);
  EXPECT_EQ(count("Quit VOQ BRUSHER"), 1);
}

TEST_F(Menu, DrawScreenReplaysFromTheStartUpStateUntilAKeyOrAClick) {
  // The buffer's text shows; the picture is drawn in the colour the buffer sets, and a
  // replay never begins in the colour a former replay left behind.
  load("Hello\r\nI#L>0,0,100,100:");
  voq.drawing.C_color[1] = 4;  // as a replay of an erased 'C' would have left it
  click(100, kDrawY);
  wait(1000);
  key('x');  // ends the picture
  quit();
  ASSERT_TRUE(run_menu());
  EXPECT_EQ(count("Hello"), 1);
  EXPECT_EQ(voq.drawing.C_color[1], 15);
  const uint64_t menu_again = time_of(kMenuTop, 1);
  EXPECT_GT(menu_again, pc::ms_cycles(1500));
}

TEST_F(Menu, AHeldClickIsReleasedBeforeTheItemRuns) {
  // Draw screen ends on a button: the press that chose it, held for a second, must not end
  // it; the click after it does.
  load("\r\nI#L>0,0,100,100:");
  move(100, kDrawY);
  down(0);
  wait(1000);
  up(0);
  const uint64_t released = at_;
  wait(1000);
  click(100, 100);
  const uint64_t second_click = at_ - pc::ms_cycles(400);
  quit();
  ASSERT_TRUE(run_menu());
  const uint64_t menu_again = time_of(kMenuTop, 1);
  EXPECT_GT(menu_again, released);
  EXPECT_GE(menu_again, second_click);
}

TEST_F(Menu, EscWhileWaitingForAClickResetsTheMouseAndGoesOn) {
  key(27);
  key('a');
  quit();
  ASSERT_TRUE(run_menu());
  EXPECT_EQ(count(kMenuTop), 1);
}

TEST_F(Menu, TheChooserBeepsAtAPressOutsideItsBoxesAndOtherButtonsGiveZero) {
  enum Answer { OutsideThenBox2, Middle, Both };
  struct Case {
    const char* what;
    Answer answer;
    int16_t result;
    bool beeped;
  };
  const Case cases[] = {
      {"outside, then box 2", OutsideThenBox2, 2, true},
      {"middle button", Middle, 0, false},
      {"both buttons", Both, 0, false},
  };
  for (const Case& c : cases) {
    start();
    capture();
    if (c.answer == OutsideThenBox2) {
      click(100, 150);
      click(320, 140);
    } else if (c.answer == Middle) {
      click(320, 140, 2);
    } else {
      move(320, 140);
      down_both();
      up_both();
    }
    EXPECT_EQ(select_button(4), c.result) << c.what;
    EXPECT_EQ(console().find('\a') != std::string::npos, c.beeped) << c.what;
  }
}

}  // namespace
}  // namespace voqbrush
