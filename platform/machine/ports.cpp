// The port bus of the emulated PC, the interrupt vector table and the processor interrupt flag.
//
// Bus time: an access to the PIT (0x40-0x43) or to port 0x61 is an ISA bus cycle of about a
// microsecond, as the FM card's are. Each one starts at the machine time of the access or when
// the previous one ended, whichever is later, and its effect (a divisor load, a gate change, a
// count read) is stamped with its start. So a program that programs the speaker in a tight
// loop spreads its changes over the time the accesses take, as on the PC, instead of making
// them all at one instant. The machine clock itself moves only when the program waits; once a
// run of accesses has taken the bus more than a millisecond ahead of it, the program waits for
// the bus to catch up (the processor stalls on each slow access on the PC; here the stalls are
// gathered into waits of a millisecond or more, so real time sleeps instead of spinning).
#include "platform/machine/ports.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

#include "platform/audio/audio.h"
#include "platform/opl/fm_card.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_parts.h"
#include "platform/audio/speaker.h"

namespace pc {

// The interrupt vector table; read by the timer threads when they deliver IRQ0.
static std::array<std::atomic<isr_t>, 256> vectors;

// The interrupt flag as a lock: held by the thread that has interrupts disabled, so no
// interrupt handler can start on another thread meanwhile.
static std::mutex interrupt_lock;
// Whether this thread holds interrupt_lock (its interrupt flag is clear).
static thread_local bool flag_clear = false;

// One PIT counter as seen from its I/O port.
struct PitCounter {
  uint8_t access = 3;        // 1 low byte, 2 high byte, 3 low then high
  bool low_written = false;  // in low-then-high access, the low byte has come
  uint16_t pending = 0;      // divisor being assembled
  uint32_t divisor = 65536;  // loaded divisor, 1..65,536
  bool latched = false;      // a counter-latch command holds a value to read
  uint16_t latch = 0;
  bool read_high = false;    // in low-then-high reads, the low byte has been read
  uint64_t loaded_at = 0;    // machine time of the load (for reading the count)
};

// PIT channels 0 (clock), 1 (unused here) and 2 (speaker). Guarded by pit_mutex, since the
// clock handler may program channel 0 from a timer thread.
static PitCounter pit[3];
// Guards pit: the main flow and the timer threads both program the counters.
static std::mutex pit_mutex;
// Last value written to port 0x61 (speaker gate and data bits).
static std::atomic<uint8_t> port61{0};
// Interrupt controller mask register (port 0x21), kept for reads.
static std::atomic<uint8_t> pic_mask{0};

// Crystal ticks (14,318,180 Hz, 12 per PIT cycle) one access to the PIT or port 0x61 takes: the
// ISA bus cycle of the FM card's ports.
constexpr uint64_t kBusAccessTicks = kFmPortAccessTicks;
constexpr uint64_t kTicksPerCycle = 12;
// How far the bus may run ahead of the machine clock before the program waits for it.
constexpr uint64_t kMaxBusLeadCycles = kPitHz / 1000;
// Crystal tick at which the last timed access ended.
static std::atomic<uint64_t> bus_free{0};
// Set while this thread waits for the bus, so that accesses made during the wait (by a clock
// handler the wait runs) do not wait again.
static thread_local bool waiting_for_bus = false;

// Claims the bus time of one access; returns the machine time (PIT cycles) it starts at. Safe
// from any thread: concurrent accesses each get their own slot.
static uint64_t bus_access() {
  const uint64_t want = machine_cycles() * kTicksPerCycle;
  uint64_t free = bus_free.load();
  for (;;) {
    const uint64_t start = std::max(free, want);
    if (bus_free.compare_exchange_weak(free, start + kBusAccessTicks)) return start / kTicksPerCycle;
  }
}

// After an access: the program waits while the bus is more than kMaxBusLeadCycles ahead.
static void bus_catch_up() {
  if (waiting_for_bus) return;
  const uint64_t now = machine_cycles();
  // Rounded down, so that the clock never passes the bus and the next access follows on.
  const uint64_t free = bus_free.load() / kTicksPerCycle;
  if (free <= now + kMaxBusLeadCycles) return;
  waiting_for_bus = true;
  machine_wait_cycles(free - now);
  waiting_for_bus = false;
}

void ports_reset() {
  for (auto& v : vectors) v.store(nullptr, std::memory_order_relaxed);
  vectors[8].store(bios_clock_handler(), std::memory_order_relaxed);
  std::lock_guard lock(pit_mutex);
  for (auto& c : pit) c = PitCounter{};
  port61.store(0, std::memory_order_relaxed);
  bus_free.store(0);
  pic_mask.store(0, std::memory_order_relaxed);
}

static uint16_t pit_current_count(const PitCounter& c, uint64_t now) {
  uint64_t elapsed = now - c.loaded_at;
  uint32_t count = c.divisor - static_cast<uint32_t>(elapsed % c.divisor);
  return static_cast<uint16_t>(count);  // 65,536 reads as 0
}

static void pit_loaded(int channel, uint32_t divisor, uint64_t now) {
  if (channel == 0) machine_set_timer_divisor(divisor);
  else if (channel == 2) speaker_set_divisor(divisor == 65536 ? 0 : divisor, now);
}

static void pit_write_counter(int channel, uint8_t value, uint64_t now) {
  // The clock's IRQ0 schedule runs from the machine time of a load (machine_set_timer_divisor),
  // so channel 0's count does too: the two always agree.
  if (channel == 0) now = machine_cycles();
  uint32_t loaded = 0;
  {
    std::lock_guard lock(pit_mutex);
    PitCounter& c = pit[channel];
    if (c.access == 1) {
      c.pending = value;
      loaded = 1;
    } else if (c.access == 2) {
      c.pending = static_cast<uint16_t>(value << 8);
      loaded = 1;
    } else if (!c.low_written) {
      c.pending = value;
      c.low_written = true;
    } else {
      c.pending = static_cast<uint16_t>(c.pending | (value << 8));
      c.low_written = false;
      loaded = 1;
    }
    if (loaded) {
      c.divisor = c.pending == 0 ? 65536 : c.pending;
      c.loaded_at = now;
      loaded = c.divisor;
    }
  }
  if (loaded) pit_loaded(channel, loaded, now);
}

static uint8_t pit_read_counter(int channel, uint64_t now) {
  std::lock_guard lock(pit_mutex);
  PitCounter& c = pit[channel];
  uint16_t value = c.latched ? c.latch : pit_current_count(c, now);
  uint8_t out;
  if (c.access == 1) out = value & 0xFF;
  else if (c.access == 2) out = value >> 8;
  else {
    out = c.read_high ? value >> 8 : value & 0xFF;
    c.read_high = !c.read_high;
    if (c.read_high) return out;
  }
  c.latched = false;
  return out;
}

static void pit_control(uint8_t value, uint64_t now) {
  int channel = value >> 6;
  if (channel == 3) return;  // read-back command: not modelled
  int access = (value >> 4) & 3;
  std::lock_guard lock(pit_mutex);
  PitCounter& c = pit[channel];
  if (access == 0) {
    if (!c.latched) {
      c.latch = pit_current_count(c, now);
      c.latched = true;
      c.read_high = false;
    }
    return;
  }
  c.access = static_cast<uint8_t>(access);
  c.low_written = false;
  c.read_high = false;
}

uint8_t inportb(uint16_t port) {
  switch (port) {
    case 0x40: case 0x41: case 0x42: {
      const uint8_t value = pit_read_counter(port - 0x40, bus_access());
      bus_catch_up();
      return value;
    }
    case 0x21: return pic_mask.load(std::memory_order_relaxed);
    case 0x61: {
      bus_access();
      const uint8_t value = port61.load(std::memory_order_relaxed);
      bus_catch_up();
      return value;
    }
    case 0x388: case 0x389: return fm_card_read(port, machine_cycles());
    default: return 0xFF;  // nothing answers: the bus floats high
  }
}

void outportb(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x20:
      // Non-specific EOI, or specific EOI for IRQ 0.
      if (value == 0x20 || value == 0x60) machine_end_of_interrupt();
      break;
    case 0x21: pic_mask.store(value, std::memory_order_relaxed); break;
    case 0x40: case 0x41: case 0x42:
      pit_write_counter(port - 0x40, value, bus_access());
      bus_catch_up();
      if (port == 0x42) audio_sound_may_come();
      break;
    case 0x43:
      pit_control(value, bus_access());
      bus_catch_up();
      break;
    case 0x61: {
      const uint64_t at = bus_access();
      port61.store(value, std::memory_order_relaxed);
      speaker_set_gate(value, at);
      bus_catch_up();
      audio_sound_may_come();
      break;
    }
    case 0x388: fm_card_write(port, value, machine_cycles()); break;
    case 0x389:
      fm_card_write(port, value, machine_cycles());
      audio_sound_may_come();
      break;
    default: break;
  }
}

isr_t getvect(int intno) { return vectors[intno & 0xFF].load(std::memory_order_acquire); }
void setvect(int intno, isr_t handler) { vectors[intno & 0xFF].store(handler, std::memory_order_release); }

void disable() {
  if (flag_clear) return;
  interrupt_lock.lock();
  flag_clear = true;
}

void enable() {
  if (!flag_clear) return;
  flag_clear = false;
  interrupt_lock.unlock();
  machine_interrupts_reenabled();
}

bool save_and_disable() {
  bool was_enabled = !flag_clear;
  disable();
  return was_enabled;
}

void restore_interrupts(bool enabled) {
  if (enabled) enable();
  else disable();
}

bool interrupts_enabled() { return !flag_clear; }

}  // namespace pc
