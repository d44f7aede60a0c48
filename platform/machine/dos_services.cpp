// DOS and BIOS services of the emulated PC that are not keyboard, console or time: the
// break-check flag, the DOS version, the default Ctrl-C handler, process exit, the EGA
// information call, the speaker tone services and the C library's random numbers.
#include <cstdio>
#include <cstdlib>

#include "platform/host/host.h"
#include "platform/machine/dos.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_parts.h"
#include "platform/machine/ports.h"

namespace pc {

// DOS's break-check flag (function 33h): 0 checks for Ctrl-C only in console input and output.
static int break_flag = 0;
// The C library's random generator state.
static uint32_t rand_state = 1;

// DOS's own INT 23h handler: ends the program.
static void dos_int23() { dos_exit(0); }

isr_t dos_break_handler() { return dos_int23; }

void dos_reset() {
  break_flag = 0;
  rand_state = 1;
  setvect(0x23, dos_int23);
}

int getcbrk() { return break_flag; }
void setcbrk(int value) { break_flag = value ? 1 : 0; }

void dos_version(int* major, int* minor) {
  *major = machine_config().dos_major;
  *minor = machine_config().dos_minor;
}

[[noreturn]] void dos_exit(int code) {
  code = host_exit_status_for(code);
  host_note_exit_status(code);
  machine_shutdown();
  std::fflush(nullptr);
  std::exit(code);
}

void int10_ega_info(uint8_t* bh, uint8_t* bl) {
  switch (machine_config().adapter) {
    case Adapter::VGA:
    case Adapter::EGA256: *bh = 0; *bl = 3; break;
    case Adapter::EGA192: *bh = 0; *bl = 2; break;
    case Adapter::EGA128: *bh = 0; *bl = 1; break;
    case Adapter::EGA64: *bh = 0; *bl = 0; break;
    case Adapter::EGAMono: *bh = 1; *bl = 3; break;
    case Adapter::None: *bl = 0x10; break;  // no EGA BIOS: BL comes back as it went in
  }
}

void sound(unsigned frequency) {
  // The library leaves the speaker as it is for 18 Hz and below (the divisor would not fit in
  // 16 bits) and divides 1,193,181 by the frequency.
  if (frequency <= 18) return;
  unsigned divisor = static_cast<unsigned>(1193181u / frequency);
  outportb(0x43, 0xB6);  // channel 2, low then high, mode 3
  outportb(0x42, divisor & 0xFF);
  outportb(0x42, (divisor >> 8) & 0xFF);
  outportb(0x61, inportb(0x61) | 3);
}

void nosound() { outportb(0x61, inportb(0x61) & ~3); }

// The classic linear congruential generator of the C library: 15-bit results.
int rand() {
  rand_state = rand_state * 22695477u + 1u;
  return static_cast<int>((rand_state >> 16) & 0x7FFF);
}

void srand(unsigned seed) { rand_state = seed; }

int random(int num) { return static_cast<int>(static_cast<long>(rand()) * num / 0x8000); }

void randomize() { srand(static_cast<unsigned>(time_of_day())); }

}  // namespace pc
