// Erase-last. The buffer keeps no index of its commands: the boundary of the last one is found
// by scanning the text backwards, relying on the form the recorder writes (lines opened by
// CR LF "I#", commands closed by ':', the text command by '@').
#include "buffer/erase_last.h"

#include "buffer/cmd_buffer.h"

namespace voqbrush {

// Takes the command that starts at `start` off the end. first_on_line: it directly follows
// its line's "I#", which goes with it, and the CR LF before that only when it is there (a
// loaded file may open its first line without one).
static void cut_command(uint32_t start, bool first_on_line) {
  if (!first_on_line) {
    end_of_buffer = start;
    if (cmd_count != 0) --cmd_count;
    return;
  }
  uint32_t cut = start >= 2 ? start - 2 : 0;
  if (cut >= 2 && filebuffer[cut - 2] == '\r' && filebuffer[cut - 1] == '\n') cut -= 2;
  end_of_buffer = cut;
  cmd_count = 0;
}

static bool is_number_byte(uint8_t c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '!'; }

// The buffer ends with '@': finds the text command that the '@' closes by reading its line
// forwards from the "I#" (a text holds no CR, so the line starts after the last CR LF, or at
// the start of the buffer). Reading backwards cannot tell a ':', '#' or '>' in the text from
// the text's command boundaries. Returns false when the line is not one the recorder wrote.
static bool find_text_command(uint32_t* start, bool* first_on_line) {
  const uint32_t end = end_of_buffer;
  uint32_t line = 0;
  for (uint32_t i = end - 1; i > 0; --i) {
    if (filebuffer[i - 1] == '\r' && filebuffer[i] == '\n') {
      line = i + 1;
      break;
    }
  }
  if (line + 2 > end || filebuffer[line] != 'I' || filebuffer[line + 1] != '#') return false;
  uint32_t pos = line + 2;
  while (pos + 1 < end) {
    const uint32_t cmd = pos;
    if (filebuffer[pos + 1] != '>') return false;
    pos += 2;
    if (filebuffer[cmd] == 'W') {
      // Two numbers, then the text up to its '@'.
      for (int n = 0; n < 2; ++n) {
        while (pos < end && is_number_byte(filebuffer[pos])) ++pos;
        if (pos >= end || filebuffer[pos] != ',') return false;
        ++pos;
      }
      while (pos < end && filebuffer[pos] != '@') ++pos;
      if (pos == end - 1) {
        *start = cmd;
        *first_on_line = cmd == line + 2;
        return true;
      }
      ++pos;
      continue;
    }
    while (pos < end && (is_number_byte(filebuffer[pos]) || filebuffer[pos] == ',')) ++pos;
    if (pos >= end || filebuffer[pos] != ':') return false;
    ++pos;
  }
  return false;
}

void remove_last_command() {
  if (end_of_buffer <= 6) return;
  uint32_t start;
  bool first_on_line;
  // A text command whose text holds ':', '#' or '>' would be cut inside its text by the scan
  // below, leaving a broken command: it goes whole.
  if (filebuffer[end_of_buffer - 1] == '@' && find_text_command(&start, &first_on_line)) {
    cut_command(start, first_on_line);
    return;
  }
  // Back from the end to the first '>'; from there on every position is tested: a '>' whose
  // letter follows the end of another command (':' or '@') or a line's '#' is the last
  // command's. The scan never reads before the buffer's start.
  bool passed = false;
  for (uint32_t p = end_of_buffer; p-- > 0;) {
    if (filebuffer[p] == '>') passed = true;
    if (!passed || p < 2) continue;
    const uint8_t before = filebuffer[p - 2];
    if (before == ':' || before == '@') {
      cut_command(p - 1, false);
      return;
    }
    if (before == '#') {
      cut_command(p - 1, true);
      return;
    }
  }
  // No command boundary in the whole buffer (a loaded text without commands): it stays.
}

}  // namespace voqbrush
