// The main menu: the editor's main loop over a grid of 30 items, the numbered-box chooser that
// the dialogs use, and the page reset both need.
#include "editor/menu.h"

#include <cstring>

#include "buffer/cmd_buffer.h"
#include "buffer/erase_last.h"
#include "buffer/file_io.h"
#include "editor/arc_tools.h"
#include "editor/color_dialogs.h"
#include "editor/editor_replay.h"
#include "editor/pointer_wait.h"
#include "editor/recovery.h"
#include "editor/settings_dialogs.h"
#include "editor/shape_tools.h"
#include "editor/style_dialog.h"
#include "editor/text_tool.h"
#include "mouse/mousertn.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/dos.h"
#include "voq/draw_state.h"

namespace voqbrush {

void front_page() {
  pc::setactivepage(0);
  pc::setvisualpage(0);
}

int16_t select_button(int16_t num_buttons) {
  int16_t result = 0;
  pc::setcolor(3);
  for (int k = 0; k < num_buttons; ++k) {
    pc::gotoxy(40, 9 + k);
    pc::printf("%d", k);
    pc::rectangle(305, 111, 335, 111 + 14 * (k + 1));
  }
  pos_mouse(320, 90);
  show_cursor();
  show_cursor();
  int button, x, y;
  do {
    get_status(&button, &x, &y);
    if (button == 1) {
      if (x > 305 && x < 335 && y > 111 && y < 111 + 14 * num_buttons) {
        result = static_cast<int16_t>((y - 111) / 14);
      } else {
        // Beeps on every poll while the button stays down, as the original did.
        pc::dos_putchar(7);
        button = 0;
      }
    }
    if (pc::kbhit()) button = pc::getch();
  } while (button == 0);
  // A held click never leaks into the next step: the press that chose is released before the
  // caller goes on (the caller's own first poll would otherwise see it as its own click).
  wait_buttons_up();
  while (pc::kbhit()) pc::getch();
  pos_mouse(320, 90);
  hide_cursor();
  pc::cleardevice();
  show_cursor();
  return result;
}

// The menu's 24 lines; the right labels stand at text column 30.
static const char* const kMenuLines[24] = {
    "   Quit VOQ BRUSH            Polymarker & Line Type\n\r",
    "   Load                      Write plotted Text\n\r",
    "   Save                      Effects for plotted Text\n\r",
    "   Erase ALL                 ARC\n\r",
    "   Draw screen               Elliptical ARC\n\r",
    "   Polymarker Plotting       Position Cursor\n\r",
    "   Line Drawing\n\r",
    "   Operation Color\n\r",
    "   Alter Palette color\n\r",
    "   Set Fill Pattern\n\r",
    "   Fill\n\r",
    "   Issue Init\n\r",
    "   drawing Mode\n\r",
    "   Hollows\n\r",
    "   Sound effects\n\r",
    "   Screen Clear\n\r",
    "   Timed  Pause\n\r",
    "   BAR\n\r",
    "   BAR 3d\n\r",
    "   Resolution switch\n\r",
    "   Erase Last command\n\r",
    "   Circles\n\r",
    "   Ovals\n\r",
    "   Rectangle\n\r",
};

// Puts the display in the menu's state and draws the menu with its status line and grid.
static void draw_menu() {
  front_page();
  while (pc::kbhit()) pc::getch();
  pos_mouse(319, 174);
  pc::cleardevice();
  pc::gotoxy(1, 1);
  pc::graphdefaults();
  if (graphdriver == pc::EGA || graphdriver == pc::VGA) {
    pc::setgraphmode(1);
    VOQ_rez = 2;
  }
  pc::setviewport(0, 0, pc::getmaxx(), pc::getmaxy(), 1);
  pc::setvisualpage(0);
  pc::setactivepage(0);
  pc::setwritemode(0);
  mouse_init();
  for (const char* line : kMenuLines) pc::printf("%s", line);
  // The status line: the name in mixed case, the version, the bytes used and the recorder's
  // free space (negative after loading a file longer than the recorder's limit).
  const long used = static_cast<long>(end_of_buffer);
  pc::printf("VOQ Brush v0.05  Used(%ld) free(%ld)", used, static_cast<long>(kRecordLimit) - used);
  pc::setcolor(3);
  for (int x : {0, 212, 425, 638}) pc::line(x, 0, x, 336);
  for (int y = 0; y <= 336; y += 14) pc::line(0, y, 638, y);
  show_cursor();
}

int menu_selection(int x, int y) { return y / 14 + 24 * (x / 213); }

// Waits for a left click on the menu and returns the item under it.
static int menu_click() {
  // A press still held from the step before is not a click on the menu.
  wait_buttons_up();
  int button = 0, x = 0, y = 0;
  for (;;) {
    get_status(&button, &x, &y);
    if (button == 1) break;
    if (pc::kbhit() && pc::getch() == 27) {
      // Esc: the mouse recovery that several dialogs share.
      mouse_init();
      show_cursor();
    }
  }
  mouse_init();
  return menu_selection(x, y);
}

// Waits for the confirming button after the menu click: returns the button word of the first
// press, once every button is up again.
static int confirm_button() {
  int button = 1, x, y;
  while (button == 1) get_status(&button, &x, &y);
  while (button == 0) get_status(&button, &x, &y);
  // The answer's press is released before the menu waits for its next click.
  wait_buttons_up();
  return button;
}

// Waits until a key is waiting or a mouse button is down; a key is read and dropped.
static void wait_key_or_button() {
  int button = 0, x, y;
  for (;;) {
    get_status(&button, &x, &y);
    if (button != 0) break;
    if (pc::kbhit()) {
      pc::getch();
      break;
    }
  }
}

// Runs item `selection`; returns false when the user has confirmed "Quit".
static bool run_item(int selection) {
  switch (selection) {
    case 0:
      pc::printf("\n\rQuit VOQ BRUSHER ?  <RIGHT> Mouse click to verify.");
      return confirm_button() != 2;
    case 1:
      if (read_file()) note_buffer_in_file();
      break;
    case 2:
      if (end_of_buffer > 0 && write_file()) note_buffer_in_file();
      break;
    case 3:
      pc::printf("\n\rPRESS <RIGHT> Mouse Button to verify total ERASE.");
      if (confirm_button() == 2) {
        std::memset(filebuffer, 0, sizeof filebuffer);
        end_of_buffer = 0;
        cmd_count = 0;
      }
      break;
    case 4:
      editor_replay();
      show_cursor();
      wait_key_or_button();
      break;
    case 5: editor_replay(); poly_draw(); break;
    case 6: editor_replay(); line_draw(); break;
    case 7: color_dialog(); break;
    case 8: palette_dialog(); break;
    case 9: fill_pattern_dialog(); break;
    case 10: fill_dialog(); break;
    case 11: init_dialog(); break;
    case 12: mode_dialog(); break;
    case 13: hollows_dialog(); break;
    case 14: effects_dialog(); break;
    case 15: clear_dialog(); break;
    case 16: pause_dialog(); break;
    case 17: editor_replay(); make_bar(0); break;
    case 18: editor_replay(); make_bar(1); break;
    case 19: resolution_dialog(); break;
    case 20: cmd_remove(); break;
    case 21: editor_replay(); make_ellipse(1); break;
    case 22: editor_replay(); make_ellipse(2); break;
    case 23: editor_replay(); make_rectangle(); break;
    case 24: set_polym_lines(); break;
    case 25:
      editor_replay();
      edit_text();
      wait_buttons_up();
      break;
    case 26: text_style_dialog(); break;
    case 27: editor_replay(); make_arc(1); break;
    case 28: editor_replay(); make_arc(2); break;
    case 29: cursor_dialog(); break;
    default: break;  // cells without an item (30 and above) lead to the next pass
  }
  return true;
}

void clear_for_item() {
  hide_cursor();
  pc::cleardevice();
  pc::gotoxy(1, 1);
  pc::setlinestyle(pc::SOLID_LINE, 0, 1);
  show_cursor();
  // A held click never leaks into the next step: the item starts once the menu click is
  // released, or a tool would take it as its own first point or corner.
  wait_buttons_up();
}

void do_menu() {
  for (;;) {
    draw_menu();
    const int selection = menu_click();
    clear_for_item();
    if (!run_item(selection)) return;
  }
}

}  // namespace voqbrush
