// Numbers typed at the dialogs' prompts: one whole line read through the console, converted as
// decimal text.
#pragma once
#include <cstdint>

namespace voqbrush {

// The number at the start of `line` as the C library's atol reads it (leading blanks, an
// optional sign, digits; text that does not begin with a number gives 0), brought into the
// signed 16-bit range by saturation, so that a long run of digits never wraps around into a
// small or negative value.
int16_t typed_value(const char* line);

// Reads one line (at most 127 characters, echoed, with backspace editing) and returns its
// typed_value.
int16_t read_typed_number();

// Reads one line into `line` (128 bytes) and returns its first character, upper-cased (0 for
// an empty line): the answer to a "(N/y/q)" question.
char read_answer(char line[128]);

}  // namespace voqbrush
