// The settings dialogs: each asks by mouse button, by the numbered-box chooser or by a typed
// line, and records one command for the next replay to carry out.
#include "editor/settings_dialogs.h"

#include <cstdint>

#include "buffer/cmd_buffer.h"
#include "editor/editor_replay.h"
#include "editor/menu.h"
#include "editor/typed_number.h"
#include "mouse/mousertn.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/dos.h"
#include "sound/effects.h"
#include "voq/state.h"

namespace voqbrush {

// The button word that stands for a key pressed instead of a mouse button.
constexpr int kKeyAnswer = 99;

// Prints the prompt and waits for the answer by mouse button: first for the release of the
// menu's click, then for a button (1 left, 2 right, 3 both) or a key (kKeyAnswer).
static int ask_button(const char* prompt) {
  pc::printf("%s", prompt);
  int button, x, y;
  do get_status(&button, &x, &y);
  while (button == kLeftButton);
  do {
    get_status(&button, &x, &y);
    if (pc::kbhit()) {
      pc::getch();
      button = kKeyAnswer;
    }
  } while (button == 0);
  return button;
}

// Clears the screen and puts the text cursor in the top-left corner, as a dialog that asks
// again starts.
static void fresh_screen() {
  pc::cleardevice();
  pc::gotoxy(1, 1);
}

static void print_at(int column, int row, const char* text) {
  pc::gotoxy(column, row);
  pc::printf("%s", text);
}

void init_dialog() {
  int word = ask_button(
      "\n\rPress Mouse button for Initialization type,\n\r<LEFT>=full Init  <RIGHT>=palette and non-hollows");
  if (word == kLeftButton || word == kRightButton) cmd_store('I', static_cast<int16_t>(word - 1));
}

void mode_dialog() {
  // The recorded value is the button word itself: left 1 (replace), right 2 (XOR).
  int word = ask_button("\n\rPress Mouse button for drawing Mode  <LEFT>=REPLACE  <RIGHT>=XOR");
  if (word == kLeftButton || word == kRightButton) cmd_store('M', static_cast<int16_t>(word));
}

void hollows_dialog() {
  int word = ask_button("\n\rPress Mouse button for HOLLOWS setting  <LEFT>=solids   <RIGHT>=nonsolids");
  if (word == kLeftButton || word == kRightButton) cmd_store('H', static_cast<int16_t>(word - 1));
}

void clear_dialog() {
  int word = ask_button(
      "\n\rPress Mouse button for Screen Clear type:"
      "\n\r<LEFT>  Clear + Home Text cursor + Home Graphics cursor"
      "\n\r<RIGHT> Clear + Home Graphics cursor");
  if (word == kLeftButton || word == kRightButton) cmd_store('s', static_cast<int16_t>(word - 1));
}

void effects_dialog() {
  char answer[128];
  for (;;) {
    fresh_screen();
    pc::printf("\n\rEnter Sound Effect number (0-19) -> ");
    int16_t n = read_typed_number();
    if (n < 0 || n > 19) n = 0;
    snd_effect(n);
    pc::printf("\n\rWas that what you wanted? (N/y/q) -> ");
    char first = read_answer(answer);
    if (first == 'Y') {
      cmd_store('b', n);
      return;
    }
    if (first == 'Q') return;
  }
}

void pause_dialog() {
  pc::printf("\n\rEnter seconds to pause ( max=30 ) -> ");
  int16_t n = read_typed_number();
  if (n < 0 || n > 30) n = 30;
  // An empty line or 0 records nothing; the pause itself happens only on replay.
  if (n != 0) cmd_store('t', n);
}

void resolution_dialog() {
  print_at(24, 7, "Desired resolution: (all are 16 color modes)");
  print_at(44, 9, "Abort");
  print_at(44, 10, "Low    640x200 4 pages EGA color 256K");
  print_at(44, 11, "Medium 640x350 2 pages EGA color 256K");
  print_at(44, 12, "High   640x480 1 page  VGA color 256K");
  int16_t r = select_button(4);
  if (r < 0 || r > 3) r = 0;
  // The mode is not switched here: the recorded R switches it when the buffer is replayed.
  if (r != 0) cmd_store('R', r);
}

void text_style_dialog() {
  for (;;) {
    hide_cursor();
    pc::cleardevice();
    pc::setcolor(voq.drawing.C_color[3]);
    for (int f = 0; f <= 4; ++f) {
      const char digit[2] = {static_cast<char>('0' + f), 0};
      pc::settextstyle(f, pc::HORIZ_DIR, 1);
      pc::outtextxy(200, 22 * f, digit);
      pc::outtextxy(220, 22 * f, "This is a Font.");
    }
    print_at(16, 20, "Click on a FONT number (0-4) { Fonts 1-4 will XOR }");
    int16_t font = select_button(5);
    if (font < 0 || font > 4) font = 0;
    hide_cursor();
    print_at(16, 20, "           Now Click on a text size (0-4)          ");
    int16_t size = select_button(5);
    if (size < 0 || size > 4) size = 1;
    hide_cursor();
    print_at(20, 20, "Horizontal or Vertical text?");
    print_at(44, 9, "Horizontal");
    print_at(44, 10, "Vertical");
    int16_t direction = select_button(2);
    if (direction < 0 || direction > 1) direction = 0;
    // The preview is drawn in the colour the chooser left (3), not the text colour.
    pc::settextstyle(font, direction, size);
    if (direction == pc::HORIZ_DIR)
      pc::outtextxy(10, 50, "Your text setup OK ?");
    else
      pc::outtextxy(30, 10, "Your text setup OK ?");
    hide_cursor();
    print_at(44, 9, "Yes");
    print_at(44, 10, "No");
    print_at(44, 11, "Abort");
    // A key or the right button gives 0 and so accepts the setup.
    int16_t answer = select_button(3);
    if (answer == 0) {
      cmd_store('E', font, size, direction);
      return;
    }
    if (answer == 2) return;
  }
}

void cursor_dialog() {
  char answer[128];
  for (;;) {
    fresh_screen();
    pc::printf("\n\rEnter column to go to (1-80) : ");
    int16_t column = read_typed_number();
    if (column < 1 || column > 80) column = 1;
    pc::printf("\n\rEnter row to go to (1-25) : ");
    int16_t row = read_typed_number();
    if (row < 1 || row > 25) row = 1;
    editor_replay();
    pc::gotoxy(column, row);
    pc::printf("X <-- OK? (y/N/q)");
    char first = read_answer(answer);
    if (first == 'Y') {
      cmd_store('p', column, row);
      return;
    }
    if (first == 'Q') return;
  }
}

}  // namespace voqbrush
