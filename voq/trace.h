// Observing a replay: what the interpreter reads and what it writes to the console. Tools
// (voqtool trace) and the fuzz target install hooks; normally none are installed.
#pragma once
#include <cstdint>

#include "platform/machine/dos.h"

namespace voqbrush {

struct voq_trace_hooks {
  void (*number)(int16_t value);        // each number `value` returns
  void (*text)(const char* text);       // each text `get_text` leaves in `text`
  void (*raw)(uint8_t byte);            // each byte a command reads itself with `get_char`
  void (*command)(uint8_t key);         // after each execution of a command
  void (*console)(uint8_t byte);        // each byte written to the console
};

// The installed hooks, or null.
extern const voq_trace_hooks* voq_trace;

// DOS character output, one byte, as the replay and the commands write it.
inline void voq_putchar(uint8_t c) {
  if (voq_trace) voq_trace->console(c);
  pc::dos_putchar(c);
}

}  // namespace voqbrush
