// The host's sound device: a stream of 16-bit mono samples that the device's own thread asks
// the mixer for, a buffer at a time.
#pragma once
#include <cstddef>
#include <cstdint>

namespace pc {

// Fills out with the next n samples the device plays (called on the device's thread).
using AudioFill = void (*)(int16_t* out, size_t n);

// What opening the device gave: whether a device is open at all, whether it is heard (a real
// sound card, not a silent stand-in that takes the samples at the clock's pace), and the
// samples the device asks for at a time.
struct HostAudioDevice {
  bool open = false;
  bool heard = false;
  int buffer_samples = 0;
};

// Opens the device at `rate` samples a second, asking for about `buffer_samples` at a time,
// stopped (host_audio_run starts it). Where the host has no sound card it opens a silent device instead (heard
// false); where it has neither, nothing (open false). The web page has no device here.
HostAudioDevice host_audio_open(uint32_t rate, int buffer_samples, AudioFill fill);
// Starts the device (it asks for samples as it plays) or stops it: its thread then sleeps
// after the stretch it is filling, neither waking nor working until started again or closed.
// Any thread may call it, the fill itself too (to stop after the stretch it fills).
void host_audio_run(bool running);
// Stops the device's thread (no call of fill is under way afterwards) and closes the device.
void host_audio_close();

}  // namespace pc
