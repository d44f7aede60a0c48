// Audio output of the emulated PC: the FM chip and the PC speaker mixed into one 16-bit mono
// stream at the chip's rate, sent to the host's audio device (a person runs a program), to a
// WAV file (voqtool), to memory (tests) or nowhere.
//
// Every sound source renders on one sample grid anchored at machine time 0: sample k covers
// the PIT cycles [24k, 24k + 24), the chip's own sample period (the chip's 3.58 MHz clock and
// the PIT's input clock come from one crystal; 72 chip clocks are 24 PIT cycles). A chip write
// or speaker change stamped with machine time t therefore takes effect at sample ceil(t / 24)
// (the speaker within its sample, at its exact cycle), exactly in a file, and within a
// millisecond on the device.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

// Output rate: the YM3812's own sample rate (3.579545 MHz / 72), as a WAV header states it.
constexpr uint32_t kAudioRate = 49716;
// PIT cycles per output sample.
constexpr uint32_t kAudioCyclesPerSample = 24;

enum class AudioSink { None, Device, Wav, Memory };

// Opens the host audio device and plays from now on. Returns false when the host has no audio
// device: the sound then goes to a silent device that takes it at the clock's pace. While the
// chip and the speaker are both silent the device is stopped (it does no work); the first
// chip write or speaker change starts it again, within a device buffer or two.
bool audio_open_device();
// A chip write, a speaker change or a console beep has been made: sound may come now. Cheap
// unless the device is stopped, which it then starts. Never call it with a lock that the
// audio thread takes (the speaker's, the card's) held.
void audio_sound_may_come();
// Captures everything from the current machine time on into a WAV file (through the file
// writer: it replaces an old file only once it is finished). False if the file cannot be
// created, with the errno in *error.
bool audio_open_wav(const std::string& path, int* error = nullptr);
// Captures into memory (read with audio_samples).
void audio_open_memory();
// Renders what is due, finishes a WAV file, closes the device; the output is then nowhere.
// Returns false if writing the WAV file failed (the old file then stays), with the errno in
// *error.
bool audio_close(int* error = nullptr);
AudioSink audio_sink();

// Renders a file or memory capture up to machine time `now_cycles` (the machine calls it as
// virtual time advances), and reports the limit below. Cheap to call often: it works in blocks
// unless `flush` is set, and without a capture or a limit it does nothing. The device renders
// by itself.
void audio_advance(uint64_t now_cycles, bool flush = false);

// A limit of machine time, with or without a capture: once machine time reaches `at_cycles`,
// `reached` is called as time advances, once a second of machine time (tools use it to end a
// replay that would run for ever). nullptr removes it; so does audio_close, and so opening a
// capture.
void audio_set_capture_limit(uint64_t at_cycles, void (*reached)());

// The samples captured in memory so far.
const std::vector<int16_t>& audio_samples();
// Moves the samples captured in memory so far into `out`; the capture goes on from none (a
// host that streams the capture to an output of its own takes them as they come).
void audio_take_samples(std::vector<int16_t>& out);
// Peak absolute level of the most recent `count` samples written to a file or memory.
int audio_recent_peak(size_t count);

// How the device has kept up: its callbacks, how far (in samples) the end of each stretch it
// rendered lay behind the machine's clock, the device's own buffer, how often it corrected its
// pace or jumped to follow the clock, and how often it had to wait (silent) for the clock.
// It also counts the times it stopped while everything was silent, and started again.
struct AudioDeviceStats {
  uint64_t callbacks = 0;
  int64_t lag_min = 0, lag_max = 0;
  double lag_mean = 0;
  int buffer_samples = 0;
  uint64_t nudges = 0, jumps = 0, waits = 0;
  uint64_t pauses = 0, resumes = 0;
};
// Whether the device is stopped now because nothing sounds.
bool audio_device_paused();
AudioDeviceStats audio_device_stats();

// Grid arithmetic: the first sample at or after machine time `cycles`.
uint64_t audio_sample_at(uint64_t cycles);

// Level of the speaker's square wave in the mix (of 32,767).
constexpr int kSpeakerAmplitude = 8000;

}  // namespace pc
