// Chip output: one register write of the YM3812 on an AdLib-compatible card, through the
// card's address/status port and data port.
#pragma once
#include <cstdint>

namespace fm {

// The card's address/status port (0x388 in both programs); the data port is genAddr + 1.
extern uint16_t genAddr;

// Writes the low byte of DATAVAL to chip register (low byte of ADDR): select, 6 status reads,
// data, 35 status reads. The pair is never split by the clock routine.
void SndOutput(uint16_t ADDR, uint16_t DATAVAL);

}  // namespace fm
