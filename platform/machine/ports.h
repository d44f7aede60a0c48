// I/O ports and interrupts of the emulated PC: the port bus (PIT 0x40-0x43, interrupt
// controller 0x20, speaker gate 0x61, FM card 0x388/0x389), the interrupt vector table and
// the processor interrupt flag.
#pragma once
#include <cstdint>

namespace pc {

// An interrupt handler, as installed in the vector table.
using isr_t = void (*)();

uint8_t inportb(uint16_t port);
void outportb(uint16_t port, uint8_t value);

// Vector table (08h clock, 1Bh Ctrl-Break, 23h Ctrl-C, 33h mouse driver).
isr_t getvect(int intno);
void setvect(int intno, isr_t handler);

// Processor interrupt flag: while it is clear no interrupt handler runs.
void disable();
void enable();
// Returns the flag (true = enabled) and clears it; restore_interrupts puts it back.
bool save_and_disable();
void restore_interrupts(bool enabled);
bool interrupts_enabled();

}  // namespace pc
