// The emulated keyboard: the BIOS keyboard buffer, the key-available test and key reads, and
// the translation of host key events and typed text into (ASCII, scan code) entries.
#include "platform/machine/keyboard.h"

#include <array>

#include "platform/machine/dos.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_parts.h"
#include "platform/machine/ports.h"

namespace pc {

// The BIOS keyboard buffer: a ring of entries, oldest at head.
static std::array<KeyCode, kKeyboardBufferSize> ring;
// Index of the oldest entry in ring.
static int head = 0;
// Entries waiting in ring.
static int count = 0;
// After getch returned the 0 of an extended key, the scan code it still owes.
static int owed_scan = -1;
// Shift state of the last key press, for the BIOS shift flags.
static uint16_t last_shift = 0;
// The last key press was a Ctrl or Alt combination, whose character a host may also send as
// text: that text is not typed.
static bool drop_text = false;
// A Ctrl-Break came through the default INT 1Bh handler and DOS has not acted on it yet.
static bool break_pending = false;

// DOS's INT 1Bh handler: remembers the break for DOS's next check.
static void dos_int1b() { break_pending = true; }

void keyboard_reset() {
  head = count = 0;
  owed_scan = -1;
  last_shift = 0;
  drop_text = false;
  break_pending = false;
  setvect(0x1B, dos_int1b);
}

int keyboard_pending() { return count; }

bool keyboard_push(KeyCode code) {
  if (count == kKeyboardBufferSize) {
    console_bell();
    return false;
  }
  ring[(head + count) % kKeyboardBufferSize] = code;
  ++count;
  host_note_activity();
  return true;
}

void keyboard_push_front(KeyCode code) {
  if (count == kKeyboardBufferSize) return;
  head = (head + kKeyboardBufferSize - 1) % kKeyboardBufferSize;
  ring[head] = code;
  ++count;
}

static KeyCode pop_key() {
  KeyCode k = ring[head];
  head = (head + 1) % kKeyboardBufferSize;
  --count;
  return k;
}

void keyboard_ctrl_break() {
  head = count = 0;
  owed_scan = -1;
  keyboard_push(KeyCode{0, 0});
  machine_raise_interrupt(0x1B);
}

// The check itself; leave_ctrl_c: a Ctrl-C in the buffer stays there.
static bool check_break(bool leave_ctrl_c) {
  bool hit = break_pending;
  break_pending = false;
  if (!hit && !leave_ctrl_c && count > 0 && ring[head].ascii == 3) {
    pop_key();
    hit = true;
  }
  if (!hit) return false;
  console_teletype('^');
  console_teletype('C');
  console_teletype('\r');
  console_teletype('\n');
  machine_raise_interrupt(0x23);
  return true;
}

// A program that put its own handler on INT 23h (the editor's does nothing) reads Ctrl-C as a
// key: DOS would take it out of the buffer on the next character written, and the program
// would never see it.
bool dos_check_break() { return check_break(getvect(0x23) != dos_break_handler()); }
bool dos_line_input_break() { return check_break(false); }

// ---- Reading ----

int kbhit() {
  if (count > 0 || owed_scan >= 0) return 1;
  machine_input_poll();
  return count > 0 || owed_scan >= 0;
}

KeyCode keyboard_wait_key() {
  while (count == 0) machine_block_for_input();
  return pop_key();
}

int getch() {
  if (owed_scan >= 0) {
    int scan = owed_scan;
    owed_scan = -1;
    return scan;
  }
  KeyCode k = keyboard_wait_key();
  if (k.ascii == 0) {
    owed_scan = k.scan;
    return 0;
  }
  return k.ascii;
}

int bioskey(int cmd) {
  switch (cmd) {
    case 0: {
      KeyCode k = keyboard_wait_key();
      return k.ascii | (k.scan << 8);
    }
    case 1: {
      if (count == 0) machine_input_poll();
      if (count == 0) return 0;
      KeyCode k = ring[head];
      int v = k.ascii | (k.scan << 8);
      return v == 0 ? -1 : v;  // a Ctrl-Break entry reads as -1
    }
    case 2: return last_shift & 0xFF;
    default: return 0;
  }
}

// ---- Translation ----

// Scan codes of the US layout for printable ASCII (0x20..0x7E).
static constexpr uint8_t kScanOfAscii[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // space .. /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 0 .. ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // @ .. O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // P .. _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // ` .. o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // p .. ~
};

uint8_t scan_code_for_ascii(uint8_t ascii) {
  if (ascii >= 0x20 && ascii <= 0x7E) return kScanOfAscii[ascii - 0x20];
  switch (ascii) {
    case 8: return 0x0E;
    case 9: return 0x0F;
    case 13: return 0x1C;
    case 27: return 0x01;
    default: return 0;
  }
}

// Code page 437 from 0x80 up, as Unicode code points.
static constexpr uint16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

int cp437_from_unicode(uint32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  for (int i = 0; i < 128; ++i)
    if (kCp437High[i] == cp) return 0x80 + i;
  return -1;
}

// Letters by the make code of their key (0: not a letter key).
static constexpr char kLetterOfKey[0x33] = {
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    // 00..0F
    'q', 'w', 'e', 'r', 't', 'y', 'u', 'i', 'o', 'p', 0,   0,   0,   0,   'a', 's',  // 10..1F
    'd', 'f', 'g', 'h', 'j', 'k', 'l', 0,   0,   0,   0,   0,   'z', 'x', 'c', 'v',  // 20..2F
    'b', 'n', 'm',                                                                   // 30..32
};

uint8_t key_of_character(uint32_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return kScanOfAscii[c - 0x20];
  switch (c) {
    case '-': case '=': case '[': case '\\': case ']': return kScanOfAscii[c - 0x20];
    default: return 0;
  }
}

// Extended keys: make code, grey, scan code alone, with Shift, with Ctrl, with Alt.
struct ExtendedKey {
  uint8_t key;
  bool grey;
  uint8_t plain, shift, ctrl, alt;
};
static constexpr ExtendedKey kExtended[] = {
    {0x3B, false, 0x3B, 0x54, 0x5E, 0x68}, {0x3C, false, 0x3C, 0x55, 0x5F, 0x69},
    {0x3D, false, 0x3D, 0x56, 0x60, 0x6A}, {0x3E, false, 0x3E, 0x57, 0x61, 0x6B},
    {0x3F, false, 0x3F, 0x58, 0x62, 0x6C}, {0x40, false, 0x40, 0x59, 0x63, 0x6D},
    {0x41, false, 0x41, 0x5A, 0x64, 0x6E}, {0x42, false, 0x42, 0x5B, 0x65, 0x6F},
    {0x43, false, 0x43, 0x5C, 0x66, 0x70}, {0x44, false, 0x44, 0x5D, 0x67, 0x71},
    {kKeyF11, false, 0x85, 0x87, 0x89, 0x8B}, {kKeyF12, false, 0x86, 0x88, 0x8A, 0x8C},
    {kKeyUp, true, 0x48, 0x48, 0x8D, 0x98}, {kKeyDown, true, 0x50, 0x50, 0x91, 0xA0},
    {kKeyLeft, true, 0x4B, 0x4B, 0x73, 0x9B}, {kKeyRight, true, 0x4D, 0x4D, 0x74, 0x9D},
    {kKeyHome, true, 0x47, 0x47, 0x77, 0x97}, {kKeyEnd, true, 0x4F, 0x4F, 0x75, 0x9F},
    {kKeyPageUp, true, 0x49, 0x49, 0x84, 0x99}, {kKeyPageDown, true, 0x51, 0x51, 0x76, 0xA1},
    {kKeyInsert, true, 0x52, 0x52, 0x92, 0xA2}, {kKeyDelete, true, 0x53, 0x53, 0x93, 0xA3},
};

// The keypad's keys share their make codes with the grey cursor block; without Num Lock they
// act as the cursor keys (with it their digit comes as text).
static bool keypad_cursor_key(uint8_t key) { return key >= kKeyHome && key <= kKeyDelete && key != 0x4A && key != 0x4C && key != 0x4E; }

KeyTranslation translate_key(const KeyPress& press) {
  KeyTranslation t;
  auto give = [&](uint8_t ascii, uint8_t scan) {
    t.found = true;
    t.code = KeyCode{ascii, scan};
    return t;
  };
  const uint8_t key = press.scan;
  bool grey = press.grey;
  bool shift = press.shift & (kShiftLeft | kShiftRight);
  bool ctrl = press.shift & kShiftCtrl;
  // AltGr (right Alt) types characters on many layouts: those come as text.
  bool alt = press.shift & kShiftLeftAlt;
  if (key == 0) return t;
  if (!grey && !(press.shift & kShiftNumLock) && keypad_cursor_key(key)) grey = true;

  if (key == kKeyBreak && grey) {
    if (!ctrl) return t;
    t.found = true;
    t.ctrl_break = true;
    return t;
  }
  for (const auto& e : kExtended) {
    if (e.key != key || e.grey != grey) continue;
    uint8_t scan = alt ? e.alt : ctrl ? e.ctrl : shift ? e.shift : e.plain;
    return give(0, scan);
  }
  if (grey && key != kKeyEnter) return t;
  switch (key) {
    case kKeyEnter: return alt ? give(0, 0x1C) : ctrl ? give(10, 0x1C) : give(13, 0x1C);
    case kKeyEsc: return give(27, 0x01);
    case kKeyBackspace: return alt ? give(0, 0x0E) : ctrl ? give(127, 0x0E) : give(8, 0x0E);
    case kKeyTab: return ctrl ? give(0, 0x94) : alt ? give(0, 0xA5) : shift ? give(0, 0x0F) : give(9, 0x0F);
    default: break;
  }
  if (key < sizeof kLetterOfKey && kLetterOfKey[key]) {
    if (alt) return give(0, key);
    if (ctrl) return give(static_cast<uint8_t>(kLetterOfKey[key] - 'a' + 1), key);
    return t;  // the letter comes as text, as the user's layout has it
  }
  if (ctrl && !alt) {
    switch (key) {
      case 0x1A: return give(27, 0x1A);  // [
      case 0x2B: return give(28, 0x2B);  // backslash
      case 0x1B: return give(29, 0x1B);  // ]
      case 0x07: return give(30, 0x07);  // 6
      case 0x0C: return give(31, 0x0C);  // -
      case 0x03: return give(0, 0x03);   // 2
      default: break;
    }
  }
  if (alt) {
    if (key >= 0x02 && key <= 0x0A) return give(0, static_cast<uint8_t>(0x78 + (key - 0x02)));  // 1..9
    if (key == 0x0B) return give(0, 0x81);  // 0
    if (key == 0x0C) return give(0, 0x82);  // -
    if (key == 0x0D) return give(0, 0x83);  // =
  }
  return t;
}

void keyboard_key_down(const KeyPress& press) {
  last_shift = press.shift;
  KeyTranslation t = translate_key(press);
  drop_text = t.found && (press.shift & (kShiftCtrl | kShiftLeftAlt));
  if (!t.found) return;
  if (t.ctrl_break) keyboard_ctrl_break();
  else keyboard_push(t.code);
}

void keyboard_text(const std::string& utf8) {
  if (drop_text) {
    drop_text = false;
    return;
  }
  size_t i = 0;
  while (i < utf8.size()) {
    uint32_t cp = static_cast<uint8_t>(utf8[i]);
    int extra = cp < 0x80 ? 0 : cp < 0xE0 ? 1 : cp < 0xF0 ? 2 : 3;
    cp &= extra == 0 ? 0x7F : extra == 1 ? 0x1F : extra == 2 ? 0x0F : 0x07;
    ++i;
    for (int k = 0; k < extra && i < utf8.size(); ++k, ++i) cp = (cp << 6) | (static_cast<uint8_t>(utf8[i]) & 0x3F);
    int byte = cp437_from_unicode(cp);
    if (byte < 0x20 || byte == 0x7F) continue;  // control characters come as keys
    keyboard_push(KeyCode{static_cast<uint8_t>(byte), scan_code_for_ascii(static_cast<uint8_t>(byte))});
  }
}

}  // namespace pc
