// Chip output: the select-then-data pair of one YM3812 register write.
#include "fm/outchip.h"

#include "platform/machine/ports.h"

namespace fm {

uint16_t genAddr = 0x388;

// Status reads after a register select and after a data write: the chip needs that long to
// take the byte, and the card's wait is counted in bus reads, not in time.
static const int kSelectWaitReads = 6;
static const int kDataWaitReads = 35;

void SndOutput(uint16_t ADDR, uint16_t DATAVAL) {
  // The clock routine writes the chip too: keep our select and data together.
  bool was_enabled = pc::save_and_disable();
  pc::outportb(genAddr, static_cast<uint8_t>(ADDR & 0xFF));
  for (int i = 0; i < kSelectWaitReads; i++) (void)pc::inportb(genAddr);
  pc::outportb(static_cast<uint16_t>(genAddr + 1), static_cast<uint8_t>(DATAVAL & 0xFF));
  for (int i = 0; i < kDataWaitReads; i++) (void)pc::inportb(genAddr);
  pc::restore_interrupts(was_enabled);
}

}  // namespace fm
