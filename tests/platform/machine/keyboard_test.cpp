// The keyboard: key presses and text, the BIOS buffer, reads of extended keys, Ctrl-Break and
// Ctrl-C.
#include <gtest/gtest.h>

#include <vector>

#include "platform/machine/dos.h"
#include "platform/graphics/graphics.h"
#include "platform/host/host.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/machine/ports.h"

using namespace pc;

namespace {

// Shift states of the left Ctrl and left Alt keys held down.
constexpr uint16_t kLeftCtrl = kShiftCtrl | kShiftLeftCtrl;
constexpr uint16_t kLeftAlt = kShiftAlt | kShiftLeftAlt;

TEST(KeyTranslation, TextBecomesCodePage437) {
  machine_reset();
  // a Z ~ e-acute one-half full-block euro: the euro sign has no place in the code page.
  keyboard_text("aZ~\xC3\xA9\xC2\xBD\xE2\x96\x88\xE2\x82\xAC");
  std::vector<int> got;
  while (kbhit()) got.push_back(bioskey(0));
  EXPECT_EQ(got, (std::vector<int>{0x1E61, 0x2C5A, 0x297E, 0x82, 0xAB, 0xDB}));
}

TEST(KeyTranslation, TextOfACtrlOrAltCombinationIsNotTypedTwice) {
  machine_reset();
  keyboard_key_down(KeyPress{key_of_character('x'), false, kLeftAlt});  // some hosts send the letter as text as well
  keyboard_text("x");
  keyboard_key_down(KeyPress{0, false, kShiftLeft});
  keyboard_text("Y");
  std::vector<int> got;
  while (kbhit()) got.push_back(bioskey(0));
  EXPECT_EQ(got, (std::vector<int>{0x2D00, 0x1559}));
}

TEST(KeyboardBuffer, HoldsSixteenAndReadsExtendedKeysInTwoParts) {
  machine_reset();
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(keyboard_push(KeyCode{static_cast<uint8_t>('a' + i), 0}));
  EXPECT_FALSE(keyboard_push(KeyCode{'z', 0}));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(getch(), 'a' + i);
  EXPECT_FALSE(kbhit());

  keyboard_key_down(KeyPress{kKeyDown, true});
  keyboard_key_down(KeyPress{kKeyEnter});
  EXPECT_EQ(bioskey(1), 0x5000);  // peek leaves it
  EXPECT_EQ(getch(), 0);
  EXPECT_TRUE(kbhit());  // the scan code is still owed
  EXPECT_EQ(getch(), 0x50);
  EXPECT_EQ(getch(), 13);
  EXPECT_EQ(bioskey(1), 0);
}

TEST(KeyboardBuffer, KeyAvailableTestNeverWaits) {
  machine_reset();
  script_type(ms_cycles(500), "x");
  uint64_t before = machine_cycles();
  EXPECT_FALSE(kbhit());
  EXPECT_EQ(machine_cycles() - before, kIdlePollCycles);  // one idle poll's quantum
  // A blocked read lets time run on to the scripted key.
  EXPECT_EQ(getch(), 'x');
  EXPECT_GE(machine_cycles(), ms_cycles(500));
  EXPECT_LT(machine_cycles(), ms_cycles(501));
}

// Calls of the test's break handlers.
int int1b_calls = 0, int23_calls = 0;

TEST(BreakKeys, CtrlBreakCallsInt1bAndCtrlCIsLeftForTheProgramsOwnHandler) {
  machine_reset();
  int1b_calls = int23_calls = 0;
  setvect(0x1B, [] { ++int1b_calls; });
  setvect(0x23, [] { ++int23_calls; });
  keyboard_key_down(KeyPress{kKeyBreak, true, kLeftCtrl});
  EXPECT_EQ(int1b_calls, 1);
  EXPECT_EQ(bioskey(1), -1);  // the BIOS put a 0 entry in the emptied buffer
  EXPECT_EQ(bioskey(0), 0);

  // With the program's own INT 23h handler, a Ctrl-C stays in the buffer through console
  // output, unechoed, for the program's own key reads.
  int driver = VGA, mode = VGAMED;
  initgraph(&driver, &mode, "");
  keyboard_key_down(KeyPress{key_of_character('c'), false, kLeftCtrl});
  dos_putchar('A');
  EXPECT_EQ(int23_calls, 0);
  EXPECT_EQ(wherey(), 1);  // 'A' only: an echoed "^C" would have ended the line first
  EXPECT_EQ(wherex(), 2);
  ASSERT_TRUE(kbhit());
  EXPECT_EQ(getch(), 3);
}

TEST(BreakKeys, DosDefaultHandlerTakesCtrlCOutEchoedDuringOutput) {
  EXPECT_EXIT(
      {
        machine_reset();
        keyboard_key_down(KeyPress{key_of_character('c'), false, kLeftCtrl});  // DOS's own INT 23h ends the program
        dos_putchar('x');
        std::exit(7);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(BreakKeys, DosOwnHandlersEndTheProgram) {
  EXPECT_EXIT(
      {
        machine_reset();
        keyboard_key_down(KeyPress{kKeyBreak, true, kLeftCtrl});  // DOS's INT 1Bh handler notes it...
        dos_putchar('x');                            // ...and DOS's INT 23h ends the program
        std::exit(7);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(BreakKeys, BreakFlagReadsBack) {
  machine_reset();
  EXPECT_EQ(getcbrk(), 0);
  setcbrk(1);
  EXPECT_EQ(getcbrk(), 1);
  setcbrk(0);
  EXPECT_EQ(getcbrk(), 0);
}

}  // namespace
