// MOUSERTN: wrappers over the INT 33h mouse driver functions.
#include "mouse/mousertn.h"

#include "platform/machine/dos.h"
#include "platform/machine/ports.h"

namespace voqbrush {

// The module's one register block.
mparams mp;
// Points at mp from the start, so a wrapper called before mouse_init uses the module's block
// instead of a null pointer.
mparams* tail = &mp;

void mouse(mparams* p) {
  pc::MouseRegs r;
  r.ax = p->m1;
  r.bx = p->m2;
  r.cx = p->m3;
  r.dx = p->m4;
  pc::int33(r);
  p->m1 = r.ax;
  p->m2 = r.bx;
  p->m3 = r.cx;
  p->m4 = r.dx;
}

int mouse_init() {
  tail = &mp;
  int major, minor;
  pc::dos_version(&major, &minor);
  if (major < 2) return 0;
  tail->m1 = tail->m2 = tail->m3 = tail->m4 = 0;
  if (major >= 3) {
    mouse(tail);
  } else if (pc::getvect(0x33) != nullptr) {
    // DOS 2 leaves the vector of an absent driver null: calling through it would crash.
    mouse(tail);
  }
  return tail->m1;
}

// Registers the wrapper does not set keep what the block held from the previous call.
static void call(int16_t ax) {
  tail->m1 = ax;
  mouse(tail);
}

void show_cursor() { call(1); }
void hide_cursor() { call(2); }

void get_status(int* button, int* curx, int* cury) {
  call(3);
  *button = tail->m2;
  *curx = tail->m3;
  *cury = tail->m4;
}

void pos_mouse(int x, int y) {
  tail->m3 = static_cast<int16_t>(x);
  tail->m4 = static_cast<int16_t>(y);
  call(4);
}

static void button_data(int16_t fn, int btn, int* bnow, int* bcount, int* x, int* y) {
  tail->m2 = static_cast<int16_t>(btn);
  call(fn);
  *bnow = tail->m1;
  *bcount = tail->m2;
  *x = tail->m3;
  *y = tail->m4;
}

void b_press(int btn, int* bnow, int* bcount, int* x, int* y) { button_data(5, btn, bnow, bcount, x, y); }
void b_release(int btn, int* bnow, int* bcount, int* x, int* y) { button_data(6, btn, bnow, bcount, x, y); }

void sethbounds(int l, int r) {
  tail->m3 = static_cast<int16_t>(l);
  tail->m4 = static_cast<int16_t>(r);
  call(7);
}

void setvbounds(int t, int b) {
  tail->m3 = static_cast<int16_t>(t);
  tail->m4 = static_cast<int16_t>(b);
  call(8);
}

void setgraphics(int hspot, int vspot, const void* cmask) {
  // A register set of its own, with the masks' segment in ES.
  pc::MouseRegs r;
  r.ax = 9;
  r.bx = static_cast<int16_t>(hspot);
  r.cx = static_cast<int16_t>(vspot);
  r.es_ptr = cmask;
  pc::int33(r);
}

void settext(int cursor, int scrnmask, int cursmask) {
  tail->m2 = static_cast<int16_t>(cursor);
  tail->m3 = static_cast<int16_t>(scrnmask);
  tail->m4 = static_cast<int16_t>(cursmask);
  call(10);
}

void motion(int* x, int* y) {
  call(11);
  *x = tail->m3;
  *y = tail->m4;
}

void set_subroutine(int mask, pc::MouseEventHandler func) {
  pc::MouseRegs r;
  r.ax = 12;
  r.cx = static_cast<int16_t>(mask);
  r.es_ptr = reinterpret_cast<const void*>(func);
  pc::int33(r);
}

void light_pen(int sw) { call(sw ? 13 : 14); }

void setspeed(int x, int y) {
  tail->m3 = static_cast<int16_t>(x);
  tail->m4 = static_cast<int16_t>(y);
  call(15);
}

void conditional_off(int x1, int y1, int x2, int y2) {
  pc::MouseRegs r;
  r.ax = 16;
  r.cx = static_cast<int16_t>(x1);
  r.dx = static_cast<int16_t>(y1);
  r.si = static_cast<int16_t>(x2);
  r.di = static_cast<int16_t>(y2);
  pc::int33(r);
}

void set_threshold(int x) {
  tail->m4 = static_cast<int16_t>(x);
  call(19);
}

}  // namespace voqbrush
