// Waiting on the mouse without burning the processor: the tools draw a rubber band once and
// leave it on the screen while neither the pointer nor the buttons move.
#pragma once

namespace voqbrush {

// Polls the mouse (get_status) until its button word or position differs from *button, *x,
// *y, or a key is waiting; then stores the button word and position of the poll that saw the
// change. Every poll lets the machine idle, so a window sleeps between host events.
void wait_pointer_change(int* button, int* x, int* y);

// The same wait for a rubber band that leaves keys in the buffer for its tool: a waiting key
// does not end it, only a change of the button word or the position does.
void wait_pointer_move(int* button, int* x, int* y);

// Polls the mouse until no button is down, so that a press that answered one step is never
// taken by the next one as its own (on a fast machine a step ends long before the release).
void wait_buttons_up();

}  // namespace voqbrush
