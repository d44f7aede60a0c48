// The AdLib-compatible FM card of the emulated PC: a YM3812 behind ports 0x388 (address and
// status) and 0x389 (data). The port bus forwards accesses here with the machine time of the
// access (PIT input cycles); the card keeps the chip clocked to that time.
#pragma once
#include <cstdint>

namespace pc {

void fm_card_reset(bool present);
bool fm_card_present();
uint8_t fm_card_read(uint16_t port, uint64_t now_cycles);
void fm_card_write(uint16_t port, uint8_t value, uint64_t now_cycles);

}  // namespace pc
