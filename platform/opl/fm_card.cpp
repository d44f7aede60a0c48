// The FM card: address latch, bus timing, the status port, and the chip behind them.
//
// The chip's sound is made lazily: data writes wait in a queue stamped with their chip time
// until the audio output asks for samples. The status port cannot wait for that, so the card
// keeps a second copy of the chip's timers, fed with the same timer writes at the same sample
// positions, and advances it to the bus time of each access.
//
// A driver reads the status port dozens of times per register write, so reads have a path
// without the lock: the bus time is claimed with an atomic compare-and-swap, and the status
// comes from a cached byte that holds until a stated sample (the next flag a running timer can
// set). Writes to the timer registers and resets invalidate the cache first, and a read that
// sees the cache change while it claimed its bus time takes the locked path.
#include "platform/opl/fm_card.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>

#include "platform/opl/opl3812.h"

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

// Status cache word: the status byte in the low 8 bits, above it the first sample it no longer
// holds for (0: no valid cache).
constexpr uint64_t kNoStatus = 0;
constexpr uint64_t kMaxUntil = (uint64_t{1} << 56) - 1;

struct Card {
  std::atomic<bool> present{true};  // a card answers at 0x388/0x389
  uint8_t address = 0;              // register selected by the last write to 0x388
  std::atomic<uint64_t> bus_free{0};  // crystal tick at which the card's last access ended
  std::atomic<uint64_t> status_cache{kNoStatus};  // status for reads before a sample, see above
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
// Safe without the lock: concurrent accesses each get their own slot of bus time.
uint64_t bus_access(uint64_t now_cycles) {
  uint64_t want = now_cycles * 12;
  uint64_t free = card.bus_free.load();
  for (;;) {
    uint64_t start = std::max(free, want);
    if (card.bus_free.compare_exchange_weak(free, start + kFmPortAccessTicks)) return start;
  }
}

// Brings the bus-side timers up to the start of sample `sample`.
void advance_timers(uint64_t sample) {
  if (sample > card.timer_sample) {
    card.timers.advance(card.timer_sample, sample - card.timer_sample);
    card.timer_sample = sample;
  }
}

// The status at bus tick `tick` from the bus-side timers (lock held); refreshes the cache.
uint8_t status_locked(uint64_t tick) {
  uint64_t sample = tick / kTicksPerSample;
  advance_timers(sample);
  uint8_t status = card.timers.status();
  uint64_t until = std::min(card.timers.status_steady_until(card.timer_sample), kMaxUntil);
  card.status_cache.store(until << 8 | status);
  return status;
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
    // Samples let pass unheard go by the chip's exact skip, quick while it is silent.
    if (out) card.chip.generate(out + done, run);
    else card.chip.advance_silent(run);
    done += run;
  }
  return done;
}

}  // namespace

void fm_card_reset(bool present) {
  std::lock_guard<std::mutex> lock(card_mutex);
  card.status_cache.store(kNoStatus);
  card.present = present;
  card.address = 0;
  card.bus_free = 0;
  card.timers.reset();
  card.timer_sample = 0;
  card.chip.reset();
  card.queue.clear();
}

bool fm_card_present() { return card.present.load(); }

uint8_t fm_card_read(uint16_t port, uint64_t now_cycles) {
  // Without the lock while the cached status holds (only a present card has one).
  uint64_t cached = card.status_cache.load();
  if (cached != kNoStatus) {
    uint64_t tick = bus_access(now_cycles);
    if (port != 0x388) return 0xFF;  // the data port is write-only
    if (card.status_cache.load() == cached && tick / kTicksPerSample < (cached >> 8))
      return static_cast<uint8_t>(cached & 0xFF);
    std::lock_guard<std::mutex> lock(card_mutex);
    return status_locked(tick);
  }
  std::lock_guard<std::mutex> lock(card_mutex);
  if (!card.present) return 0xFF;  // open bus
  uint64_t tick = bus_access(now_cycles);
  if (port != 0x388) return 0xFF;  // the data port is write-only
  return status_locked(tick);
}

void fm_card_write(uint16_t port, uint8_t value, uint64_t now_cycles) {
  std::lock_guard<std::mutex> lock(card_mutex);
  if (!card.present) return;
  bool timer_write = port == 0x389 && card.address >= 2 && card.address <= 4;
  if (timer_write) card.status_cache.store(kNoStatus);  // before this write's bus time
  uint64_t tick = bus_access(now_cycles);
  if (port == 0x388) {
    card.address = value;
    return;
  }
  if (port != 0x389) return;
  if (timer_write) {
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

bool fm_card_silent() {
  std::lock_guard<std::mutex> lock(card_mutex);
  return card.queue.empty() && card.chip.is_silent();
}

}  // namespace pc
