// The keyboard: translation of host keys and text, the BIOS buffer, reads of extended keys,
// Ctrl-Break and Ctrl-C.
#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <vector>

#include "platform/machine/dos.h"
#include "platform/graphics/graphics.h"
#include "platform/host/host.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/machine/ports.h"

using namespace pc;

namespace {

TEST(KeyTranslation, KeysGiveTheirBiosCodes) {
  struct Case {
    int key, mods;
    uint8_t ascii, scan;
  };
  const std::vector<Case> cases = {
      {SDLK_UP, 0, 0, 0x48},       {SDLK_DOWN, 0, 0, 0x50},      {SDLK_LEFT, 0, 0, 0x4B},
      {SDLK_RIGHT, 0, 0, 0x4D},    {SDLK_HOME, 0, 0, 0x47},      {SDLK_END, 0, 0, 0x4F},
      {SDLK_PAGEUP, 0, 0, 0x49},   {SDLK_PAGEDOWN, 0, 0, 0x51},  {SDLK_INSERT, 0, 0, 0x52},
      {SDLK_DELETE, 0, 0, 0x53},   {SDLK_F1, 0, 0, 0x3B},        {SDLK_F10, 0, 0, 0x44},
      {SDLK_F11, 0, 0, 0x85},      {SDLK_F12, 0, 0, 0x86},       {SDLK_F1, KMOD_LSHIFT, 0, 0x54},
      {SDLK_F2, KMOD_LCTRL, 0, 0x5F}, {SDLK_F3, KMOD_LALT, 0, 0x6A},
      {SDLK_LEFT, KMOD_LCTRL, 0, 0x73}, {SDLK_RIGHT, KMOD_RCTRL, 0, 0x74},
      {SDLK_RETURN, 0, 13, 0x1C},  {SDLK_KP_ENTER, 0, 13, 0x1C}, {SDLK_ESCAPE, 0, 27, 0x01},
      {SDLK_BACKSPACE, 0, 8, 0x0E}, {SDLK_TAB, 0, 9, 0x0F},      {SDLK_TAB, KMOD_LSHIFT, 0, 0x0F},
      {SDLK_a, KMOD_LCTRL, 1, 0x1E}, {SDLK_c, KMOD_LCTRL, 3, 0x2E}, {SDLK_q, KMOD_RCTRL, 17, 0x10},
      {SDLK_s, KMOD_LCTRL, 19, 0x1F}, {SDLK_x, KMOD_LCTRL, 24, 0x2D}, {SDLK_z, KMOD_LCTRL | KMOD_LSHIFT, 26, 0x2C},
      {SDLK_x, KMOD_LALT, 0, 0x2D}, {SDLK_1, KMOD_LALT, 0, 0x78},  {SDLK_LEFTBRACKET, KMOD_LCTRL, 27, 0x1A},
      {SDLK_KP_8, 0, 0, 0x48},     {SDLK_KP_PERIOD, 0, 0, 0x53},
  };
  for (const Case& c : cases) {
    KeyTranslation t = translate_key(c.key, c.mods);
    EXPECT_TRUE(t.found) << "key " << c.key << " mods " << c.mods;
    EXPECT_EQ(t.code, (KeyCode{c.ascii, c.scan})) << "key " << c.key << " mods " << c.mods << " gave "
                                                  << int(t.code.ascii) << "/" << int(t.code.scan);
  }
}

TEST(KeyTranslation, PrintableKeysWaitForTheirText) {
  // Without Ctrl or left Alt the character comes from text input, in the user's layout; right
  // Alt (AltGr) types characters too.
  for (int key : {SDLK_a, SDLK_1, SDLK_SPACE, SDLK_SLASH, SDLK_LSHIFT}) {
    EXPECT_FALSE(translate_key(key, 0).found) << "key " << key;
    EXPECT_FALSE(translate_key(key, KMOD_LSHIFT).found) << "key " << key;
  }
  EXPECT_FALSE(translate_key(SDLK_q, KMOD_RALT).found);
  // With Num Lock the keypad types digits.
  EXPECT_FALSE(translate_key(SDLK_KP_8, KMOD_NUM).found);
  EXPECT_TRUE(translate_key(SDLK_PAUSE, KMOD_LCTRL).ctrl_break);
  EXPECT_FALSE(translate_key(SDLK_PAUSE, 0).ctrl_break);
}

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
  keyboard_key_down(SDLK_x, KMOD_LALT);  // some hosts send the letter as text as well
  keyboard_text("x");
  keyboard_key_down(SDLK_LSHIFT, KMOD_LSHIFT);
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

  keyboard_key_down(SDLK_DOWN, 0);
  keyboard_key_down(SDLK_RETURN, 0);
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
  keyboard_key_down(SDLK_PAUSE, KMOD_LCTRL);
  EXPECT_EQ(int1b_calls, 1);
  EXPECT_EQ(bioskey(1), -1);  // the BIOS put a 0 entry in the emptied buffer
  EXPECT_EQ(bioskey(0), 0);

  // With the program's own INT 23h handler, a Ctrl-C stays in the buffer through console
  // output, unechoed, for the program's own key reads.
  int driver = VGA, mode = VGAMED;
  initgraph(&driver, &mode, "");
  keyboard_key_down(SDLK_c, KMOD_LCTRL);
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
        keyboard_key_down(SDLK_c, KMOD_LCTRL);  // DOS's own INT 23h ends the program
        dos_putchar('x');
        std::exit(7);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(BreakKeys, DosOwnHandlersEndTheProgram) {
  EXPECT_EXIT(
      {
        machine_reset();
        keyboard_key_down(SDLK_PAUSE, KMOD_LCTRL);  // DOS's INT 1Bh handler notes it...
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
