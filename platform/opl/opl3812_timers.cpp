// YM3812 timers and status register.
//
// Timer 1 ticks once every 4 samples (80.5 us), timer 2 once every 16 (322 us). Each is an
// up-counter loaded from its preset when started; passing 255 sets its flag (unless masked) and
// reloads the preset, so the period is 256 - preset ticks. The tick prescaler runs freely with
// the sample count, so the first overflow can come up to one tick early.
#include <algorithm>

#include "platform/opl/opl3812.h"

namespace pc {

namespace {
// Samples per tick of timer 1 and timer 2.
constexpr uint64_t kTickSamples[2] = {4, 16};
}  // namespace

void OplTimers::reset() {
  for (auto& t : timer_) t = Timer{0, 0, false, false, false};
}

void OplTimers::write(uint8_t reg, uint8_t value) {
  if (reg == 2 || reg == 3) {
    timer_[reg - 2].preset = value;
    return;
  }
  if (reg != 4) return;
  if (value & 0x80) {
    // Flag reset: the other bits of this write are ignored.
    timer_[0].flag = timer_[1].flag = false;
    return;
  }
  timer_[0].masked = value & 0x40;
  timer_[1].masked = value & 0x20;
  for (int i = 0; i < 2; i++) {
    bool start = value & (1 << i);
    if (start && !timer_[i].running) timer_[i].count = timer_[i].preset;
    timer_[i].running = start;  // stopping clears the counter: the next start reloads it
  }
}

uint64_t OplTimers::run(Timer& t, uint64_t ticks) {
  if (!t.running || ticks == 0) return 0;
  uint64_t to_first = 256 - t.count;
  if (ticks < to_first) {
    t.count = static_cast<uint8_t>(t.count + ticks);
    return 0;
  }
  uint64_t period = 256 - t.preset;
  uint64_t rest = ticks - to_first;
  t.count = static_cast<uint8_t>(t.preset + rest % period);
  if (!t.masked) t.flag = true;
  return 1 + rest / period;
}

uint64_t OplTimers::advance(uint64_t from_sample, uint64_t n) {
  uint64_t overflows = 0;
  for (int i = 0; i < 2; i++) {
    // A tick at each sample s with (s + 1) a multiple of the tick length.
    uint64_t ticks = (from_sample + n) / kTickSamples[i] - from_sample / kTickSamples[i];
    uint64_t o = run(timer_[i], ticks);
    if (i == 0) overflows = o;
  }
  return overflows;
}

uint64_t OplTimers::samples_to_overflow(int timer, uint64_t from_sample) const {
  const Timer& t = timer_[timer];
  if (!t.running) return kNever;
  uint64_t len = kTickSamples[timer];
  uint64_t ticks = 256 - t.count;
  // The first tick at or after from_sample is at the sample before the next multiple of the
  // tick length.
  uint64_t first = (from_sample / len) * len + len - 1;
  return first + len * (ticks - 1) - from_sample;
}

uint64_t OplTimers::status_steady_until(uint64_t from_sample) const {
  uint64_t until = kNever;
  for (int i = 0; i < 2; i++) {
    const Timer& t = timer_[i];
    if (!t.running || t.masked || t.flag) continue;  // this timer cannot change the status
    // The flag is set while its overflow sample is processed: seen from the sample after.
    until = std::min(until, from_sample + samples_to_overflow(i, from_sample) + 1);
  }
  return until;
}

uint8_t OplTimers::status() const {
  uint8_t s = 0;
  if (timer_[0].flag) s |= 0x40;
  if (timer_[1].flag) s |= 0x20;
  if (s) s |= 0x80;
  return s;
}

}  // namespace pc
