// The loop command '&': one command letter (or, in a gang loop, a list of letters) repeated
// with parameters taken from a list that may refer to the loop variable.
//
//   &>start,end,step,pause,LETTER TYPE count,entry,entry,...
//   LETTER '>' is a gang loop: a text up to '@' (the letters) follows, and the list then
//   alternates an index into those letters and the parameters of the command it selects.
//   TYPE '|' serves every value of the loop variable twice; '@' makes a looped text command
//   read a new text each pass; anything else is a plain loop.
//   Entries: x (loop variable), y (larger bound minus the loop variable), +n (variable + n),
//   -n (variable - n), !n (n - variable), r (a fresh random number each use), or a number.
#pragma once
#include <cstdint>

namespace voqbrush {

// The loop's state is the loops part of the language's state (voq/state.h).

// Reads the set-up of '&' after its chain character. `is_gang` and `chain_gang` are the
// interpreter's group-local gang marker and gang list (132 bytes).
void loop_setup(uint8_t& is_gang, char* chain_gang);
// The next list entry, substituted and decoded, while a loop runs (used by `value`).
int16_t loop_value();

}  // namespace voqbrush
