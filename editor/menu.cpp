// The main menu's shared pieces: the numbered-box chooser and the page reset.
#include "editor/menu.h"

#include "mouse/mousertn.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/dos.h"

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
        pc::dos_putchar(7);
        button = 0;
      }
    }
    if (pc::kbhit()) button = pc::getch();
  } while (button == 0);
  // A held click never leaks into the next step: the press that chose is released before the
  // caller goes on (the caller's own first poll would otherwise see it as its own click).
  for (int b = 1; b != 0;) get_status(&b, &x, &y);
  while (pc::kbhit()) pc::getch();
  pos_mouse(320, 90);
  hide_cursor();
  pc::cleardevice();
  show_cursor();
  return result;
}

}  // namespace voqbrush
