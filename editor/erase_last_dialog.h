// The "Erase Last command" dialog: the editor's undo, which takes the last command off the
// command buffer and shows what the rest draws.
#pragma once

namespace voqbrush {

// Removes the last command, shows the replayed picture (while the display switch is on) and
// offers to remove the next one, to switch the display, or to leave.
void cmd_remove();

}  // namespace voqbrush
