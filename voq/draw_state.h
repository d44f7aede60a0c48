// The display, drawing and sound-presence state that start-up sets and that the interpreter
// and the editor share.
#pragma once
#include <cstdint>

namespace voqbrush {

// The graphics driver in the library's numbering: 3 EGA, 9 VGA.
extern int16_t graphdriver;
// Resolution code: 1 = 640x200 (4 pages), 2 = 640x350 (2 pages), 3 = 640x480 (1 page).
extern uint8_t VOQ_rez;
// Size of the image buffer of the screen-copy command.
constexpr unsigned kBlitBuffSize = 65535;
// The image buffer of the screen-copy command (kBlitBuffSize bytes), set at start-up.
extern unsigned char* blitbuff;

// 1 when the FM card answered at start-up.
extern int16_t snd_card;
// midi_mem and midi_on (music possible, playback enabled) live with the music player,
// sound/player.h.

// Colours: [0] points and markers, [1] lines, outlines and fill borders, [2] fills, [3] text.
extern int16_t C_color[4];
// [0] marker kind 0..7 (0 single pixel), [1] marker size factor 1..8.
extern uint8_t p_marker[2];
// Fill pattern 0..23: 0..11 the library's styles, 12..23 the user patterns.
extern int16_t fill_pattern_num;
// 0: closed shapes are filled; nonzero: outlines only.
extern int16_t hollow;
// 0 replace, 1 XOR.
extern int16_t write_mode;

// Puts the drawing state back to its initial values (colours 15, marker (0, 1), fill 1,
// hollow 0, replace mode).
void reset_draw_state();

}  // namespace voqbrush
