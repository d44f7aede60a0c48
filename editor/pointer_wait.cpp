// Waiting for the mouse to move or its buttons to change.
#include "editor/pointer_wait.h"

#include "mouse/mousertn.h"
#include "platform/machine/dos.h"

namespace voqbrush {

// Polls until the pointer or the buttons differ from the given state, or, when keys_end is
// set, a key is waiting.
static void wait_change(int* button, int* x, int* y, bool keys_end) {
  int b, nx, ny;
  for (;;) {
    get_status(&b, &nx, &ny);
    if (b != *button || nx != *x || ny != *y) break;
    if (keys_end && pc::kbhit()) break;
  }
  *button = b;
  *x = nx;
  *y = ny;
}

void wait_pointer_change(int* button, int* x, int* y) { wait_change(button, x, y, true); }

void wait_pointer_move(int* button, int* x, int* y) { wait_change(button, x, y, false); }

}  // namespace voqbrush

namespace voqbrush {

void wait_buttons_up() {
  int b = 1, x, y;
  while (b != 0) get_status(&b, &x, &y);
}

}  // namespace voqbrush
