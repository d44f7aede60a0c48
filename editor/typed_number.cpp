// Reading and converting the numbers and answers typed at the dialogs' prompts.
#include "editor/typed_number.h"

#include <cctype>

#include "platform/machine/dos.h"

namespace voqbrush {

int16_t typed_value(const char* line) {
  const char* p = line;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Saturates as soon as the digits pass the range instead of wrapping as a 16-bit atol would:
  // 99999 is 32767 and -99999 is -32768, and the dialogs' own range rules apply from there.
  long n = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    n = n * 10 + (*p - '0');
    if (n > 32768) n = 32768;
  }
  if (negative) return static_cast<int16_t>(-n);
  return static_cast<int16_t>(n > 32767 ? 32767 : n);
}

int16_t read_typed_number() {
  char line[128];
  pc::cgets_line(line);
  return typed_value(line);
}

char read_answer(char line[128]) {
  pc::cgets_line(line);
  return static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
}

}  // namespace voqbrush
