// The PC speaker of the emulated PC: PIT channel 2 (port 0x42, programmed through 0x43) and
// the speaker gate bits of port 0x61. The port bus forwards accesses here with the machine
// time of the access (PIT input cycles) so the audio output plays it at the matching sample.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc {

void speaker_reset();
// A new channel-2 divisor (0 = 65,536) has been loaded.
void speaker_set_divisor(uint32_t divisor, uint64_t now_cycles);
// Port 0x61 written: bit 0 gates channel 2, bit 1 connects it to the speaker.
void speaker_set_gate(uint8_t port61, uint64_t now_cycles);
uint8_t speaker_gate();

// One change of the speaker as a listener hears it: from `cycles` on, a square wave with the
// given channel-2 divisor sounds (`on`), or the speaker is quiet.
struct SpeakerTone {
  uint64_t cycles;
  uint32_t divisor;  // 1..65,536
  bool on;
  double hz() const;  // frequency of the square wave (0 when off)
};

// The trace keeps every programming of the speaker (divisor loads and gate writes) as the
// state that results, for tests and tools; it is off after reset.
void speaker_trace_enable(bool on);
std::vector<SpeakerTone> speaker_trace();
void speaker_trace_clear();

// Adds the speaker's sound to `acc`: `n` samples, sample i covering the machine time
// [start + i * span, start + (i + 1) * span) in PIT cycles. Each sample is the mean of the
// square wave over its own span and the span before it, a triangle filter (so tones far above
// the output rate average out instead of aliasing), scaled to +-amplitude. Changes stamped before the end of the stretch are applied
// at their exact cycle and then forgotten. Safe to call from the audio thread while the main
// flow programs the speaker.
void speaker_render(int32_t* acc, size_t n, uint64_t start, uint32_t span, int amplitude);
// While something renders the speaker (an audio output is open) its changes are queued for
// speaker_render; otherwise none are kept. Off after reset.
void speaker_listen(bool on);
// True while the speaker sounds now (both gate bits set).
bool speaker_sounding();
// True while the speaker adds nothing to the mix and will not until it is programmed again or
// the console beeps: off, no change waiting to be rendered, no beep, the last output sample 0.
bool speaker_quiet();
// Machine time of the last change queued for the renderer (0 if none since reset).
uint64_t speaker_last_change();

}  // namespace pc
