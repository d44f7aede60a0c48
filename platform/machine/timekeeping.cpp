// The C library's time services on the emulated PC: millisecond delay, the BIOS tick count,
// clock() and time(), all read from the tick count that the BIOS clock handler keeps.
#include <cstdint>

#include "platform/machine/dos.h"
#include "platform/machine/machine.h"

namespace pc {

void delay(unsigned ms) { machine_wait_cycles(static_cast<uint64_t>(ms) * kPitHz / 1000); }

long biostime_ticks() {
  machine_idle_poll();
  return static_cast<long>(machine_bios_ticks());
}

// Ticks counted by the BIOS since the machine was reset (across midnight too).
static uint32_t ticks_since_reset() {
  uint32_t now = machine_bios_ticks(), start = machine_bios_ticks_at_reset();
  return now >= start ? now - start : now + kTicksPerDay - start;
}

long clock_ticks() {
  machine_idle_poll();
  return static_cast<long>(ticks_since_reset());
}

long time_of_day() {
  machine_idle_poll();
  // Each tick is 65,536 PIT cycles.
  return static_cast<long>(machine_epoch_at_reset() + static_cast<int64_t>(ticks_since_reset()) * 65536 / static_cast<int64_t>(kPitHz));
}

}  // namespace pc
