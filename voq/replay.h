// The replay driver: the command buffer as a viewer of the stream sees it.
#pragma once
#include <cstdint>

namespace voqbrush {

// The replay length, taken from end_of_buffer when a replay starts.
extern uint32_t file_length;
// The byte being processed.
extern uint8_t f_key;

// Writes the buffer's text to the console and carries out each "I#" group. Ctrl-S pauses
// until Ctrl-Q, Ctrl-C ends the replay.
void display_file();

}  // namespace voqbrush
