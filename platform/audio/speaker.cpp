// The PC speaker: PIT channel 2 in square-wave mode feeding the speaker through the two gate
// bits of port 0x61. Every change is stamped with the machine time of the port access; the
// renderer replays the changes at their exact times, integrating the square wave over each
// output sample.
#include "platform/audio/speaker.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "platform/audio/audio.h"
#include "platform/machine/dos.h"
#include "platform/machine/machine.h"

namespace pc {

namespace {

// What the speaker does from a moment on: the square wave of `divisor` cycles whose first
// high half began at `origin` (the last counter load), audible when `on`.
struct WaveState {
  uint32_t divisor = 65536;
  bool on = false;
  uint64_t origin = 0;
};

// A change waiting for the renderer: the state that holds from `cycles` on.
struct Change {
  uint64_t cycles;
  WaveState state;
};

// Guards everything below: the main flow programs the speaker, the audio thread renders it.
std::mutex lock;
// Channel-2 divisor as last loaded (1..65,536).
uint32_t divisor_now = 65536;
// Last value written to port 0x61 (only the two gate bits matter here).
uint8_t gate_now = 0;
// The wave as the program has set it, after its latest change.
WaveState written;
// Changes not yet rendered, oldest first.
std::deque<Change> pending;
// The wave as the renderer has reached it.
WaveState rendered;
// The mean of the wave over the previous output sample (scaled to the amplitude): each
// sample is the average of its own and its predecessor's mean, a triangle filter that takes
// tones far above the output rate down to a few percent instead of letting them alias.
int64_t last_box = 0;
// Whether an output renders the speaker (changes are queued only then).
bool listening = false;
// Beeps of the console bell, [start, end) in machine time, oldest first: the BIOS's beep
// sounds over the program's own use of the speaker (a 896 Hz square wave, divisor 0x533, for
// 31/64 s), so it is mixed in rather than taken through channel 2.
struct Beep {
  uint64_t start, end;
};
std::deque<Beep> beeps;
constexpr uint32_t kBeepDivisor = 0x533;
constexpr uint64_t kBeepCycles = kPitHz * 31 / 64;
// Whether the trace keeps changes, and the changes it kept.
bool tracing = false;
std::vector<SpeakerTone> trace;
// Machine time of the last change.
uint64_t last_change = 0;

void record(uint64_t now) {
  written.divisor = divisor_now;
  written.on = (gate_now & 3) == 3;
  last_change = now;
  if (listening) pending.push_back({now, written});
  else rendered = written;
  if (tracing) trace.push_back({now, written.divisor, written.on});
}

// Integral of the wave (+1 high, -1 low) from its origin up to cycle t. Mode 3 keeps the
// output high for the larger half of an odd divisor.
int64_t wave_integral(const WaveState& w, uint64_t t) {
  if (t <= w.origin) return 0;
  const uint64_t period = w.divisor;
  const uint64_t high = (w.divisor + 1) / 2;
  const uint64_t low = period - high;
  const uint64_t since = t - w.origin;
  const uint64_t whole = since / period;
  const uint64_t part = since - whole * period;
  const int64_t base = int64_t(whole) * (int64_t(high) - int64_t(low));
  return base + (part < high ? int64_t(part) : int64_t(2 * high) - int64_t(part));
}

// Integral of the audible wave over the cycles [a, b). A wave whose period is shorter than two
// output samples lies above the output's band and above hearing (the speaker's highest
// divisors come from negative frequencies gone unsigned): it adds nothing rather than an
// alias.
int64_t span_integral(const WaveState& w, uint64_t a, uint64_t b, uint32_t span) {
  if (!w.on || b <= a || w.divisor < 2 * span) return 0;
  return wave_integral(w, b) - wave_integral(w, a);
}

// Integral of the console beeps over the cycles [a, b).
int64_t beep_integral(const std::deque<Beep>& list, uint64_t a, uint64_t b, uint32_t span) {
  int64_t sum = 0;
  for (const Beep& beep : list) {
    const uint64_t from = std::max(a, beep.start), to = std::min(b, beep.end);
    if (from < to) sum += span_integral(WaveState{kBeepDivisor, true, beep.start}, from, to, span);
  }
  return sum;
}

void console_beep() {
  const uint64_t now = machine_cycles();
  {
    std::lock_guard<std::mutex> g(lock);
    if (!listening) return;
    // A beep while one sounds lengthens it.
    if (!beeps.empty() && beeps.back().end >= now) beeps.back().end = now + kBeepCycles;
    else beeps.push_back({now, now + kBeepCycles});
  }
  audio_sound_may_come();  // outside the lock: it may start the device, whose thread takes it
}

}  // namespace

double SpeakerTone::hz() const { return on ? double(kPitHz) / double(divisor) : 0.0; }

void speaker_reset() {
  std::lock_guard<std::mutex> g(lock);
  divisor_now = 65536;
  gate_now = 0;
  written = WaveState{};
  rendered = WaveState{};
  pending.clear();
  beeps.clear();
  last_box = 0;
  listening = false;
  tracing = false;
  trace.clear();
  last_change = 0;
  set_bell_hook(console_beep);
}

void speaker_set_divisor(uint32_t divisor, uint64_t now_cycles) {
  std::lock_guard<std::mutex> g(lock);
  divisor_now = divisor == 0 ? 65536 : divisor;
  // Loading a count restarts the counter: the new wave begins with a full high half.
  written.origin = now_cycles;
  record(now_cycles);
}

void speaker_set_gate(uint8_t port61, uint64_t now_cycles) {
  std::lock_guard<std::mutex> g(lock);
  const bool gate_rises = (port61 & 1) && !(gate_now & 1);
  gate_now = port61;
  // A rising gate reloads the counter; a gate held high lets the wave run on undisturbed.
  if (gate_rises) written.origin = now_cycles;
  record(now_cycles);
}

uint8_t speaker_gate() {
  std::lock_guard<std::mutex> g(lock);
  return gate_now;
}

void speaker_trace_enable(bool on) {
  std::lock_guard<std::mutex> g(lock);
  tracing = on;
}

std::vector<SpeakerTone> speaker_trace() {
  std::lock_guard<std::mutex> g(lock);
  return trace;
}

void speaker_trace_clear() {
  std::lock_guard<std::mutex> g(lock);
  trace.clear();
}

void speaker_listen(bool on) {
  std::lock_guard<std::mutex> g(lock);
  listening = on;
  if (!on) {
    pending.clear();
    beeps.clear();
    rendered = written;
  }
}

bool speaker_sounding() {
  std::lock_guard<std::mutex> g(lock);
  return written.on;
}

bool speaker_quiet() {
  std::lock_guard<std::mutex> g(lock);
  return !written.on && !rendered.on && pending.empty() && beeps.empty() && last_box == 0;
}

uint64_t speaker_last_change() {
  std::lock_guard<std::mutex> g(lock);
  return last_change;
}

void speaker_render(int32_t* acc, size_t n, uint64_t start, uint32_t span, int amplitude) {
  if (n == 0 || span == 0) return;
  const uint64_t end = start + uint64_t(n) * span;
  // Take the changes that fall into this stretch; the rest stay queued.
  std::deque<Change> due;
  std::deque<Beep> beeping;
  WaveState w;
  int64_t prev;
  {
    std::lock_guard<std::mutex> g(lock);
    while (!beeps.empty() && beeps.front().end <= start) beeps.pop_front();
    for (const Beep& beep : beeps) {
      if (beep.start < end) beeping.push_back(beep);
    }
    while (!pending.empty() && pending.front().cycles < end) {
      due.push_back(pending.front());
      pending.pop_front();
    }
    w = rendered;
    prev = last_box;
  }
  // Silent all through: nothing to add.
  if (!w.on && due.empty() && prev == 0 && beeping.empty()) return;
  uint64_t s = start;
  for (size_t i = 0; i < n; ++i) {
    const uint64_t e = s + span;
    int64_t sum = 0;
    uint64_t at = s;
    while (!due.empty() && due.front().cycles < e) {
      const uint64_t change = due.front().cycles;
      if (change > at) {
        sum += span_integral(w, at, change, span);
        at = change;
      }
      w = due.front().state;
      due.pop_front();
    }
    sum += span_integral(w, at, e, span);
    if (!beeping.empty()) sum += beep_integral(beeping, s, e, span);
    const int64_t box = sum * amplitude / int64_t(span);
    acc[i] += int32_t((box + prev) / 2);
    prev = box;
    s = e;
  }
  std::lock_guard<std::mutex> g(lock);
  rendered = w;
  last_box = prev;
}

}  // namespace pc
