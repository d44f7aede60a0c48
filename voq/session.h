// The state that the editor's start-up leaves behind, for voqtool and the tests: graphics in
// 640x350 (mode 1) with VOQ_rez 2, background 0, drawing colour 8, the user fill patterns
// copied, the image buffer in place, the mouse cursor shown at (319, 174), and every setting of the language at its initial value.
#pragma once

namespace voqbrush {

// Call after pc::machine_reset. fm_card: look for the FM card as start-up does; when it
// answers, music is possible (snd_card, midi_mem and midi_on 1, music buffer and timer
// service in place).
void voq_session_start(bool fm_card);

// Reads a file into the command buffer as "Load" does (at most 32,929 bytes, end_of_buffer
// the count), without its console messages; false (buffer unchanged) if it cannot be read.
bool voq_load_file(const char* path);

}  // namespace voqbrush
