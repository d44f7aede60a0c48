// The "Erase Last command" dialog: the editor's undo, step by step.
#include "editor/erase_last_dialog.h"

#include "buffer/cmd_buffer.h"
#include "buffer/erase_last.h"
#include "editor/editor_replay.h"
#include "editor/pointer_wait.h"
#include "mouse/mousertn.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/dos.h"

namespace voqbrush {

// Waits until a mouse button is down or a key is waiting, and reads the key. Returns the
// button word, or -1 for a key.
static int wait_answer() {
  int b = 0, x, y;
  for (;;) {
    get_status(&b, &x, &y);
    if (b != 0) return b;
    if (pc::kbhit()) {
      pc::getch();
      return -1;
    }
  }
}

void cmd_remove() {
  // Display switch: show the replayed picture after each step.
  int d_tog = 1;
  remove_last_command();
  for (;;) {
    if (d_tog == 1) {
      hide_cursor();
      pc::cleardevice();
      editor_replay();
      show_cursor();
      // The press that answered the prompt is released before the picture waits for its
      // own key or button.
      wait_buttons_up();
      wait_answer();
    }
    pc::cleardevice();
    pc::gotoxy(1, 1);
    pc::printf("\n\rLast VOQ Command Erased. Press Mouse Button:\n\r"
               "<LEFT>=Erase another, <RIGHT>=Draw screen toggle, <ANYKEY>=Exit");
    wait_buttons_up();
    const int answer = wait_answer();
    if (answer == kLeftButton) {
      if (end_of_buffer < 4) {
        pc::printf("\n\r\a* Paint Buffer is Empty *\n\r");
        pc::delay(3000);
        break;
      }
      remove_last_command();
    } else if (answer == kRightButton) {
      d_tog = d_tog ? 0 : 1;
    } else {
      break;
    }
  }
  // The menu waits for a left click: the answer's press must not be taken for one.
  wait_buttons_up();
}

}  // namespace voqbrush
