// The PC speaker of the emulated PC: PIT channel 2 (port 0x42, programmed through 0x43) and
// the speaker gate bits of port 0x61. The port bus forwards accesses here with the machine
// time of the access (PIT input cycles) so the audio output plays it at the matching sample.
#pragma once
#include <cstdint>

namespace pc {

void speaker_reset();
// A new channel-2 divisor (0 = 65,536) has been loaded.
void speaker_set_divisor(uint32_t divisor, uint64_t now_cycles);
// Port 0x61 written: bit 0 gates channel 2, bit 1 connects it to the speaker.
void speaker_set_gate(uint8_t port61, uint64_t now_cycles);
uint8_t speaker_gate();

}  // namespace pc
