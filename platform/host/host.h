// The host back end under the emulated PC: where its picture goes and where its keyboard and
// mouse input comes from. Chosen at machine_reset, in the manner of a driver table: a real SDL
// window, or headless with input scripted at virtual times.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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
  // The program has moved the mouse cursor (INT 33h function 4).
  virtual void mouse_moved_by_program(int x, int y) {}
};

// The back end in use (a headless one until machine_reset chooses).
HostBackend& host();
// Replaces the back end (machine_reset does this).
void host_select(Backend backend);

// What happens when the user closes the window (or, headless, when a program waits for input
// that the script will never give): the program decides; by default the process ends with
// status 0.
void host_set_close_hook(std::function<void()> hook);
void host_close_requested();

// ---- Scripted input for the headless back end: each event at a machine time (PIT cycles).
// Keys are given as SDL key codes and modifier masks, text as UTF-8, as a window delivers them.
void script_key(uint64_t at_cycles, int sdl_keycode, int sdl_mods = 0);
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

// Builds the picture the monitor shows: the visual page through the palette, with the mouse
// cursor drawn over it when visible. rgb gets width*height 0xRRGGBB pixels.
void host_compose_picture(uint32_t* rgb, int width, int height);

}  // namespace pc
