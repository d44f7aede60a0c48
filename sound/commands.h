// The command language's sound commands: `n` (PC speaker tones) and `N` (register-stream
// music: load, play, play a window, reset the chip, change the tempo). Each reads its
// parameters through the reading layer, starting after the command's chain character.
#pragma once
#include "voq/interp.h"

namespace voqbrush {

// `n` kind, then for kind 0: frequency, duration, off; kind 1: from, to, step, step time,
// end time, off. Runs at the standard clock rate.
void cmd_n(gr_group&);

// `N` mode (outside 0..5 taken as 2), then by mode: 0/1 count a, b and a x 1000 + b raw bytes
// (load; 1 also plays); 2 nothing (play from the start); 3 s1, s2, e1, e2 (play the window of
// bytes s1 x 1000 + s2 .. e1 x 1000 + e2); 4 nothing (reset the chip); 5 a, b (clock divisor
// a x 1000 + b).
void cmd_N(gr_group&);

}  // namespace voqbrush
