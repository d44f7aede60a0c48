// The INT 33h mouse driver of the emulated PC.
#pragma once
#include <cstdint>

namespace pc {

// The registers an INT 33h call passes and returns.
struct MouseRegs {
  int16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
  const void* es_ptr = nullptr;  // ES:DX far pointer argument (functions 9 and 12)
};

// Issues INT 33h: does nothing when no driver is installed.
void int33(MouseRegs& regs);

}  // namespace pc

namespace pc {

// An event handler installed with function 12: called with the event bits that occurred
// (bit 0 move, 1 left down, 2 left up, 3 right down, 4 right up, 5 middle down, 6 middle up),
// the button state, the position and the last motion in mickeys.
using MouseEventHandler = void (*)(int events, int buttons, int x, int y, int mickey_x, int mickey_y);

// ---- Host side ----
// The host pointer is at (x, y) in pixels of the current mode (may lie outside the limits).
void mouse_host_move(int x, int y);
// The host pointer now lies at (x, y) because the program moved the cursor (function 4): no
// motion of the hand, so the position stays as the program set it and nothing is counted.
void mouse_host_place(int x, int y);
// Button 0 left, 1 right, 2 middle went down or up. A release that comes within 250 ms of its
// press, before the program has read the buttons, shows in the state only from the program's
// next read of them (functions 3, 5 and 6), so that a program that polls the button state sees
// every click.
void mouse_host_button(int button, bool down);

// What the monitor shows of the cursor.
struct MouseCursorView {
  bool visible = false;
  int x = 0, y = 0;           // hot spot position
  int hot_x = 0, hot_y = 0;   // hot spot inside the 16x16 shape
  uint16_t screen_mask[16];   // AND mask rows, bit 15 leftmost
  uint16_t cursor_mask[16];   // XOR mask rows
};
MouseCursorView mouse_cursor_view();
// Bumped whenever the cursor's look or place changes, so the host can present it.
uint64_t mouse_cursor_generation();

}  // namespace pc

namespace pc {
// Whether light-pen emulation is on (functions 13 and 14).
bool mouse_light_pen_emulation();
}  // namespace pc
