// The main menu: the editor's main loop over a grid of 30 items, the numbered-box chooser that
// the dialogs use, and the page reset both need.
#include "editor/menu.h"

#include <cstring>
#include <iterator>
#include <string>

#include "buffer/cmd_buffer.h"
#include "editor/arc_tools.h"
#include "editor/color_dialogs.h"
#include "editor/editor_replay.h"
#include "editor/erase_last_dialog.h"
#include "editor/file_dialogs.h"
#include "editor/pointer_wait.h"
#include "editor/recovery.h"
#include "editor/settings_dialogs.h"
#include "editor/shape_tools.h"
#include "editor/style_dialog.h"
#include "editor/text_tool.h"
#include "mouse/mousertn.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/dos.h"
#include "voq/state.h"

namespace voqbrush {

// The grid of the hit test: item rows of 14 pixels (a text row each), 24 of them in a column,
// columns 213 pixels wide.
constexpr int kMenuRowHeight = 14;
constexpr int kMenuRows = 24;
constexpr int kMenuColumnWidth = 213;

// Runs once when the menu is first about to wait for a click (set_menu_ready_hook).
static void (*menu_ready_hook)() = nullptr;

void set_menu_ready_hook(void (*hook)()) { menu_ready_hook = hook; }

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
    if (button == kLeftButton) {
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

int menu_selection(int x, int y) { return y / kMenuRowHeight + kMenuRows * (x / kMenuColumnWidth); }

// Waits for a left click on the menu and returns the item under it.
static int menu_click() {
  if (void (*ready)() = menu_ready_hook) {
    menu_ready_hook = nullptr;
    ready();
  }
  // A press still held from the step before is not a click on the menu.
  wait_buttons_up();
  int button = 0, x = 0, y = 0;
  for (;;) {
    get_status(&button, &x, &y);
    if (button == kLeftButton) break;
    if (pc::kbhit() && pc::getch() == kEscKey) {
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
  int button = kLeftButton, x, y;  // the menu's click, until its release is seen
  while (button == kLeftButton) get_status(&button, &x, &y);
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

// Quit: only the right button alone confirms it.
static bool quit_item() {
  pc::printf("\n\rQuit VOQ BRUSHER ?  <RIGHT> Mouse click to verify.");
  return confirm_button() != kRightButton;
}

// Erase ALL: only the right button alone empties the buffer.
static void erase_all_item() {
  pc::printf("\n\rPRESS <RIGHT> Mouse Button to verify total ERASE.");
  if (confirm_button() == kRightButton) {
    std::memset(filebuffer, 0, sizeof filebuffer);
    end_of_buffer = 0;
    cmd_count = 0;
  }
}

// One item of the menu.
struct MenuItem {
  const char* label;  // its text in the grid
  bool replay_first;  // the buffer is replayed onto the cleared screen before it runs
  bool (*run)();      // what it does; false ends the menu (a confirmed Quit)
};

// The 30 items in the order of their numbers: 0 to 23 fill the first grid column from the
// top, 24 to 29 the top of the second.
static const MenuItem kMenuItems[] = {
    {"Quit VOQ BRUSH", false, quit_item},
    {"Load", false, [] { if (read_file()) note_buffer_in_file(); return true; }},
    {"Save", false, [] { if (end_of_buffer > 0 && write_file()) note_buffer_in_file(); return true; }},
    {"Erase ALL", false, [] { erase_all_item(); return true; }},
    {"Draw screen", true, [] { show_cursor(); wait_key_or_button(); return true; }},
    {"Polymarker Plotting", true, [] { poly_draw(); return true; }},
    {"Line Drawing", true, [] { line_draw(); return true; }},
    {"Operation Color", false, [] { color_dialog(); return true; }},
    {"Alter Palette color", false, [] { palette_dialog(); return true; }},
    {"Set Fill Pattern", false, [] { fill_pattern_dialog(); return true; }},
    {"Fill", false, [] { fill_dialog(); return true; }},
    {"Issue Init", false, [] { init_dialog(); return true; }},
    {"drawing Mode", false, [] { mode_dialog(); return true; }},
    {"Hollows", false, [] { hollows_dialog(); return true; }},
    {"Sound effects", false, [] { effects_dialog(); return true; }},
    {"Screen Clear", false, [] { clear_dialog(); return true; }},
    {"Timed  Pause", false, [] { pause_dialog(); return true; }},
    {"BAR", true, [] { make_bar(0); return true; }},
    {"BAR 3d", true, [] { make_bar(1); return true; }},
    {"Resolution switch", false, [] { resolution_dialog(); return true; }},
    {"Erase Last command", false, [] { cmd_remove(); return true; }},
    {"Circles", true, [] { make_ellipse(1); return true; }},
    {"Ovals", true, [] { make_ellipse(2); return true; }},
    {"Rectangle", true, [] { make_rectangle(); return true; }},
    {"Polymarker & Line Type", false, [] { set_polym_lines(); return true; }},
    {"Write plotted Text", true, [] { edit_text(); wait_buttons_up(); return true; }},
    {"Effects for plotted Text", false, [] { text_style_dialog(); return true; }},
    {"ARC", true, [] { make_arc(1); return true; }},
    {"Elliptical ARC", true, [] { make_arc(2); return true; }},
    {"Position Cursor", false, [] { cursor_dialog(); return true; }},
};
static_assert(std::size(kMenuItems) == 30 && std::size(kMenuItems) <= 2 * kMenuRows);

// Prints the grid's text, one line a row: the first column's label from text column 4, the
// second column's (where the row has one) from column 30.
static void print_menu_lines() {
  constexpr int kItems = static_cast<int>(std::size(kMenuItems));
  for (int row = 0; row < kMenuRows; ++row) {
    std::string line = "   ";
    line += kMenuItems[row].label;
    if (row + kMenuRows < kItems) {
      line.resize(29, ' ');
      line += kMenuItems[row + kMenuRows].label;
    }
    line += "\n\r";
    pc::printf("%s", line.c_str());
  }
}

// Puts the display in the menu's state and draws the menu with its status line and grid.
static void draw_menu() {
  front_page();
  while (pc::kbhit()) pc::getch();
  pos_mouse(319, 174);
  pc::cleardevice();
  pc::gotoxy(1, 1);
  pc::graphdefaults();
  if (voq.screen.graphdriver == pc::EGA || voq.screen.graphdriver == pc::VGA) {
    pc::setgraphmode(1);
    voq.screen.VOQ_rez = 2;
  }
  pc::setviewport(0, 0, pc::getmaxx(), pc::getmaxy(), 1);
  pc::setvisualpage(0);
  pc::setactivepage(0);
  pc::setwritemode(0);
  mouse_init();
  print_menu_lines();
  // The status line: the name in mixed case, the version, the bytes used and the recorder's
  // free space (negative after loading a file longer than the recorder's limit).
  const long used = static_cast<long>(end_of_buffer);
  pc::printf("VOQ Brush v0.05  Used(%ld) free(%ld)", used, static_cast<long>(kRecordLimit) - used);
  pc::setcolor(3);
  for (int x : {0, 212, 425, 638}) pc::line(x, 0, x, 336);
  for (int y = 0; y <= 336; y += 14) pc::line(0, y, 638, y);
  show_cursor();
}

// Runs item `selection` (the screen already cleared for it); returns false when the user has
// confirmed "Quit". Cells without an item (30 and above) lead to the next pass.
static bool run_item(int selection) {
  if (selection < 0 || selection >= static_cast<int>(std::size(kMenuItems))) return true;
  const MenuItem& item = kMenuItems[selection];
  if (item.replay_first) editor_replay();
  return item.run();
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
