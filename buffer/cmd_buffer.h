// The command buffer: the picture as VOQ text, and the recorder that appends one command to it.
//
// The recorder writes lines opened by CR LF "I#", with one to five commands on a line, each
// command a letter, '>', its parameters as decimal digits separated by ',' and closed by ':'.
#pragma once
#include <cstdint>

namespace voqbrush {

// Size of the command buffer in bytes.
constexpr uint32_t kFileBufferSize = 32929;
// The recorder stores a command only while end_of_buffer is at most this before the store.
constexpr uint32_t kRecordLimit = 32768;
// The largest count of bytes that load and save accept without an error message.
constexpr uint32_t kFileMaxBytes = 32928;

// The command text; bytes 0 .. end_of_buffer - 1 are in use (any byte value, no terminator).
extern unsigned char filebuffer[kFileBufferSize];
// Number of bytes in use, also the index of the next byte to write.
extern uint32_t end_of_buffer;
// Commands on the current text line; 0 when the next command opens a new line.
extern int32_t cmd_count;
// Index of the '#' of the current line's opener.
extern uint32_t split1;
// The first and second parameter of the most recently stored command.
extern int16_t rip, rap;
// The value that marks an absent parameter of cmd_store.
constexpr int16_t bog = -1;

// Appends command `who` with parameter `aa` and each of `bb` .. `hh` that is not bog.
void cmd_store(int who, int16_t aa, int16_t bb = bog, int16_t cc = bog, int16_t dd = bog,
               int16_t ee = bog, int16_t ff = bog, int16_t gg = bog, int16_t hh = bog);
// An empty buffer and a fresh recorder (as at start).
void reset_cmd_buffer();

// Appends `igval` as decimal digits and a ','.
void sto_it(int16_t igval);

}  // namespace voqbrush
