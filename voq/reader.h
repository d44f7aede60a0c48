// The reading layer of the command language: the cursor over the command buffer and the
// readers of characters, numbers and texts that every command goes through.
//
// Number syntax: optional marks '+' (-n), '-' (-10000 - n), '!' (-20000 - n), the last one
// counting; up to four digits (five or more read as 0, none as 0), or one of the letters
// 'x', 'y', 'r'; then exactly one separator, consumed. '_' where a number begins skips itself
// and the two characters after it (a CR LF).
//
// What the readers keep between reads (the cursor, the current text, the scaling, the random
// range) is the reader part of the language's state, voq.reader (voq/state.h).
#pragma once
#include <cstdint>

#include "buffer/cmd_buffer.h"
#include "voq/line_speed.h"
#include "voq/state.h"

namespace voqbrush {

// The markers `value` returns for 'x', 'y' and 'r' (as signed 16-bit numbers).
constexpr int16_t kMarkX = -32767;  // 32769
constexpr int16_t kMarkY = -32766;  // 32770
constexpr int16_t kMarkR = -32765;  // 32771

// Next byte of the stream (0 past its end); a byte a command reads for itself.
uint16_t get_char();
// Next number; x_y: 0 plain, 1 horizontal, 2 vertical (scaled by g_s).
int16_t value(int x_y);
// Reads the next text into `text`.
void get_text();
// A random number from rnd_f .. rnd_t - 1.
int16_t r_random();

// The next byte of the stream for the interpreter's own reading (letters, chain characters,
// parts of numbers and texts): like get_char, without reporting it as a command's own byte.
// Inline: the dispatch loop reads two bytes per command through it.
inline uint16_t next_byte() {
  voq_reader& r = voq.reader;
  ++r.f_ct;
  ++r.bytes_parsed;
  // Only the low 16 bits index the buffer; end_of_buffer never exceeds its size.
  if (r.f_ct < end_of_buffer) {
    line_await(r.f_ct);
    return filebuffer[r.f_ct & 0xFFFF];
  }
  return 0;
}

}  // namespace voqbrush
