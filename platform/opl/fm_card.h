// The AdLib-compatible FM card of the emulated PC: a YM3812 behind ports 0x388 (address and
// status) and 0x389 (data). The port bus forwards accesses here with the machine time of the
// access (PIT input cycles); the card keeps the chip clocked to that time.
//
// Bus time: every port access occupies the card for about a microsecond (kFmPortAccessTicks of
// the 14.318 MHz crystal), starting at the machine time of the access or when the previous
// access ended, whichever is later. So a driver's register write (select, 6 status reads, data,
// 35 status reads) takes about 42 us of chip time even when the machine clock stands still,
// consecutive writes reach the chip at distinct samples, and status reads see the chip's timers
// move by the time the reads themselves take (the card test's 200 reads outlast a timer 1 tick).
//
// Chip time: sample k of the chip is made at machine time 24 k cycles (49,715.9 samples a
// second, from machine time 0 at fm_card_reset). A data write at machine time t reaches each
// of the chip's operator slots at that slot's next turn after t (Ym3812::write), so writes
// land within the sample as on the real chip; registers outside the slots (timers, rhythm,
// wave select enable) act from sample floor(t / 24). Status reads are answered from the
// timers at their time without making any sound, so the sound is made only when someone asks
// for it (fm_card_render).
#pragma once
#include <cstddef>
#include <cstdint>

namespace pc {

// Crystal ticks (14,318,180 Hz, 12 per PIT cycle) one port access of the card takes: 0.98 us.
constexpr uint64_t kFmPortAccessTicks = 14;

// Resets the card (and its chip, timers and sample clock to machine time 0). Without a card
// (present false) the ports are open bus: reads answer 0xFF and writes go nowhere.
void fm_card_reset(bool present);
bool fm_card_present();
uint8_t fm_card_read(uint16_t port, uint64_t now_cycles);
void fm_card_write(uint16_t port, uint8_t value, uint64_t now_cycles);

// For the audio output: makes the chip's samples from where the last call stopped up to (not
// including) machine time until_cycles, at most max_samples of them, each queued register write
// applied at its exact sample. Returns how many samples were written to out (out may be null
// to let them pass unheard). Safe to call from an audio thread while the machine writes ports.
size_t fm_card_render(int16_t* out, size_t max_samples, uint64_t until_cycles);
// Samples made so far by fm_card_render since the reset.
uint64_t fm_card_rendered_samples();
// Whether the chip puts out exact 0 from its last rendered sample on until a register write
// comes (none is waiting to be applied): nothing needs to be rendered to be heard.
bool fm_card_silent();

}  // namespace pc
