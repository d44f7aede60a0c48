// The state that the editor's start-up leaves behind, and the start-up steps that set it up,
// shared by the editor's own start-up (editor/voqbrush.cpp, which adds its checks and messages
// between them) and by voqtool and the tests (voq_session_start, which runs them in a row):
// graphics in 640x350 (mode 1) with VOQ_rez 2, background 0, drawing colour 8, the image
// buffer in place, the mouse cursor shown at (319, 174), and the language's state as
// voq_reset_state (voq/state.h) leaves it.
#pragma once

namespace voqbrush {

// Points blitbuff at the image buffer (kept for the whole process).
void voq_attach_image_buffer();

// Switches the display to 640x350 with two pages (mode 1) and sets VOQ_rez to 2.
void voq_medium_resolution();

// Tests the FM card at 0x388 as start-up does (twice; the second answer counts). When it
// answers: snd_card, midi_mem and midi_on 1, the music buffer in place and the timer service
// installed; otherwise all three 0 and no music buffer. Returns whether the card answered.
bool voq_sound_setup();

// Shows the mouse cursor at the centre of the 640x350 screen.
void voq_mouse_ready();

// The whole start-up state at once, for voqtool and the tests. Call after pc::machine_reset.
// fm_card: look for the FM card as start-up does; false: no music.
void voq_session_start(bool fm_card);

// Reads a file into the command buffer as "Load" does (at most 32,929 bytes, end_of_buffer
// the count), without its console messages; false (buffer unchanged) if it cannot be read.
bool voq_load_file(const char* path);

}  // namespace voqbrush
