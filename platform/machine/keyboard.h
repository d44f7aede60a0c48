// The host side of the emulated keyboard: how window key events and typed text become BIOS
// keyboard-buffer entries (ASCII code and scan code), and Ctrl-Break.
#pragma once
#include <cstdint>
#include <string>

namespace pc {

// One BIOS keyboard-buffer entry.
struct KeyCode {
  uint8_t ascii = 0;
  uint8_t scan = 0;
  bool operator==(const KeyCode&) const = default;
};

// What a key press (SDL key code and modifier mask) gives: found is false for keys that give
// nothing by themselves (printable keys without Ctrl or Alt, whose character comes as text
// input; modifier keys). ctrl_break is set for Ctrl+Break (Ctrl+Pause).
struct KeyTranslation {
  bool found = false;
  bool ctrl_break = false;
  KeyCode code;
};
KeyTranslation translate_key(int sdl_keycode, int sdl_mods);

// The code page 437 byte for a Unicode code point, or -1 when the code page has none.
int cp437_from_unicode(uint32_t code_point);
// The BIOS scan code of the US-layout key that types an ASCII character (0 when none).
uint8_t scan_code_for_ascii(uint8_t ascii);

// Feeding the buffer (host back ends).
void keyboard_key_down(int sdl_keycode, int sdl_mods);
void keyboard_text(const std::string& utf8);
// Puts one entry at the end of the buffer; false (and a beep, as the BIOS does) when it is full.
bool keyboard_push(KeyCode code);
// Puts an entry back at the head of the buffer (dropped when the buffer is full).
void keyboard_push_front(KeyCode code);
// The user pressed Ctrl-Break: the BIOS empties the buffer, puts a 0 entry in it and calls the
// INT 1Bh vector.
void keyboard_ctrl_break();
// Waits for the next entry and takes it out of the buffer.
KeyCode keyboard_wait_key();
// Entries waiting in the buffer.
int keyboard_pending();

// DOS's check for Ctrl-C during console output: a Ctrl-C waiting at the head of the buffer, or
// a Ctrl-Break since the last check, is taken out, "^C" is echoed and the INT 23h vector is
// called. While the program has a handler of its own on INT 23h, a Ctrl-C in the buffer is left
// there for the program's own key reads (no echo, no call).
// Returns true when it acted on one.
bool dos_check_break();
// The same check in DOS's line input, which acts on a Ctrl-C whatever handler is installed
// (the line reader makes it only while DOS's own handler is there).
bool dos_line_input_break();

constexpr int kKeyboardBufferSize = 16;

}  // namespace pc
