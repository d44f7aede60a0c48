// Waiting on the mouse without burning the processor: the tools draw a rubber band once and
// leave it on the screen while neither the pointer nor the buttons move.
#pragma once

namespace voqbrush {

// Polls the mouse (get_status) until its button word or position differs from *button, *x,
// *y, or a key is waiting; then stores the new button word and position. Every poll lets the
// machine idle, so a window sleeps between host events.
void wait_pointer_change(int* button, int* x, int* y);

}  // namespace voqbrush
