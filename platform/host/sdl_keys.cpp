// SDL key codes and modifier masks turned into the PC's key codes and shift state.
#include "platform/host/sdl_keys.h"

#include <SDL_keycode.h>

namespace pc {

namespace {

// The keys that type no character, by SDL key code: their make code and whether they are grey.
struct NamedKey {
  SDL_Keycode sdl;
  uint8_t scan;
  bool grey;
};
constexpr NamedKey kNamedKeys[] = {
    {SDLK_RETURN, kKeyEnter, false}, {SDLK_KP_ENTER, kKeyEnter, true}, {SDLK_ESCAPE, kKeyEsc, false},
    {SDLK_BACKSPACE, kKeyBackspace, false}, {SDLK_TAB, kKeyTab, false}, {SDLK_PAUSE, kKeyBreak, true},
    {SDLK_F1, kKeyF1, false}, {SDLK_F2, kKeyF1 + 1, false}, {SDLK_F3, kKeyF1 + 2, false},
    {SDLK_F4, kKeyF1 + 3, false}, {SDLK_F5, kKeyF1 + 4, false}, {SDLK_F6, kKeyF1 + 5, false},
    {SDLK_F7, kKeyF1 + 6, false}, {SDLK_F8, kKeyF1 + 7, false}, {SDLK_F9, kKeyF1 + 8, false},
    {SDLK_F10, kKeyF1 + 9, false}, {SDLK_F11, kKeyF11, false}, {SDLK_F12, kKeyF12, false},
    {SDLK_UP, kKeyUp, true}, {SDLK_DOWN, kKeyDown, true}, {SDLK_LEFT, kKeyLeft, true},
    {SDLK_RIGHT, kKeyRight, true}, {SDLK_HOME, kKeyHome, true}, {SDLK_END, kKeyEnd, true},
    {SDLK_PAGEUP, kKeyPageUp, true}, {SDLK_PAGEDOWN, kKeyPageDown, true},
    {SDLK_INSERT, kKeyInsert, true}, {SDLK_DELETE, kKeyDelete, true},
    {SDLK_KP_7, kKeyHome, false}, {SDLK_KP_8, kKeyUp, false}, {SDLK_KP_9, kKeyPageUp, false},
    {SDLK_KP_4, kKeyLeft, false}, {SDLK_KP_6, kKeyRight, false},
    {SDLK_KP_1, kKeyEnd, false}, {SDLK_KP_2, kKeyDown, false}, {SDLK_KP_3, kKeyPageDown, false},
    {SDLK_KP_0, kKeyInsert, false}, {SDLK_KP_PERIOD, kKeyDelete, false},
};

uint16_t shift_state(uint16_t mods) {
  uint16_t s = 0;
  if (mods & KMOD_RSHIFT) s |= kShiftRight;
  if (mods & KMOD_LSHIFT) s |= kShiftLeft;
  if (mods & KMOD_CTRL) s |= kShiftCtrl;
  if (mods & KMOD_LCTRL) s |= kShiftLeftCtrl;
  if (mods & KMOD_ALT) s |= kShiftAlt;
  if (mods & KMOD_LALT) s |= kShiftLeftAlt;
  if (mods & KMOD_NUM) s |= kShiftNumLock;
  if (mods & KMOD_CAPS) s |= kShiftCapsLock;
  return s;
}

}  // namespace

KeyPress sdl_key_press(int32_t sdl_keycode, uint16_t sdl_mods) {
  KeyPress press;
  press.shift = shift_state(sdl_mods);
  for (const NamedKey& k : kNamedKeys) {
    if (k.sdl != sdl_keycode) continue;
    press.scan = k.scan;
    press.grey = k.grey;
    return press;
  }
  // SDL reports a printable key by its character.
  if (sdl_keycode > 0 && sdl_keycode < 0x80) press.scan = key_of_character(uint32_t(sdl_keycode));
  return press;
}

}  // namespace pc
