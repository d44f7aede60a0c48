// The line the replay reads from, paced by the machine's clock.
#include "voq/line_speed.h"

#include "platform/machine/machine.h"
#include "voq/reader.h"

namespace voqbrush {

// Bits a byte takes on the line: a start bit, eight data bits, a stop bit.
constexpr uint64_t kBitsPerByte = 10;
// The longest stretch one wait lasts, so that a change of speed during a slow byte takes
// effect soon.
constexpr uint64_t kWaitSlice = pc::kPitHz / 100;

uint32_t line_arrived = UINT32_MAX;
// The line's speed in bits per second (0: instant).
static uint32_t speed = 0;
// From byte anchor_pos on, byte k has arrived at anchor_cycles + (k - anchor_pos + 1) byte
// times.
static uint32_t anchor_pos = 0;
static uint64_t anchor_cycles = 0;

// Machine time at which byte `pos` (at or after the anchor) has arrived in full.
static uint64_t arrival_of(uint32_t pos) {
  return anchor_cycles + (static_cast<uint64_t>(pos - anchor_pos) + 1) * kBitsPerByte * pc::kPitHz / speed;
}

// Starts counting arrivals afresh at byte `pos`, from now.
static void anchor_at(uint32_t pos) {
  anchor_pos = pos;
  anchor_cycles = pc::machine_cycles();
  line_arrived = pos;
}

void line_speed_set(uint32_t bits_per_second) {
  if (bits_per_second == speed) return;
  const uint32_t arrived = line_arrived;
  speed = bits_per_second;
  if (speed == 0) {
    line_arrived = UINT32_MAX;
    return;
  }
  // What has arrived stays; on an instant line that is everything up to the byte being read.
  anchor_at(arrived == UINT32_MAX ? voq.reader.f_ct + 1 : arrived);
}

uint32_t line_speed() { return speed; }

void line_start() {
  if (speed == 0) line_arrived = UINT32_MAX;
  else anchor_at(0);
}

void line_wait_for(uint32_t pos) {
  while (speed != 0 && pos >= line_arrived) {
    if (pos < anchor_pos) {
      line_arrived = pos + 1;  // bytes before the anchor came earlier
      break;
    }
    const uint64_t due = arrival_of(pos), now = pc::machine_cycles();
    if (now < due) {
      pc::machine_wait_cycles(due - now < kWaitSlice ? due - now : kWaitSlice);
      continue;
    }
    // Every byte whose time has come is there (more than one when reading fell behind).
    const uint64_t whole = (now - anchor_cycles) * speed / (kBitsPerByte * pc::kPitHz);
    const uint64_t count = anchor_pos + whole;
    line_arrived = count < UINT32_MAX ? static_cast<uint32_t>(count) : UINT32_MAX - 1;
    if (line_arrived <= pos) line_arrived = pos + 1;
  }
}

}  // namespace voqbrush
