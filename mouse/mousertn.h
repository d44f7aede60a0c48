// MOUSERTN: the program's interface to the mouse driver (INT 33h), one wrapper per driver
// function, all sharing one register block.
#pragma once
#include <cstdint>

#include "platform/machine/mouse_driver.h"

namespace voqbrush {

// The register image exchanged with the driver: AX, BX, CX, DX.
struct mparams {
  int16_t m1, m2, m3, m4;
};

// The button word that get_status reports (a bit a button; 0 when none is down).
constexpr int kLeftButton = 1;
constexpr int kRightButton = 2;
constexpr int kBothButtons = 3;
// The Esc key as getch reads it: in the menu and the tools it resets the mouse driver, the
// recovery for a pointer that has got stuck.
constexpr int kEscKey = 27;

extern mparams mp;     // the module's one block
extern mparams* tail;  // the block in use; mouse_init points it at mp

// Loads AX..DX from the block, issues INT 33h and stores AX..DX back.
void mouse(mparams* p);
// Nonzero (-1) when a driver is installed and has been reset, 0 when not.
int mouse_init();

void show_cursor();                                             // function 1
void hide_cursor();                                             // function 2
void get_status(int* button, int* curx, int* cury);             // function 3
void pos_mouse(int x, int y);                                   // function 4
void b_press(int btn, int* bnow, int* bcount, int* x, int* y);  // function 5
void b_release(int btn, int* bnow, int* bcount, int* x, int* y);// function 6
void sethbounds(int l, int r);                                  // function 7
void setvbounds(int t, int b);                                  // function 8
void setgraphics(int hspot, int vspot, const void* cmask);      // function 9
void settext(int cursor, int scrnmask, int cursmask);           // function 10
void motion(int* x, int* y);                                    // function 11
void set_subroutine(int mask, pc::MouseEventHandler func);      // function 12
void light_pen(int sw);                                         // function 13 (on) / 14 (off)
void setspeed(int x, int y);                                    // function 15
void conditional_off(int x1, int y1, int x2, int y2);           // function 16
void set_threshold(int x);                                      // function 19

}  // namespace voqbrush
