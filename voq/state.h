// The state of the command language, in one structure by part: the reader, the loops, the
// drawing settings, the input settings and the screen. The interpreter and the editor share it
// (the editor's dialogs change the same drawing settings the commands change). Every field
// starts at its start-up value, so a fresh voq_state is the language as start-up leaves it.
#pragma once
#include <cstdint>

namespace voqbrush {

// Longest parameter list of a loop.
constexpr int kLoopMaxParams = 2048;
// The reading layer and the replay driver: the cursor over the command buffer and what the
// readers keep between reads.
struct voq_reader {
  // The reading cursor: the index of the last byte consumed.
  uint32_t f_ct = 0;
  // Bytes consumed in the current replay, in step with f_ct.
  uint32_t bytes_parsed = 0;
  // The replay length, taken from end_of_buffer when a replay starts.
  uint32_t file_length = 0;
  // The byte the replay driver is processing.
  uint8_t f_key = 0;
  // The text most recently read by get_text (at most 128 characters, zero-terminated); before
  // any text is read, the text a text command draws.
  char text[132] = "VOQ brush sample text @";
  // Vertical scaling mode: 2 scales by 1.75 in 640x350, 3 by 2.4 in 640x480.
  int16_t g_s = 0;
  // The random range rnd_f .. rnd_t - 1.
  int16_t rnd_f = 0, rnd_t = 199;
  // Set by every value and get_text; the loops clear it to see whether a command read anything.
  int16_t bad_cmd = 0;
};

// The loop command '&' (see voq/loops.h).
struct voq_loops {
  // 1 while a loop runs; `value` then takes the list instead of reading the stream.
  int16_t lp_flg = 0;
  // Loop variable, end value, step, pause in clock ticks, start value.
  int16_t lp1 = 0, lp2 = 0, lp3 = 0, lp4 = 0, lp5 = 0;
  // The loop letter; in a gang loop, the letter of the current command.
  uint8_t lp_com = 0;
  // The type character ('|', '@', other); ' ' after every command, 'Z' when a loop over the
  // text command has just ended.
  uint8_t lp_type = ' ';
  // Entries in the list (1..2048).
  int16_t lp_num_prams = 1;
  // The parameter list.
  int16_t lp_effect[kLoopMaxParams] = {};
  // Index of the next entry; wraps to 0 after the last, which starts the next pass.
  int16_t lp_eff_ct = 0;
  // Loop references met in this pass, and since the loop started.
  int16_t lp_x = 0, lp_1st = 0;
  // Advances counted for the '|' type, and the loop variable before the advance.
  int16_t lp_2nd = 0, lp_was = 0;
  // 1 if no entry is a loop reference.
  int16_t lp_no_prams = 1;
  // 1 while a loop's list is read, so that 'r' stays a marker.
  int16_t r_lp = 0;
};

struct voq_state {
  voq_reader reader;
  voq_loops loops;
};

// The language's state.
extern voq_state voq;

}  // namespace voqbrush
