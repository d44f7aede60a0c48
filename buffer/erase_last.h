// Erase-last: takes the last command off the end of the command buffer (the editor's undo;
// its dialog is editor/erase_last_dialog.h).
#pragma once

namespace voqbrush {

// Removes the last command from the command buffer (nothing when it holds 6 bytes or fewer,
// or holds no command the backward scan can find), adjusting end_of_buffer and cmd_count.
void remove_last_command();

}  // namespace voqbrush
