// Erase-last: the editor's undo, which takes the last command off the end of the command
// buffer and shows what the rest draws.
#pragma once

namespace voqbrush {

// The "Erase Last command" dialog: removes the last command, shows the replayed picture (while
// the display switch is on) and offers to remove the next one, to switch the display, or to
// leave.
void cmd_remove();

// Removes the last command from the command buffer (nothing when it holds 6 bytes or fewer,
// or holds no command the backward scan can find), adjusting end_of_buffer and cmd_count.
void remove_last_command();

}  // namespace voqbrush
