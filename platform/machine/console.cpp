// The console on the graphics screen: DOS character output (the BIOS teletype) and the console
// library's cursor, window and formatted output, drawn with the 8x14 font into the active page.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console_font.h"
#include "platform/graphics/display.h"
#include "platform/machine/dos.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine_parts.h"

namespace pc {

constexpr int kColumns = 80;
constexpr int kRows = 25;

// Text cursor, 0-based screen cell (the BIOS cursor, shared by DOS and the console library).
static int cur_col = 0, cur_row = 0;
// The console library's text window, 0-based inclusive screen cells.
static int win_left = 0, win_top = 0, win_right = kColumns - 1, win_bottom = kRows - 1;
// What BEL plays.
static void (*bell_hook)() = nullptr;

void console_reset() {
  cur_col = cur_row = 0;
  win_left = win_top = 0;
  win_right = kColumns - 1;
  win_bottom = kRows - 1;
}

void set_bell_hook(void (*hook)()) { bell_hook = hook; }

// Sees every byte the console is given (voqtool's console log); null: none.
static void (*console_tap)(int c) = nullptr;
void console_set_tap(void (*tap)(int c)) { console_tap = tap; }
void console_bell() {
  if (bell_hook) bell_hook();
}

// Cell height in pixels: 14 in 640x350, filling the 200 and 480 lines of the other modes.
static int cell_height() { return std::max(1, display().height / kRows); }

// Console text is drawn in colour 15 on colour 0, as the PC's BIOS draws it in graphics modes,
// whatever the palette makes of them: files write text while 15 is black and reveal it later.
constexpr uint8_t kTextColour = 15;

static void draw_cell(int col, int row, uint8_t ch) {
  Display& d = display();
  uint8_t* page = d.page_memory[d.active_page];
  if (!page) return;
  int h = cell_height();
  int y0 = row * h;
  if (y0 + h > d.height) return;
  const uint8_t fg = kTextColour;
  const uint8_t* glyph = kConsoleFont[ch];
  for (int r = 0; r < h; ++r) {
    // Each pixel row of the cell shows the font rows that fall into it (all of them ORed
    // together when the cell is shorter than the font, so no stroke is lost).
    int g0 = r * 14 / h, g1 = std::max(g0 + 1, (r + 1) * 14 / h);
    uint8_t bits = 0;
    for (int g = g0; g < g1 && g < 14; ++g) bits |= glyph[g];
    uint8_t* p = page + static_cast<size_t>(y0 + r) * d.width + col * 8;
    for (int x = 0; x < 8; ++x) p[x] = (bits & (0x80 >> x)) ? fg : 0;
  }
  display_touch(d.active_page, y0, y0 + h - 1);
}

// Moves the text in cell rows top+1..bottom, columns left..right, up one row and clears the
// bottom row.
static void scroll_up(int left, int top, int right, int bottom) {
  Display& d = display();
  uint8_t* page = d.page_memory[d.active_page];
  if (!page) return;
  int h = cell_height();
  int x0 = left * 8, w = (right - left + 1) * 8;
  int ytop = top * h, ybottom = std::min((bottom + 1) * h, d.height);
  for (int y = ytop; y + h < ybottom; ++y)
    std::memmove(page + static_cast<size_t>(y) * d.width + x0, page + static_cast<size_t>(y + h) * d.width + x0, w);
  for (int y = std::max(ytop, ybottom - h); y < ybottom; ++y) std::memset(page + static_cast<size_t>(y) * d.width + x0, 0, w);
  display_touch(d.active_page, ytop, ybottom - 1);
}

// One character in the area left..right, top..bottom: the whole screen for DOS output, the
// text window for the console library.
static void put_in_area(int c, int left, int top, int right, int bottom) {
  host_note_activity();
  if (console_tap) console_tap(c);
  cur_col = std::clamp(cur_col, left, right);
  cur_row = std::clamp(cur_row, top, bottom);
  auto line_feed = [&] {
    if (cur_row < bottom) ++cur_row;
    else scroll_up(left, top, right, bottom);
  };
  switch (c) {
    case '\r': cur_col = left; return;
    case '\n': line_feed(); return;
    case '\a': console_bell(); return;
    case '\b':
      if (cur_col > left) --cur_col;
      return;
    default: break;
  }
  draw_cell(cur_col, cur_row, static_cast<uint8_t>(c));
  if (++cur_col > right) {
    cur_col = left;
    line_feed();
  }
}

void console_teletype(int c) { put_in_area(c, 0, 0, kColumns - 1, kRows - 1); }

void dos_putchar(int c) {
  dos_check_break();
  console_teletype(c & 0xFF);
}

int putch(int c) {
  put_in_area(c & 0xFF, win_left, win_top, win_right, win_bottom);
  return c & 0xFF;
}

int cputs(const char* s) {
  int last = 0;
  for (; *s; ++s) last = putch(static_cast<unsigned char>(*s));
  return last;
}

// Formats like vsnprintf and hands every character of the result to put, however long it is.
static int format_out(int (*put)(int), const char* format, va_list args) {
  char buf[1024];
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(buf, sizeof buf, format, args);
  std::vector<char> longer;
  const char* text = buf;
  if (n >= static_cast<int>(sizeof buf)) {
    longer.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(longer.data(), longer.size(), format, again);
    text = longer.data();
  }
  va_end(again);
  for (int i = 0; i < n; ++i) put(static_cast<unsigned char>(text[i]));
  return n;
}

int vcprintf(const char* format, va_list args) { return format_out(putch, format, args); }

int cprintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vcprintf(format, args);
  va_end(args);
  return n;
}

