// The editor's replay of its command buffer: what a tool, a dialog, "Draw screen" and
// erase-last show before they go on.
#pragma once

namespace voqbrush {

// Replays the command buffer (display_file) from the language state that start-up leaves,
// so that what the editor shows is what the saved file will show: a buffer whose 'C' was
// erased, an emptied buffer or a newly loaded file cannot leave the screen drawing with
// colours, patterns or modes the buffer no longer sets. Call it in place of display_file.
void editor_replay();

}  // namespace voqbrush
