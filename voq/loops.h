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

// Longest parameter list of a loop.
constexpr int kLoopMaxParams = 2048;

// 1 while a loop runs; `value` then takes the list instead of reading the stream.
extern int16_t lp_flg;
// Loop variable, end value, step, pause in clock ticks, start value.
extern int16_t lp1, lp2, lp3, lp4, lp5;
// The loop letter; in a gang loop, the letter of the current command.
extern uint8_t lp_com;
// The type character ('|', '@', other); ' ' after every command, 'Z' when a loop over the
// text command has just ended.
extern uint8_t lp_type;
// Entries in the list (1..2048).
extern int16_t lp_num_prams;
// The parameter list.
extern int16_t lp_effect[kLoopMaxParams];
// Index of the next entry; wraps to 0 after the last, which starts the next pass.
extern int16_t lp_eff_ct;
// Loop references met in this pass, and since the loop started.
extern int16_t lp_x, lp_1st;
// Advances counted for the '|' type, and the loop variable before the advance.
extern int16_t lp_2nd, lp_was;
// 1 if no entry is a loop reference.
extern int16_t lp_no_prams;

// Reads the set-up of '&' after its chain character. `is_gang` and `chain_gang` are the
// interpreter's group-local gang marker and gang list (132 bytes).
void loop_setup(uint8_t& is_gang, char* chain_gang);
// The next list entry, substituted and decoded, while a loop runs (used by `value`).
int16_t loop_value();

// Puts the loop state back to its initial values (no loop, type ' ').
void reset_loop_state();

}  // namespace voqbrush
