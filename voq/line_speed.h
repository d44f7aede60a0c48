// The line the replay reads the command stream from: at once (as from a file), or at a modem's
// speed, byte after byte as the terminal received them (10 bits a byte: start, 8 data, stop).
// Every read of the stream asks line_await for its byte; while the line is instant that is
// one comparison.
#pragma once
#include <cstdint>

namespace voqbrush {

// Bytes of the stream that have arrived (UINT32_MAX while the line is instant): reads below
// it never wait.
extern uint32_t line_arrived;

// Sets the line's speed in bits per second; 0 is instant. Takes effect from the byte after
// the ones already arrived, so a replay under way goes on at the new speed.
void line_speed_set(uint32_t bits_per_second);
uint32_t line_speed();

// The stream starts arriving now with byte 0 (display_file calls it when a replay starts).
void line_start();

// Waits, in machine time, until byte `pos` of the stream has arrived.
void line_wait_for(uint32_t pos);
inline void line_await(uint32_t pos) {
  if (pos >= line_arrived) line_wait_for(pos);
}

}  // namespace voqbrush
