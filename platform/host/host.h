// The host back end under the emulated PC: where its picture goes and where its keyboard and
// mouse input comes from. Chosen at machine_reset, in the manner of a driver table: a real SDL
// window, or headless with input scripted at virtual times.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include <functional>
#include <memory>
#include <string>

#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"

namespace pc {

class HostBackend {
 public:
  virtual ~HostBackend() = default;
  // Hands the host input that is due to the keyboard and the mouse driver and presents the
  // picture when it is due. idle: the program has done nothing but poll since the last pump,
  // so a window back end may sleep a little waiting for events.
  // Returns true when host input or window events arrived.
  virtual bool pump(bool idle) = 0;
  // Machine time of the next scripted input, or UINT64_MAX when none is queued (window: always
  // UINT64_MAX).
  virtual uint64_t next_input_cycles() const { return UINT64_MAX; }
  // Real time only: waits (without spinning) until host input may have arrived.
  virtual void wait_for_input() {}
  // Real time, on the program's own thread, inside a timed wait: waits up to ns nanoseconds for
  // host input, a window event or a close signal, and returns whether one may have come (the
  // caller then pumps). Without a window, only a signal ends the wait early.
  virtual bool wait_for_events(int64_t ns);
  // Real time: how long a timed wait may go on before the back end needs a pump for its own
  // sake (a change to present, the window system's timed work), in nanoseconds.
  virtual int64_t ns_until_pump_due() { return INT64_MAX; }
  // The program has moved the mouse cursor (INT 33h function 4).
  virtual void mouse_moved_by_program(int x, int y) {}
  // Headless: the machine time from which a program that waits for input (waiting) or polls
  // for it is asked to close, its script being used up; UINT64_MAX for never.
  virtual uint64_t script_close_at(bool waiting) const { return UINT64_MAX; }
  // The close action for an ended script has run: the idle time starts again.
  virtual void script_close_done() {}
  // Virtual time only: an idle poll is about to let its small quantum of time pass.
  virtual void idle_poll_begins() {}
  // Virtual time only: the program waits for a key and the keyboard buffer is empty.
  virtual void program_waits_for_key() {}
};

// The back end in use (a headless one until machine_reset chooses).
HostBackend& host();
// Replaces the back end (machine_reset does this).
void host_select(Backend backend);
// Closes the back end's window and ends SDL (the machine's shutdown does this, on every way out).
void host_shutdown();
// The program is built with a window system (window_system.h): Backend::Window and a sound
// device can be had. A program without one that is asked for a window hands the command to
// one that has it.
bool host_has_window_system();
// The process is about to end with this status (dos_exit says so before the shutdown): the
// status it ends with if the display goes away while the window is being closed.
void host_note_exit_status(int status);
// Something the program was asked to do on the side failed and it carried on (a scripted
// snapshot, a log that could not be written; the failure is said where it happens): the
// process then ends with status 1 where it would have ended with 0. The exit status dos_exit
// gives for a status it is handed.
void host_note_failure();
int host_exit_status_for(int status);
// The window is gone (destroyed from outside, or its display's connection broke): nothing may
// call into the window system any more, not even to close the window.
void host_note_display_broken();

// ---- Closing ----
// Why the program is asked to close.
enum class CloseReason {
  WindowClosed,  // the user closed the window (its close button, the window manager)
  DisplayLost,   // the window is gone: destroyed from outside, or the display's connection broke
  Signal,        // SIGINT (Ctrl-C at the terminal), SIGTERM or SIGHUP arrived
  ScriptEnded,   // headless: the script is used up and the program waited or polled for the idle time
};
struct CloseRequest {
  CloseReason reason = CloseReason::WindowClosed;
  int signal = 0;  // the signal's number, for CloseReason::Signal
};

// The program's close action. It runs on the program's own thread, from the machine's next
// poll or wait after the request (a key or mouse poll, a blocking read, a delay, a read of the
// terminal), never from a signal handler or another thread, so it may use every service. It may
// end the process (dos_exit) or return, and the program goes on; after a DisplayLost nothing can
// be shown any more, so when the hook returns from one the process ends with status 1. A close
// asked for while the hook runs is acted on after it has returned.
// Without a hook (or with nullptr) the default action ends the process: status 0 for a closed
// window or an ended script (with a note on standard error), 1 for a lost display (with a line
// saying so), 128 + the signal's number for a signal.
using CloseHook = std::function<void(const CloseRequest&)>;
void host_set_close_hook(CloseHook hook);
// The same for a close action that does not need to know why.
void host_set_close_hook(std::function<void()> hook);
void host_set_close_hook(std::nullptr_t);
// The default action (a program's hook may end with it).
[[noreturn]] void host_default_close(const CloseRequest& request);

// Asks for the close: a back end calls it when its window goes, the signal handler's part is
// done through a flag (see below). The request is acted on by host_serve_close.
void host_request_close(const CloseRequest& request);
// Runs the close action if a close has been asked for and the caller is the program's thread;
// the machine calls it at every poll and wait. A program with a long loop of its own that uses
// no machine service may call it too. Returns true when the action ran (and returned).
bool host_serve_close();

// Signals: from the first machine_reset on, SIGINT, SIGTERM and SIGHUP (unless the process was
// started with them ignored) ask for a close with CloseReason::Signal; the handler only notes
// the signal and writes a byte to host_signal_fd. A second such signal before the first has
// been acted on ends the process at once (the terminal restored), for a program caught where it
// never reaches a poll.
// A file descriptor that becomes readable when a signal has been noted, for blocking waits
// outside the machine (the terminal's key read) to wake on; -1 before the handlers are set up.
int host_signal_fd();
// The signal noted and not yet acted on (0: none).
int host_pending_signal();

// ---- Scripted input for the headless back end: each event at a machine time (PIT cycles).
// Keys are given as the PC's key presses, text as UTF-8, as a window delivers them.
void script_key(uint64_t at_cycles, const KeyPress& press);
void script_text(uint64_t at_cycles, const std::string& utf8);
// Puts an (ASCII, scan code) entry straight into the BIOS keyboard buffer; while the buffer is
// full it waits, and the events after it with it, until the program has taken a key.
void script_buffer_entry(uint64_t at_cycles, uint8_t ascii, uint8_t scan);
// Types a string of ASCII characters, one key every spacing_cycles from at_cycles: CR as
// Enter, control characters as Ctrl+letter.
void script_type(uint64_t at_cycles, const std::string& text, uint64_t spacing_cycles = 1193);
void script_mouse_move(uint64_t at_cycles, int x, int y);
// button 0 left, 1 right, 2 middle.
void script_mouse_button(uint64_t at_cycles, int button, bool down);
// Writes the picture the monitor shows (the visual page through the palette, with the mouse
// cursor when it is visible) as a PNG file when the machine reaches the time.
void script_snapshot(uint64_t at_cycles, const std::string& png_path);
// Ctrl+Break is pressed at that time (the BIOS empties its buffer and calls INT 1Bh).
void script_ctrl_break(uint64_t at_cycles);
// The window is closed at that time: the close hook runs, as for a window's close button.
void script_close(uint64_t at_cycles);
// Once the script is used up, puts the entry (ascii, scan) into the keyboard buffer each time
// period_cycles of machine time have passed without a key arriving while the buffer is empty,
// so that a program waiting for input, blocked or polling, always gets one. 0 turns it off.
void script_idle_key(uint64_t period_cycles, uint8_t ascii, uint8_t scan);
// Once the script is used up (and no idle key is set), a program that waits for input or polls
// for it when none has come for idle_cycles of machine time is asked to close
// (CloseReason::ScriptEnded); the idle time starts again after the close action returns. After
// machine_reset a wait closes at once and polls after kDefaultPollIdleClose. Virtual time only:
// in real time the program's input is the terminal's.
void script_idle_close(uint64_t idle_cycles);
constexpr uint64_t kDefaultPollIdleClose = 600 * kPitHz;

// Milliseconds to PIT cycles, for scripts.
constexpr uint64_t ms_cycles(uint64_t ms) { return ms * kPitHz / 1000; }

// Where the 4:3 picture lies in a drawable area of out_w x out_h pixels (centred, as large as
// fits).
struct PictureRect {
  int x, y, w, h;
};
PictureRect picture_rect_in(int out_w, int out_h);
// A point of the drawable area in pixels of a mode_w x mode_h picture shown in rect (points
// outside the picture give positions outside the mode, for the mouse driver to limit).
void picture_point(const PictureRect& rect, int px, int py, int mode_w, int mode_h, int* x, int* y);
// The whole-number scale of each axis that the picture is first enlarged by (sharp pixels),
// before the smooth scaling of what is left: at least 1.
void picture_integer_scale(const PictureRect& rect, int mode_w, int mode_h, int* sx, int* sy);
// One window pixel of an axis of the picture as the window's scaler makes it: the two source
// pixels it lies between and the weight of the second (0..256).
struct ScaleTap {
  int a, b, weight;
};
// The taps of an axis of `size` source pixels shown on `out` window pixels: every pixel repeated
// `whole` times (sharp), then that scaled linearly, between pixel centres, to `out`.
std::vector<ScaleTap> picture_scale_taps(int out, int size, int whole);
// Pixels a and b (0x00RRGGBB) mixed, b with weight/256 (0..256): each channel
// (a * (256 - weight) + b * weight) / 256, rounded down.
uint32_t picture_blend(uint32_t a, uint32_t b, int weight);
// The same for the n pixels of two rows, into out.
void picture_blend_row(uint32_t* out, const uint32_t* a, const uint32_t* b, int n, int weight);

// The whole-number multiple of 640x480 a new window opens at on a desktop whose usable area is
// w x h (room kept for a title bar): the largest that fits, at least 1.
int window_scale_for_desktop(int w, int h);

// Builds the picture the monitor shows: the visual page through the palette, with the mouse
// cursor drawn over it when visible. rgb gets width*height 0xRRGGBB pixels.
void host_compose_picture(uint32_t* rgb, int width, int height);

}  // namespace pc
