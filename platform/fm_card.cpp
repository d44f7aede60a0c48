// The FM card: address latch, bus timing, the status port, and the chip behind them.
//
// The chip's sound is made lazily: data writes wait in a queue stamped with their chip time
// until the audio output asks for samples. The status port cannot wait for that, so the card
// keeps a second copy of the chip's timers, fed with the same timer writes at the same sample
// positions, and advances it to the bus time of each access.
#include "platform/fm_card.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "platform/opl3812.h"

namespace pc {

namespace {

// Crystal ticks per chip sample (24 PIT cycles of 12 ticks).
constexpr uint64_t kTicksPerSample = kOplCyclesPerSample * 12;
// Queued writes beyond this many are played out unheard: nobody is listening.
constexpr size_t kMaxQueued = size_t{1} << 20;

struct QueuedWrite {
  uint64_t tick;    // crystal tick at which the write reaches the chip
  uint8_t reg;
  uint8_t value;
};

// A crystal tick as chip time, in samples.
double tick_time(uint64_t tick) { return static_cast<double>(tick) / kTicksPerSample; }
// The sample a queued write goes in before (the chip's slots take it in around that time).
uint64_t write_sample(const QueuedWrite& w) { return Ym3812::write_sample(tick_time(w.tick)); }

struct Card {
  bool present = true;              // a card answers at 0x388/0x389
  uint8_t address = 0;              // register selected by the last write to 0x388
  uint64_t bus_free = 0;            // crystal tick at which the card's last access ended
  OplTimers timers;                 // the chip's timers as seen from the bus
  uint64_t timer_sample = 0;        // sample the bus-side timers have been advanced to
  Ym3812 chip;                      // the chip that makes the sound
  std::deque<QueuedWrite> queue;    // data writes not yet applied to the chip
};

// The one card of the machine.
static Card card;
// Guards the card between the machine's port accesses and the audio output's rendering.
static std::mutex card_mutex;

// Starts one port access at machine time now_cycles; returns the crystal tick it starts at.
uint64_t bus_access(uint64_t now_cycles) {
  uint64_t start = std::max(card.bus_free, now_cycles * 12);
  card.bus_free = start + kFmPortAccessTicks;
  return start;
}

// Brings the bus-side timers up to the start of sample `sample`.
void advance_timers(uint64_t sample) {
  if (sample > card.timer_sample) {
    card.timers.advance(card.timer_sample, sample - card.timer_sample);
    card.timer_sample = sample;
  }
}

// Makes samples up to (not including) `until`, at most max, applying due writes on the way.
size_t render_locked(int16_t* out, size_t max, uint64_t until) {
  size_t done = 0;
  while (done < max && card.chip.sample_count() < until) {
    uint64_t now = card.chip.sample_count();
    while (!card.queue.empty() && write_sample(card.queue.front()) <= now) {
      const QueuedWrite& w = card.queue.front();
      double offset = tick_time(w.tick) - static_cast<double>(now);
      card.chip.write(w.reg, w.value, offset > 0 ? offset : 0.0);
      card.queue.pop_front();
    }
    uint64_t end = until;
    if (!card.queue.empty()) end = std::min(end, write_sample(card.queue.front()));
    size_t run = static_cast<size_t>(std::min<uint64_t>(end - now, max - done));
    card.chip.generate(out ? out + done : nullptr, run);
    done += run;
  }
  return done;
}

}  // namespace

void fm_card_reset(bool present) {
  std::lock_guard<std::mutex> lock(card_mutex);
  card.present = present;
  card.address = 0;
  card.bus_free = 0;
  card.timers.reset();
  card.timer_sample = 0;
  card.chip.reset();
  card.queue.clear();
}

bool fm_card_present() {
  std::lock_guard<std::mutex> lock(card_mutex);
  return card.present;
}

uint8_t fm_card_read(uint16_t port, uint64_t now_cycles) {
  std::lock_guard<std::mutex> lock(card_mutex);
  if (!card.present) return 0xFF;  // open bus
  uint64_t tick = bus_access(now_cycles);
  if (port != 0x388) return 0xFF;  // the data port is write-only
  advance_timers(tick / kTicksPerSample);
  return card.timers.status();
}

void fm_card_write(uint16_t port, uint8_t value, uint64_t now_cycles) {
  std::lock_guard<std::mutex> lock(card_mutex);
  if (!card.present) return;
  uint64_t tick = bus_access(now_cycles);
  if (port == 0x388) {
    card.address = value;
    return;
  }
  if (port != 0x389) return;
  if (card.address >= 2 && card.address <= 4) {
    // The chip takes registers outside its slots at the sample the write falls in.
    advance_timers(tick / kTicksPerSample);
    card.timers.write(card.address, value);
  }
  // The queue stays in order because bus time only grows.
  card.queue.push_back({tick, card.address, value});
  if (card.queue.size() > kMaxQueued)
    render_locked(nullptr, ~size_t{0}, write_sample(card.queue[kMaxQueued / 2]));
}

size_t fm_card_render(int16_t* out, size_t max_samples, uint64_t until_cycles) {
  std::lock_guard<std::mutex> lock(card_mutex);
  uint64_t until = (until_cycles + kOplCyclesPerSample - 1) / kOplCyclesPerSample;
  return render_locked(out, max_samples, until);
}

uint64_t fm_card_rendered_samples() {
  std::lock_guard<std::mutex> lock(card_mutex);
  return card.chip.sample_count();
}

}  // namespace pc
