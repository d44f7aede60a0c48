// The mixer: chip and speaker rendered on one sample grid and sent to the chosen output.
#include "platform/audio/audio.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/files/file_writer.h"
#include "platform/host/host_audio.h"
#include "platform/opl/fm_card.h"
#include "platform/machine/machine.h"
#include "platform/audio/speaker.h"

namespace pc {

namespace {

// Samples rendered at a time for a file or memory capture while time runs on.
constexpr uint64_t kBlock = 4096;
// Samples the device asks for per callback (about 10 ms, which keeps the audio thread's
// wake-ups few while the latency stays well under 40 ms), and how far behind the machine's
// clock the device plays, so that every change of a stretch is known when it is rendered.
constexpr int kDeviceBuffer = 512;
constexpr uint64_t kDeviceLag = kDeviceBuffer + 200;
// The device follows the machine's clock: when its position, averaged over some callbacks so
// that the callbacks' own jitter does not count, is off by more than kDeviceNudge, it nudges
// a sample; off by more than kDeviceJump it jumps (after a stall of the host, or time that
// leapt ahead).
constexpr int64_t kDeviceNudge = 25;   // about 0.5 ms
constexpr int kMaxCorrection = 8;      // samples a callback at most
constexpr int64_t kDeviceJump = 2500;  // about 50 ms

// Guards the output state below against the audio thread.
std::recursive_mutex lock;
// Where the sound goes.
AudioSink sink = AudioSink::None;
// Next grid sample to render.
uint64_t next_sample = 0;
// The WAV file being written (through the file writer, which puts it in place of the target
// when it is finished), why a write to it failed, and the samples written to it.
FileWrite* wav_write = nullptr;
FILE* wav = nullptr;
int wav_error = 0;  // the errno of the first failed write, 0 while none failed
uint64_t wav_frames = 0;
// The memory capture.
std::vector<int16_t> memory;
// The latest samples written to a file or memory, for audio_recent_peak.
std::vector<int16_t> recent;
// The host's device is open.
bool device_open = false;
// The device is stopped because the chip and the speaker are silent; a count of the sound
// events (chip writes, speaker changes, beeps), by which a stop never misses one that came
// while it was decided; and the lock under which the device is stopped, started, opened and
// closed (the audio thread only ever tries it, so it never waits for it).
std::atomic<bool> device_paused{false};
std::atomic<uint64_t> sound_events{0};
std::mutex pause_lock;
// Grid samples the device has rendered in a row with both sources silent, and how many make
// it stop (a quarter of a second: a pause between notes keeps it going).
uint64_t quiet_samples = 0;
constexpr uint64_t kQuietBeforePause = kAudioRate / 4;
// The device was started again after a stop: its next stretch begins where the clock is.
bool device_resumed = false;
// Machine time from which a capture has a block to render or the limit is to be reported
// (never while there is neither).
std::atomic<uint64_t> capture_due{UINT64_MAX};
// The capture's limit: when it is next reported, and to whom.
uint64_t limit_due = UINT64_MAX;
void (*limit_reached)() = nullptr;

// When audio_advance next has something to do.
void schedule_capture() {
  uint64_t due = limit_reached ? limit_due : UINT64_MAX;
  if (sink == AudioSink::Wav || sink == AudioSink::Memory) due = std::min((next_sample + kBlock) * kAudioCyclesPerSample, due);
  capture_due.store(due, std::memory_order_relaxed);
}
// The device's offset from where the clock wants it, averaged over callbacks (in samples).
double device_drift = 0;
// How the device kept up (see AudioDeviceStats), and the sum behind the mean lag.
AudioDeviceStats stats;
double lag_sum = 0;
// Scratch for a device stretch that is stretched to the callback's length.
std::vector<int16_t> scratch_out;
// Scratch for one rendered stretch.
std::vector<int32_t> scratch;

// Scratch for the chip's samples.
std::vector<int16_t> chip_samples;

// Adds the chip's grid samples [first, first + n) to acc. The chip makes its samples in
// order from machine time 0; any it made before `first` were let pass unheard.
void mix_chip(int32_t* acc, size_t n, uint64_t first) {
  const uint64_t made = fm_card_rendered_samples();
  if (made < first) fm_card_render(nullptr, size_t(first - made), first * kAudioCyclesPerSample);
  chip_samples.assign(n, 0);
  const size_t got = fm_card_render(chip_samples.data(), n, (first + n) * kAudioCyclesPerSample);
  // A chip that is already past part of the stretch (it was rendered for another output) adds
  // only what it made now, at the end of the stretch.
  const size_t skip = n - got;
  for (size_t i = 0; i < got; ++i) acc[skip + i] += chip_samples[i];
}

// Renders grid samples [first, first + n) of the whole mix into out.
void mix(int16_t* out, size_t n, uint64_t first) {
  scratch.assign(n, 0);
  mix_chip(scratch.data(), n, first);
  speaker_render(scratch.data(), n, first * kAudioCyclesPerSample, kAudioCyclesPerSample,
                 kSpeakerAmplitude);
  for (size_t i = 0; i < n; ++i) out[i] = int16_t(std::clamp(scratch[i], -32768, 32767));
}

void put_le(uint8_t* p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = uint8_t(v >> (8 * i));
}

bool write_wav_header(uint64_t frames) {
  uint8_t h[44];
  const uint32_t data_bytes = uint32_t(std::min<uint64_t>(frames * 2, 0xFFFFFFFFu - 36));
  std::memcpy(h, "RIFF", 4);
  put_le(h + 4, 36 + data_bytes, 4);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put_le(h + 16, 16, 4);            // fmt chunk size
  put_le(h + 20, 1, 2);             // PCM
  put_le(h + 22, 1, 2);             // mono
  put_le(h + 24, kAudioRate, 4);
  put_le(h + 28, kAudioRate * 2, 4);
  put_le(h + 32, 2, 2);             // block align
  put_le(h + 34, 16, 2);            // bits per sample
  std::memcpy(h + 36, "data", 4);
  put_le(h + 40, data_bytes, 4);
  return std::fseek(wav, 0, SEEK_SET) == 0 && std::fwrite(h, 1, 44, wav) == 44;
}

void keep_recent(const int16_t* s, size_t n) {
  constexpr size_t kKeep = kAudioRate;  // one second
  recent.insert(recent.end(), s, s + n);
  if (recent.size() > 2 * kKeep) recent.erase(recent.begin(), recent.end() - kKeep);
}

// Renders a capture up to grid sample `until`.
void render_capture(uint64_t until) {
  std::vector<int16_t> block;
  while (next_sample < until) {
    const size_t n = size_t(std::min<uint64_t>(until - next_sample, kBlock));
    block.resize(n);
    mix(block.data(), n, next_sample);
    next_sample += n;
    keep_recent(block.data(), n);
    if (sink == AudioSink::Memory) {
      memory.insert(memory.end(), block.begin(), block.end());
    } else if (wav) {
      // Samples go out little-endian whatever the host is.
      std::vector<uint8_t> bytes(n * 2);
      for (size_t i = 0; i < n; ++i) put_le(&bytes[2 * i], uint16_t(block[i]), 2);
      if (std::fwrite(bytes.data(), 1, bytes.size(), wav) != bytes.size() && !wav_error) wav_error = errno ? errno : EIO;
      wav_frames += n;
    }
  }
}

// Renders the device's next stretch: the one that lies kDeviceLag samples behind the machine's
// clock, keeping the stream continuous. True when both sources have been silent long enough for
// the device to stop.
bool device_render(int16_t* out, size_t n);

// What the device plays next, on the host's audio thread; stops the device after a silence.
void device_fill(int16_t* out, size_t n) {
  // Read before the sources are asked whether they are silent: an event after this is seen.
  const uint64_t events = sound_events.load();
  if (!device_render(out, n)) return;
  // Stop the device, unless a sound event came meanwhile; the flag is up before the count is
  // read again, so an event counted after the read sees it and starts the device.
  std::unique_lock<std::mutex> p(pause_lock, std::try_to_lock);
  if (!p.owns_lock() || !device_open) return;
  device_paused.store(true);
  if (sound_events.load() != events) {
    device_paused.store(false);
    return;
  }
  host_audio_run(false);
  std::lock_guard<std::recursive_mutex> g(lock);
  ++stats.pauses;
  quiet_samples = 0;
}

bool device_render(int16_t* out, size_t n) {
  std::lock_guard<std::recursive_mutex> g(lock);
  if (sink != AudioSink::Device) {
    std::memset(out, 0, n * 2);
    return false;
  }
  const uint64_t now = audio_sample_at(machine_cycles());
  const int64_t ideal = int64_t(now) - int64_t(kDeviceLag);
  if (device_resumed) {
    // Back from a stop: on from where the clock is. The chip lets the samples of the stop pass
    // unheard (its exact skip over silence), the speaker had nothing to say.
    device_resumed = false;
    if (ideal > int64_t(next_sample)) next_sample = uint64_t(ideal);
    device_drift = 0;
  }
  int64_t off = ideal - int64_t(next_sample);
  if (off < -kDeviceJump) {
    // Far ahead of the clock (it was set back): silence until it has caught up, since what
    // was rendered cannot be taken back.
    ++stats.jumps;
    std::memset(out, 0, n * 2);
    return false;
  }
  if (off > kDeviceJump) {
    // Far behind (the host stalled, or time leapt): go on from where the clock is. The sources
    // catch up by themselves: the chip lets the skipped samples pass unheard, the speaker
    // applies the changes it missed at once.
    ++stats.jumps;
    next_sample = uint64_t(ideal);
    off = 0;
    device_drift = 0;
  }
  if (next_sample + n > now) {
    // The stretch would reach past the clock (the device fills its buffers in a burst when it
    // starts): silence, so that nothing is played before it has happened.
    ++stats.waits;
    std::memset(out, 0, n * 2);
    return false;
  }
  device_drift += (double(off) - device_drift) / 16;
  // Off by more than kDeviceNudge on average: take in a few samples more (behind the clock)
  // or fewer (ahead) and stretch them to the callback's length, a pitch change of at most
  // 3 % for as long as it takes to follow the clock again.
  int correction = 0;
  if (device_drift > kDeviceNudge || device_drift < -kDeviceNudge) {
    correction = int(std::clamp<double>(device_drift / 8, -kMaxCorrection, kMaxCorrection));
    if (correction == 0) correction = device_drift > 0 ? 1 : -1;
    ++stats.nudges;
    device_drift -= correction;
  }
  const size_t m = n + correction;
  if (correction == 0 || n < 2) {
    mix(out, n, next_sample);
    next_sample += n;
  } else {
    scratch_out.resize(m);
    mix(scratch_out.data(), m, next_sample);
    next_sample += m;
    for (size_t i = 0; i < n; ++i) {
      const double at = double(i) * double(m - 1) / double(n - 1);
      const size_t k = size_t(at);
      const double frac = at - double(k);
      const double v = k + 1 < m ? scratch_out[k] * (1 - frac) + scratch_out[k + 1] * frac
                                 : scratch_out[k];
      out[i] = int16_t(std::lround(v));
    }
  }
  const int64_t lag = int64_t(now) - int64_t(next_sample);
  if (stats.callbacks == 0 || lag < stats.lag_min) stats.lag_min = lag;
  if (stats.callbacks == 0 || lag > stats.lag_max) stats.lag_max = lag;
  ++stats.callbacks;
  lag_sum += double(lag);
  stats.lag_mean = lag_sum / double(stats.callbacks);
  // Both sources silent, now and until they are programmed again: after a while the device
  // may stop.
  if (fm_card_silent() && speaker_quiet()) quiet_samples += n;
  else quiet_samples = 0;
  return quiet_samples >= kQuietBeforePause;
}


// Starts a capture or the device: the grid position begins at the machine's current time.
void begin(AudioSink to) {
  next_sample = audio_sample_at(machine_cycles());
  memory.clear();
  recent.clear();
  sink = to;
  speaker_listen(true);
  schedule_capture();
}

}  // namespace

uint64_t audio_sample_at(uint64_t cycles) {
  return (cycles + kAudioCyclesPerSample - 1) / kAudioCyclesPerSample;
}

bool audio_open_device() {
  audio_close();
  // The device's thread must stop before the process takes its state down.
  static const bool closes_at_exit = (std::atexit([] { audio_close(); }), true);
  (void)closes_at_exit;
  std::lock_guard<std::mutex> p(pause_lock);
  const HostAudioDevice opened = host_audio_open(kAudioRate, kDeviceBuffer, device_fill);
  if (!opened.open) return false;
  device_open = true;
  device_paused.store(false);
  {
    std::lock_guard<std::recursive_mutex> g(lock);
    stats = AudioDeviceStats{};
    stats.buffer_samples = opened.buffer_samples;
    device_drift = 0;
    lag_sum = 0;
    quiet_samples = 0;
    device_resumed = false;
    begin(AudioSink::Device);
    next_sample = next_sample > kDeviceLag ? next_sample - kDeviceLag : 0;
  }
  host_audio_run(true);
  return opened.heard;
}

void audio_sound_may_come() {
  // The count first: a stop being decided now sees it, or has raised the flag read below.
  sound_events.fetch_add(1);
  if (!device_paused.load()) return;
  std::lock_guard<std::mutex> p(pause_lock);
  if (!device_paused.load() || !device_open) return;
  device_paused.store(false);
  {
    std::lock_guard<std::recursive_mutex> g(lock);
    device_resumed = true;
    ++stats.resumes;
  }
  host_audio_run(true);
}

bool audio_device_paused() { return device_paused.load(); }

bool audio_open_wav(const std::string& path, int* error) {
  audio_close();
  std::lock_guard<std::recursive_mutex> g(lock);
  int failure = 0;
  wav_write = file_write_begin(path, &failure);
  wav = wav_write ? file_write_stream(wav_write) : nullptr;
  if (wav_write && !wav) {
    failure = errno ? errno : EIO;
    file_write_abandon(wav_write);
    wav_write = nullptr;
  }
  if (error) *error = failure;
  if (!wav) return false;
  wav_error = write_wav_header(0) ? 0 : (errno ? errno : EIO);
  wav_frames = 0;
  begin(AudioSink::Wav);
  return true;
}

void audio_open_memory() {
  audio_close();
  std::lock_guard<std::recursive_mutex> g(lock);
  begin(AudioSink::Memory);
}

bool audio_close(int* error) {
  bool ok = true;
  if (error) *error = 0;
  if (device_open) {
    std::lock_guard<std::mutex> p(pause_lock);
    {
      std::lock_guard<std::recursive_mutex> g(lock);
      sink = AudioSink::None;
    }
    host_audio_close();
    device_open = false;
    device_paused.store(false);
  }
  std::lock_guard<std::recursive_mutex> g(lock);
  if (sink == AudioSink::Wav || sink == AudioSink::Memory) {
    render_capture(audio_sample_at(machine_cycles()));
  }
  if (wav) {
    int failure = wav_error;
    if (!failure && !write_wav_header(wav_frames)) failure = errno ? errno : EIO;
    if (failure) {
      file_write_abandon(wav_write);  // the old file stays as it was
    } else {
      failure = file_write_finish(wav_write);
    }
    wav_write = nullptr;
    wav = nullptr;
    ok = failure == 0;
    if (error) *error = failure;
  }
  // A memory capture stays readable after closing.
  sink = AudioSink::None;
  limit_reached = nullptr;
  schedule_capture();
  speaker_listen(false);
  return ok;
}

AudioSink audio_sink() {
  std::lock_guard<std::recursive_mutex> g(lock);
  return sink;
}

void audio_advance(uint64_t now_cycles, bool flush) {
  // Called on every step of virtual time: without a capture, or before anything is due, it
  // only reads one atomic.
  if (!flush && now_cycles < capture_due.load(std::memory_order_relaxed)) return;
  void (*report)() = nullptr;
  {
    std::lock_guard<std::recursive_mutex> g(lock);
    if (sink == AudioSink::Wav || sink == AudioSink::Memory) {
      // Only samples that end by now are complete: a change may still come at this very cycle.
      const uint64_t until = now_cycles / kAudioCyclesPerSample;
      if (until > next_sample && (flush || until - next_sample >= kBlock)) render_capture(until);
    }
    if (limit_reached && now_cycles >= limit_due) {
      report = limit_reached;
      limit_due = now_cycles + kPitHz;
    }
    schedule_capture();
  }
  if (report) report();
}

void audio_set_capture_limit(uint64_t at_cycles, void (*reached)()) {
  std::lock_guard<std::recursive_mutex> g(lock);
  limit_due = at_cycles;
  limit_reached = reached;
  schedule_capture();
}

AudioDeviceStats audio_device_stats() {
  std::lock_guard<std::recursive_mutex> g(lock);
  return stats;
}

const std::vector<int16_t>& audio_samples() { return memory; }

void audio_take_samples(std::vector<int16_t>& out) {
  std::lock_guard<std::recursive_mutex> g(lock);
  out.swap(memory);
  memory.clear();
}

int audio_recent_peak(size_t count) {
  std::lock_guard<std::recursive_mutex> g(lock);
  const size_t from = recent.size() > count ? recent.size() - count : 0;
  int peak = 0;
  for (size_t i = from; i < recent.size(); ++i) peak = std::max(peak, std::abs(int(recent[i])));
  return peak;
}

}  // namespace pc
