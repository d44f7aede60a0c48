// The marker and line style dialog: chooses a marker kind and size, or a line pattern (with a
// custom 16-bit pattern made of two typed numbers) and thickness, previews it and records T.
#include "editor/style_dialog.h"

#include <cstdint>

#include "buffer/cmd_buffer.h"
#include "editor/menu.h"
#include "editor/typed_number.h"
#include "mouse/mousertn.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/dos.h"
#include "voq/markers.h"
#include "voq/state.h"

namespace voqbrush {

static void print_at(int column, int row, const char* text) {
  pc::gotoxy(column, row);
  pc::printf("%s", text);
}

// One of the two numbers of a custom line pattern. Typed numbers are brought into 0..9999:
// the recorder writes only non-negative numbers and takes -1 for an absent parameter, so a
// negative entry becomes 0 rather than a malformed or vanished number; above 9999 is 9999.
static int16_t read_pattern_number() {
  int16_t n = read_typed_number();
  if (n < 0) n = 0;
  if (n > 9999) n = 9999;
  return n;
}

static void marker_dialog() {
  print_at(30, 7, "Click on size value:");
  int16_t size = static_cast<int16_t>(select_button(8) + 1);
  if (size < 1 || size > 8) size = 1;
  // The samples use the chosen size and each kind only while they are drawn: the marker in
  // effect stays the one the buffer sets.
  const uint8_t kept_kind = voq.drawing.p_marker[0], kept_size = voq.drawing.p_marker[1];
  for (int kind = 0; kind <= 7; ++kind) {
    const int x = 25 + 70 * kind, y = 40;
    if (kind == 0) {
      pc::putpixel(x, y, voq.drawing.C_color[0]);
    } else {
      voq.drawing.p_marker[0] = static_cast<uint8_t>(kind);
      voq.drawing.p_marker[1] = static_cast<uint8_t>(size);
      poly_marker(static_cast<int16_t>(x), static_cast<int16_t>(y));
    }
  }
  voq.drawing.p_marker[0] = kept_kind;
  voq.drawing.p_marker[1] = kept_size;
  hide_cursor();
  print_at(27, 7, "Choose type of polymarker (0-7)");
  print_at(44, 17, "Abort");
  int16_t kind = select_button(9);
  if (kind >= 0 && kind <= 7) cmd_store('T', 1, kind, size);
}

static void line_dialog() {
  // The custom-pattern numbers keep their values across the repeats after a "NO".
  int16_t u1 = 0, u2 = 0;
  for (;;) {
    pc::cleardevice();
    pc::gotoxy(1, 1);
    pc::setcolor(voq.drawing.C_color[1]);
    for (int i = 0; i <= 3; ++i) {
      pc::setlinestyle(i, 0, pc::NORM_WIDTH);
      pc::line(0, 40 + 5 * i, 639, 40 + 5 * i);
    }
    hide_cursor();
    print_at(20, 7, "Choose the line pattern ( 0 - 4 )");
    int16_t pattern = select_button(5);
    if (pattern < 0 || pattern > 4) pattern = 0;
    if (pattern == pc::USERBIT_LINE) {
      pc::gotoxy(1, 1);
      pc::printf("\n\rFor a Custom line pattern,\n\renter 2 numbers, 9999 or less:\n\r1st -> ");
      u1 = read_pattern_number();
      pc::printf("2nd -> ");
      u2 = read_pattern_number();
      pc::printf("16 bit pattern value = %u", static_cast<unsigned>(static_cast<uint16_t>(u1 * u2)));
    }
    // The 16-bit pattern is the low 16 bits of the product: 255 x 257 is 65535, 256 x 256 is 0.
    const unsigned upattern = static_cast<uint16_t>(u1 * u2);
    hide_cursor();
    print_at(40, 7, "Thick lines ?");
    print_at(44, 10, "YES");
    print_at(44, 9, "NO");
    const int16_t thick = select_button(2) == 1 ? 1 : 0;
    pc::setlinestyle(pattern, upattern, thick ? pc::THICK_WIDTH : pc::NORM_WIDTH);
    pc::setcolor(voq.drawing.C_color[1] == 15 ? 14 : voq.drawing.C_color[1] + 1);
    pc::line(0, 195, 639, 195);
    pc::setcolor(voq.drawing.C_color[1]);
    hide_cursor();
    print_at(40, 7, "Is this what you want?");
    print_at(44, 9, "YES");
    print_at(44, 10, "NO");
    print_at(44, 11, "Abort");
    const int16_t answer = select_button(3);
    if (answer == 0) {
      cmd_store('T', 2, pattern, u1, u2, thick);
      return;
    }
    if (answer != 1) return;  // Abort
  }
}

void set_polym_lines() {
  hide_cursor();
  pc::setcolor(voq.drawing.C_color[0]);
  print_at(39, 7, "Select which to set:");
  print_at(44, 9, "Abort");
  print_at(44, 10, "Polymarker type");
  print_at(44, 11, "Line type");
  int16_t subject = select_button(3);
  hide_cursor();
  if (subject == 1) marker_dialog();
  if (subject == 2) line_dialog();
}

}  // namespace voqbrush
