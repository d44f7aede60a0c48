// The terminal a command-line program runs in, used as its keyboard: single keys without echo
// from a terminal, or plain bytes when standard input is a pipe or a file.
#pragma once

namespace pc {

// Whether standard input is a terminal.
bool terminal_is_tty();
// Puts the terminal into single-key mode (no echo, no line editing) until terminal_restore or
// the end of the process; does nothing when standard input is not a terminal.
void terminal_raw_begin();
void terminal_restore();
// Nonzero when a key is waiting at the terminal; never waits, and is always 0 when standard
// input is not a terminal (a pipe is read only by terminal_getch).
int terminal_kbhit();
// One key without echo from the terminal, or one byte of standard input; -1 at end of input.
int terminal_getch();

}  // namespace pc
