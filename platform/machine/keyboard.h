// The emulated keyboard: how key presses on the PC's keyboard and typed text become BIOS
// keyboard-buffer entries (ASCII code and scan code), and Ctrl-Break. The host back ends hand
// their key events in as the PC's own key codes (KeyPress).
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

// The BIOS shift state: the flag byte at 0040:0017 (low byte) and, in the high byte, the left
// Ctrl and left Alt bits of the byte at 0040:0018. Alt alone (kAlt without kLeftAlt) is the
// right Alt, AltGr, which types characters on many layouts.
constexpr uint16_t kShiftRight = 0x01, kShiftLeft = 0x02, kShiftCtrl = 0x04, kShiftAlt = 0x08;
constexpr uint16_t kShiftNumLock = 0x20, kShiftCapsLock = 0x40;
constexpr uint16_t kShiftLeftCtrl = 0x100, kShiftLeftAlt = 0x200;

// One key going down on the PC's keyboard (US layout): its make code (scan code set 1),
// whether it is one of the grey keys the keyboard sends behind an E0 prefix (the cursor block,
// keypad Enter, Break), and the shift state at the time. Scan 0 is a key the PC has no
// counterpart of (or a shift key): it changes only the shift state.
struct KeyPress {
  uint8_t scan = 0;
  bool grey = false;
  uint16_t shift = 0;
};
// Make codes of the keys the keyboard translation gives codes for by name.
constexpr uint8_t kKeyEsc = 0x01, kKeyBackspace = 0x0E, kKeyTab = 0x0F, kKeyEnter = 0x1C;
constexpr uint8_t kKeyF1 = 0x3B, kKeyF11 = 0x57, kKeyF12 = 0x58;
constexpr uint8_t kKeyHome = 0x47, kKeyUp = 0x48, kKeyPageUp = 0x49, kKeyLeft = 0x4B, kKeyRight = 0x4D;
constexpr uint8_t kKeyEnd = 0x4F, kKeyDown = 0x50, kKeyPageDown = 0x51, kKeyInsert = 0x52, kKeyDelete = 0x53;
constexpr uint8_t kKeyBreak = 0x46;  // grey: Ctrl+Pause

// What a key press gives: found is false for keys that give nothing by themselves (printable
// keys without Ctrl or Alt, whose character comes as text input; shift keys). ctrl_break is
// set for Ctrl+Break (Ctrl+Pause).
struct KeyTranslation {
  bool found = false;
  bool ctrl_break = false;
  KeyCode code;
};
KeyTranslation translate_key(const KeyPress& press);

// The code page 437 byte for a Unicode code point, or -1 when the code page has none.
int cp437_from_unicode(uint32_t code_point);
// The BIOS scan code of the US-layout key that types an ASCII character (0 when none).
uint8_t scan_code_for_ascii(uint8_t ascii);

// The key of the US layout whose unshifted character is c, for the characters whose keys give
// codes of their own with Ctrl or Alt (letters, digits, minus, equals, the brackets and backslash); 0 for any other.
uint8_t key_of_character(uint32_t c);

// Feeding the buffer (host back ends).
void keyboard_key_down(const KeyPress& press);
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
