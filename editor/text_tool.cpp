// The text tool: the typed text floats with the pointer (drawn in XOR, erased by drawing it
// again) and a left click places it, recorded on a line of its own as W>x,y,text@.
#include "editor/text_tool.h"

#include <cstdint>
#include <cstring>

#include "buffer/cmd_buffer.h"
#include "editor/pointer_wait.h"
#include "mouse/mousertn.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/dos.h"
#include "voq/state.h"

namespace voqbrush {

// The longest text the tool keeps.
constexpr size_t kMaxText = 127;

// The text being typed: at most kMaxText characters and a zero byte.
static char entry[kMaxText + 1];
// True while the tool has hidden the mouse cursor because there is text (the text itself
// shows where the pointer is); hides nest, so the tool hides once and shows once.
static bool cursor_hidden_by_text;

// Keeps the cursor hidden exactly while there is text.
static void cursor_follows_text() {
  const bool has_text = entry[0] != 0;
  if (has_text && !cursor_hidden_by_text) hide_cursor();
  if (!has_text) show_cursor();
  cursor_hidden_by_text = has_text;
}

static void clear_entry() {
  std::memset(entry, 0, sizeof entry);
  cursor_follows_text();
}

// Adds one key byte at the end of the text and applies the editing rules: backspace, DEL and
// '@' remove themselves and the character before them ('@' ends a recorded text, so it can
// never be part of one); a zero byte (the first of an extended key) is removed; every other
// byte stays, control characters included, and the second byte of an extended key counts as
// an ordinary character. The entry position is always the end of the text.
static void type_byte(char c) {
  size_t len = std::strlen(entry);
  if (c == 0) return;
  if (c == '\b' || c == 127 || c == '@') {
    if (len > 0) entry[len - 1] = 0;
    return;
  }
  if (len < kMaxText) entry[len] = c;
}

// Records the placed text: 'W>x,y:' through the recorder on a new line, then the closing ':'
// becomes ',' followed by the text and '@'. A store the recorder refuses (a full buffer)
// leaves end_of_buffer where it was, and then nothing is appended.
static void record_text(int x, int y) {
  cmd_count = 0;
  const uint32_t before = end_of_buffer;
  cmd_store('W', static_cast<int16_t>(x), static_cast<int16_t>(y));
  if (end_of_buffer == before) return;
  --end_of_buffer;
  filebuffer[end_of_buffer++] = ',';
  for (const char* p = entry; *p; ++p) filebuffer[end_of_buffer++] = static_cast<unsigned char>(*p);
  filebuffer[end_of_buffer++] = '@';
}

void edit_text() {
  std::memset(entry, 0, sizeof entry);
  cursor_hidden_by_text = false;
  show_cursor();
  pc::setcolor(voq.drawing.C_color[3]);
  pc::setwritemode(pc::XOR_MODE);
  int button, x, y;
  // This press only starts the tool.
  do get_status(&button, &x, &y);
  while (button == 0);
  for (;;) {
    button = 0;
    while (button == 0) {
      get_status(&button, &x, &y);
      if (button == kBothButtons) return;
      // A third button (or any word other than 0 to 3) is taken as no button, so that it
      // neither places nor discards the text.
      if (button < 0 || button > kBothButtons) button = 0;
      if (pc::kbhit()) {
        const int c = pc::getch();
        if (c == kEscKey) {
          mouse_init();  // Esc recovers the mouse (and stays in the text, as any other key)
          cursor_hidden_by_text = true;  // the reset left the cursor hidden
        }
        type_byte(static_cast<char>(c));
        cursor_follows_text();
      }
      if (entry[0] != 0) {
        // The text floats: drawn once, left on the screen while the pointer, the buttons and
        // the keyboard rest, then erased by drawing it again at the same place. The click
        // that ends the wait is taken with the position of the poll that saw it. Only the
        // stroked fonts 1-4 draw in XOR: in font 0 the second drawing does not erase, and the
        // text leaves a trail until the next replay, as the original's did (the text style
        // dialog says "Fonts 1-4 will XOR").
        pc::outtextxy(x, y, entry);
        const int drawn_x = x, drawn_y = y;
        if (button == 0) wait_pointer_change(&button, &x, &y);
        pc::outtextxy(drawn_x, drawn_y, entry);
        if (button < 0 || button > kBothButtons) button = 0;
      }
    }
    if (button == kLeftButton) {
      hide_cursor();
      pc::setwritemode(voq.drawing.write_mode);
      pc::outtextxy(x, y, entry);
      pc::setwritemode(pc::XOR_MODE);
      show_cursor();
      if (entry[0] != 0) {
        record_text(x, y);
        clear_entry();
      }
    } else if (button == kRightButton) {
      clear_entry();  // the right button discards the text
      show_cursor();
    } else if (button == kBothButtons) {
      return;
    }
  }
}

}  // namespace voqbrush
