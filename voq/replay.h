// The replay driver: the command buffer as a viewer of the stream sees it.
#pragma once
#include <cstdint>

namespace voqbrush {

// Writes the buffer's text to the console and carries out each "I#" group. Ctrl-S pauses
// until Ctrl-Q, Ctrl-C ends the replay.
void display_file();

}  // namespace voqbrush
