// Waiting for the mouse to move or its buttons to change.
#include "editor/pointer_wait.h"

#include "mouse/mousertn.h"
#include "platform/machine/dos.h"

namespace voqbrush {

void wait_pointer_change(int* button, int* x, int* y) {
  int b, nx, ny;
  for (;;) {
    get_status(&b, &nx, &ny);
    if (b != *button || nx != *x || ny != *y || pc::kbhit()) break;
  }
  *button = b;
  *x = nx;
  *y = ny;
}

}  // namespace voqbrush
