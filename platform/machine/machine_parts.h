// How the machine's parts are put back in their power-on state and reach each other: used by
// machine_reset and by the parts themselves, not by system code.
#pragma once
#include "platform/machine/ports.h"

namespace pc {

void ports_reset();                  // vectors to the BIOS/DOS handlers, flag set, PIT standard
void keyboard_reset();               // empty buffer, no break pending
void console_reset();                // cursor home, full-screen window
void mouse_driver_reset(bool installed);
void dos_reset();                    // break flag, random seed
isr_t bios_clock_handler();          // the BIOS's INT 08h handler
isr_t dos_break_handler();           // DOS's own INT 23h handler (ends the program)

// The BIOS teletype: one character at the console cursor, with CR, LF, BEL and backspace,
// scrolling the whole screen (no break check).
void console_teletype(int c);
// A short beep (BEL, a full keyboard buffer).
void console_bell();
// Hands every byte the console is given (DOS output, the console library, line-input echo) to
// tap as well, raw; null stops it. Kept across machine resets.
void console_set_tap(void (*tap)(int c));

// One poll of the host from a keyboard, mouse or clock service. real: the clock follows the
// wall clock, so host events are pumped at most about every millisecond.
void host_poll(bool real);
// Pumps the host now, whatever the time since the last pump (after a wait for input).
void host_pump_now();
// Pumps the host without waiting for events, during a real-time delay: what was drawn before
// the delay is presented and input is taken while the program waits.
void host_pump_while_waiting();
// Tells the host poller that the program did something visible (output, drawing), so the
// next polls are not idle.
void host_note_activity();
// See host.h: the status the process is about to end with.
void host_note_exit_status(int status);

}  // namespace pc
