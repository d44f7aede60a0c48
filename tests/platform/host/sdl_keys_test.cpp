// The window's key events in the PC's terms: SDL key codes and modifier masks through the
// host's key table and the keyboard's translation give the BIOS codes a PC gives for the keys.
#include "platform/host/sdl_keys.h"

#include "platform/machine/dos.h"
#include "platform/machine/machine.h"

#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <vector>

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
    KeyTranslation t = translate_key(sdl_key_press(c.key, uint16_t(c.mods)));
    EXPECT_TRUE(t.found) << "key " << c.key << " mods " << c.mods;
    EXPECT_EQ(t.code, (KeyCode{c.ascii, c.scan})) << "key " << c.key << " mods " << c.mods << " gave "
                                                  << int(t.code.ascii) << "/" << int(t.code.scan);
  }
}

TEST(KeyTranslation, PrintableKeysWaitForTheirText) {
  // Without Ctrl or left Alt the character comes from text input, in the user's layout; right
  // Alt (AltGr) types characters too.
  for (int key : {SDLK_a, SDLK_1, SDLK_SPACE, SDLK_SLASH, SDLK_LSHIFT}) {
    EXPECT_FALSE(translate_key(sdl_key_press(key, 0)).found) << "key " << key;
    EXPECT_FALSE(translate_key(sdl_key_press(key, KMOD_LSHIFT)).found) << "key " << key;
  }
  EXPECT_FALSE(translate_key(sdl_key_press(SDLK_q, KMOD_RALT)).found);
  // With Num Lock the keypad types digits.
  EXPECT_FALSE(translate_key(sdl_key_press(SDLK_KP_8, KMOD_NUM)).found);
  EXPECT_TRUE(translate_key(sdl_key_press(SDLK_PAUSE, KMOD_LCTRL)).ctrl_break);
  EXPECT_FALSE(translate_key(sdl_key_press(SDLK_PAUSE, 0)).ctrl_break);
}

}  // namespace

namespace {

TEST(KeyTranslation, ModifiersBecomeTheBiosShiftFlags) {
  struct Case {
    int mods;
    int flags;
  };
  const std::vector<Case> cases = {
      {KMOD_RSHIFT, 0x01}, {KMOD_LSHIFT, 0x02}, {KMOD_RCTRL, 0x04}, {KMOD_LCTRL | KMOD_LSHIFT, 0x06},
      {KMOD_LALT, 0x08},   {KMOD_RALT, 0x08},   {KMOD_NUM, 0x20},   {KMOD_CAPS | KMOD_RSHIFT, 0x41},
      {0, 0},
  };
  for (const Case& c : cases) {
    machine_reset();
    keyboard_key_down(sdl_key_press(SDLK_LSHIFT, uint16_t(c.mods)));
    EXPECT_EQ(bioskey(2), c.flags) << "mods " << c.mods;
  }
}

}  // namespace