int putchar(int c) {
  if (c == '\n') dos_putchar('\r');
  dos_putchar(c);
  return c & 0xFF;
}

int vprintf(const char* format, va_list args) { return format_out(putchar, format, args); }

int printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vprintf(format, args);
  va_end(args);
  return n;
}

int puts(const char* s) {
  for (; *s; ++s) putchar(static_cast<unsigned char>(*s));
  putchar('\n');
  return 1;
}

void gotoxy(int x, int y) {
  // Positions outside the window are ignored, as the console library does.
  int col = win_left + x - 1, row = win_top + y - 1;
  if (x < 1 || y < 1 || col > win_right || row > win_bottom) return;
  cur_col = col;
  cur_row = row;
}

int wherex() { return cur_col - win_left + 1; }
int wherey() { return cur_row - win_top + 1; }

void clrscr() {
  Display& d = display();
  uint8_t* page = d.page_memory[d.active_page];
  if (page) {
    int h = cell_height();
    int y1 = std::min((win_bottom + 1) * h, d.height);
    for (int y = win_top * h; y < y1; ++y)
      std::memset(page + static_cast<size_t>(y) * d.width + win_left * 8, 0, (win_right - win_left + 1) * 8);
    display_touch(d.active_page, win_top * h, y1 - 1);
  }
  cur_col = win_left;
  cur_row = win_top;
  host_note_activity();
}

void window(int left, int top, int right, int bottom) {
  // An impossible window is ignored, as the console library does.
  if (left < 1 || top < 1 || right > kColumns || bottom > kRows || left > right || top > bottom) return;
  win_left = left - 1;
  win_top = top - 1;
  win_right = right - 1;
  win_bottom = bottom - 1;
  cur_col = win_left;
  cur_row = win_top;
}

char* cgets_line(char* buf) {
  constexpr int kMaxLine = 127;
  int len = 0;
  for (;;) {
    // A program with its own INT 23h handler (the editor's does nothing) has said that a break
    // must not stop it: its prompts ignore Ctrl-C, with no "^C" and no fresh start of the line.
    const bool own_handler = getvect(0x23) != dos_break_handler();
    if (!own_handler && dos_line_input_break()) {
      len = 0;  // DOS starts the input again after a Ctrl-C its handler returned from
      continue;
    }
    KeyCode k = keyboard_wait_key();
    if (k.ascii == 3) {
      // Put it back in front for DOS's own check to find.
      if (!own_handler) keyboard_push_front(k);
      continue;
    }
    if (k.ascii == '\r') {
      console_teletype('\r');
      console_teletype('\n');
      break;
    }
    if (k.ascii == '\b') {
      if (len > 0) {
        --len;
        console_teletype('\b');
        console_teletype(' ');
        console_teletype('\b');
      }
      continue;
    }
    if (k.ascii < 0x20 || k.ascii == 0x7F) continue;  // extended and other control keys
    if (len == kMaxLine) {
      console_bell();
      continue;
    }
    buf[len++] = static_cast<char>(k.ascii);
    console_teletype(k.ascii);
  }
  buf[len] = 0;
  return buf;
}

}  // namespace pc
