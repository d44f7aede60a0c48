// The SDL window's key events in the PC's own terms: the key of the PC's keyboard (US layout)
// and the BIOS shift state.
#pragma once
#include <cstdint>

#include "platform/machine/keyboard.h"

namespace pc {

// The PC key press of an SDL key code with SDL's modifier mask. Printable keys are known by the
// character SDL reports for them (their unshifted character in the user's layout); keys the
// PC's keyboard translation has no use for come as scan 0, changing only the shift state.
KeyPress sdl_key_press(int32_t sdl_keycode, uint16_t sdl_mods);

}  // namespace pc
