// The colour and fill dialogs: each works on the cleared screen, applies the choice to the
// current drawing state where there is one, and records the command that makes a replay agree.
#include "editor/color_dialogs.h"

#include <cctype>
#include <cstdlib>

#include "buffer/cmd_buffer.h"
#include "editor/editor_replay.h"
#include "editor/menu.h"
#include "mouse/mousertn.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/dos.h"
#include "voq/markers.h"
#include "voq/state.h"

namespace voqbrush {

// Line input of a dialog: at most 127 characters and the terminating zero.
static char answer[128];

// The 16 colour boxes along the top of the screen, each filled with its colour and numbered
// below; the fill setting is put back afterwards.
static void draw_swatches() {
  const int16_t saved_pattern = voq.drawing.fill_pattern_num, saved_fill = voq.drawing.C_color[2];
  voq.drawing.fill_pattern_num = 1;
  pc::setcolor(15);
  for (int n = 0; n < 16; ++n) {
    pc::rectangle(7 + 39 * n, 1, 45 + 39 * n, 30);
    voq.drawing.C_color[2] = static_cast<int16_t>(n);
    pc::gotoxy(5 * n + 2, voq.screen.VOQ_rez == 1 ? 5 : 4);
    pc::printf("%d", n);
    set_fill();
    pc::floodfill(11 + 39 * n, 15, 15);
  }
  voq.drawing.fill_pattern_num = saved_pattern;
  voq.drawing.C_color[2] = saved_fill;
  set_fill();
}

// Waits for the left button (a right or double press is ignored) and returns the number of the
// swatch under it, taken from x alone: x below 7 gives 0, x from 631 up gives 16. Then waits
// for the release. With esc_recovery, a waiting key is read and Esc gives a fresh mouse.
static int swatch_click(bool esc_recovery) {
  int b, x, y;
  show_cursor();
  do {
    get_status(&b, &x, &y);
    if (esc_recovery && pc::kbhit() && pc::getch() == kEscKey) {
      mouse_init();
      show_cursor();
    }
  } while (b == 0 || b == kRightButton || b == kBothButtons);
  const int n = (x - 7) / 39;  // truncates toward zero
  while (b == kLeftButton) {
    int rx, ry;
    get_status(&b, &rx, &ry);
  }
  return n;
}

// Prints the labels of the chooser's boxes, right of them.
static void print_labels(const char* const (&labels)[5]) {
  for (int i = 0; i < 5; ++i) {
    pc::gotoxy(44, 9 + i);
    pc::printf("%s", labels[i]);
  }
}

void color_dialog() {
  pos_mouse(319, 174);
  pc::cleardevice();
  draw_swatches();
  pc::gotoxy(28, 6);
  pc::printf("Click on color to use.");
  int c = swatch_click(true);
  hide_cursor();
  pc::cleardevice();
  pc::gotoxy(31, 7);
  pc::printf("Click on Operation to use color with:");
  print_labels({"Polymarkers", "Lines", "Fills", "Plotted text", "Abort"});
  // A key or a right click at the chooser gives 0, "Polymarkers".
  const int16_t op = select_button(5);
  if (c > 15 || c < 0) c = 15;
  if (op < 4) {
    voq.drawing.C_color[op] = static_cast<int16_t>(c);
    cmd_store('C', op, static_cast<int16_t>(c));
  }
}

void palette_dialog() {
  for (;;) {
    pos_mouse(319, 174);
    pc::cleardevice();
    draw_swatches();
    pc::gotoxy(26, 6);
    pc::printf("Click on palette color to alter.");
    int index = swatch_click(false);
    // The index is limited as the operation colour is (a click right of the last swatch gives
    // 16), and the value to the 64 colours the prompt offers, so that the palette shown and
    // the recorded command agree; the original passed both on as they came.
    if (index > 15 || index < 0) index = 15;
    hide_cursor();
    pc::cleardevice();
    pc::gotoxy(1, 8);
    pc::printf("\n\rEnter color value number (0-63) ->");
    pc::cgets_line(answer);
    long value = std::strtol(answer, nullptr, 10);
    if (value < 0) value = 0;
    if (value > 63) value = 63;
    pc::setpalette(index, static_cast<int>(value));
    pc::setcolor(index);
    for (int r = 0; r < 30; ++r) pc::circle(319, 200, r);
    pc::gotoxy(24, 10);
    pc::printf("Is this color OK? (N/y/q) -> ");
    pc::cgets_line(answer);
    const int first = std::toupper(static_cast<unsigned char>(answer[0]));
    if (first == 'Y') {
      cmd_store('S', static_cast<int16_t>(index), static_cast<int16_t>(value));
      return;
    }
    // Q leaves the changed palette on the screen until the menu resets the display.
    if (first == 'Q') return;
  }
}

void fill_pattern_dialog() {
  int b, x, y;
  pc::cleardevice();
  pc::gotoxy(1, 1);
  const int16_t saved = voq.drawing.fill_pattern_num;
  for (int i = 0; i < 24; ++i) {
    voq.drawing.fill_pattern_num = static_cast<int16_t>(i);
    pc::setcolor(9);
    pc::rectangle(26 * i, 200, 26 * i + 20, 250);
    set_fill();
    pc::floodfill(26 * i + 12, 225, 9);
  }
  pc::gotoxy(20, 24);
  pc::printf("Click on the Fill Pattern you want.");
  show_cursor();
  do get_status(&b, &x, &y);
  while (b == kLeftButton);
  for (;;) {
    get_status(&b, &x, &y);
    // A press in the gap right of a box chooses that box.
    if (b == kLeftButton && y > 199 && y < 251 && x < 618) {
      voq.drawing.fill_pattern_num = static_cast<int16_t>(x / 26);
      set_fill();
      cmd_store('A', voq.drawing.fill_pattern_num);
      return;
    }
    if (pc::kbhit()) {
      if (pc::getch() == kEscKey) mouse_init();
      voq.drawing.fill_pattern_num = saved;
      set_fill();
      return;
    }
  }
}

void fill_dialog() {
  int b, x, y;
  pc::printf("\n\rFlood Fill will wipe out every thing except the CURRENT");
  pc::printf("\n\rOperation Color selected.   Click on operation color:");
  print_labels({"Polymarker color", "Line color", "Fill Color", "(plotted)Text Color", "Abort"});
  const int16_t op = select_button(5);
  if (op == 4) return;
  pc::cleardevice();
  editor_replay();
  show_cursor();
  for (;;) {
    get_status(&b, &x, &y);
    if (b == kLeftButton) {
      // One fill, one command, for as many areas as the user clicks.
      hide_cursor();
      set_fill();
      pc::floodfill(x, y, voq.drawing.C_color[op]);
      cmd_store('F', static_cast<int16_t>(x), static_cast<int16_t>(y), op);
      while (b != 0) {
        int rx, ry;
        get_status(&b, &rx, &ry);
      }
      show_cursor();
    } else if (b == kRightButton) {
      return;
    }
    if (pc::kbhit()) {
      if (pc::getch() == kEscKey) mouse_init();
      return;
    }
  }
}

}  // namespace voqbrush
