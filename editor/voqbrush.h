// voqbrush's start-up and shutdown: takes the machine over in a fixed order, runs the main
// menu until the user quits, and gives everything back in the reverse order.
#pragma once
#include <cstdint>

namespace voqbrush {

// The program: starts up, loads `file` (when not null) as "Load" would, runs the menu, keeps
// unsaved commands in a recovery file, waits for a song that still plays, shuts down and ends
// the process with its exit status. Closing
// from outside (the window, a signal, the display going away, the end of a script) writes the
// unsaved commands to a recovery file and ends the process with status 0.
[[noreturn]] void voqbrush_main(const char* file);

// The steps of voqbrush_main, for the tests:
// Start-up, up to the first menu: break handlers, patterns, display, buffers, sound, mouse,
// the recovery-file note and `file` (when not null). Ends the process on a failure.
void start_up(const char* file);
// After the menu: waits, sleeping in small steps, until a song that still plays has ended.
void wait_for_song();
// Gives back what start-up took, in the reverse order (display, music buffer and timer service,
// vectors, break flag); does nothing for what was not taken.
void shut_down();

// The close path (the host's close hook while voqbrush runs): unsaved commands go to a
// recovery file, a playing song stops with its voices released, everything is given back and
// the process ends with status 0.
[[noreturn]] void close_program();

// Reads the graphics library's last result; if it is an error, writes a bell through DOS and
// ends the process with status 1.
void check_gr();

// Sets up the display (640x350 on a colour EGA with 256 KB or a VGA), the image buffer, the
// FM card, the music buffer and the timer service, or ends the process.
void graph_setup();

// The DOS break-check state found at start, restored at exit.
extern int16_t ctrl_break;

}  // namespace voqbrush
