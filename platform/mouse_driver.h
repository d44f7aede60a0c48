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
