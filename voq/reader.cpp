// The reading layer: cursor, characters, numbers, texts, random numbers.
#include "voq/reader.h"

#include "buffer/cmd_buffer.h"
#include "platform/machine/dos.h"
#include "voq/loops.h"
#include "voq/state.h"
#include "voq/trace.h"

namespace voqbrush {

const voq_trace_hooks* voq_trace = nullptr;

uint16_t get_char() {
  uint16_t c = next_byte();
  if (voq_trace) voq_trace->raw(static_cast<uint8_t>(c));
  return c;
}

static bool is_digit(uint16_t c) { return c >= '0' && c <= '9'; }

// Reads one number from the stream (no loop running). The cursor is kept in locals while
// the digits are read and stored back at the end (the hot path of every replay).
static int16_t read_number(int x_y) {
  uint32_t ct = voq.reader.f_ct;
  const uint32_t start = ct;
  const uint32_t end = end_of_buffer;
  auto next = [&]() -> uint16_t {
    ++ct;
    if (ct >= end) return 0;
    line_await(ct);
    return filebuffer[ct & 0xFFFF];
  };
  int acc = 0;       // value of the digits kept
  int digits = 0;    // digits met
  int mark = 0;      // last mark met, or 0
  int result = 0;
  for (;;) {
    uint16_t c = next();
    if (is_digit(c)) {
      // A mark or '_' met after some digits (the recorder never writes either there) goes
      // on with the same number: the digits on both sides count as one run of digits, and
      // the mark applies to the whole number.
      if (++digits <= 4) acc = acc * 10 + (c - '0');
      continue;
    }
    result = (digits >= 1 && digits <= 4) ? acc : 0;
    if (x_y == 2) {
      const int16_t scaling = voq.reader.g_s;
      const uint8_t rez = voq.screen.VOQ_rez;
      if (scaling == 2 && rez == 2) result = static_cast<int>(static_cast<float>(result) * 1.75f);
      else if (scaling == 3 && rez == 3) result = static_cast<int>(result * 2.4);
    }
    if (c == '_') {
      next();
      next();
      continue;
    }
    // The letters must stand directly before the separator: whatever follows is taken as it,
    // even a digit; a mark there starts the number afresh and the letter is lost.
    if (c == 'x') {
      result = 32769;
      c = next();
    }
    if (c == 'y') {
      result = 32770;
      c = next();
    }
    if (c == 'r') {
      result = 32771;
      c = next();
    }
    if (c == '+' || c == '-' || c == '!') {
      mark = c;
      continue;
    }
    break;
  }
  voq.reader.bytes_parsed += ct - start;
  voq.reader.f_ct = ct;
  if (mark == '+') result = -result;
  else if (mark == '-') result = -10000 - result;
  else if (mark == '!') result = -20000 - result;
  return static_cast<int16_t>(result);
}

int16_t value(int x_y) {
  int16_t result = voq.loops.lp_flg ? loop_value() : read_number(x_y);
  if (result == kMarkR && voq.loops.r_lp == 0) result = r_random();
  voq.reader.bad_cmd = 1;
  if (voq_trace) voq_trace->number(result);
  return result;
}

void get_text() {
  bool read = true;
  if (voq.loops.lp_flg == 1 && voq.loops.lp_type != '@') {
    read = false;  // a looped text command draws the previous pass's text again
  } else if (voq.loops.lp_flg == 0 && voq.loops.lp_type == 'Z') {
    read = false;  // a loop over the text command has just ended
    voq.loops.lp_type = ' ';
  }
  if (read) {
    int n = 0;
    while (n < 128) {
      uint16_t c = next_byte();
      if (c == 0 || c == '@') break;
      if (c == '\r' || c == '\n') continue;
      voq.reader.text[n++] = static_cast<char>(c);
    }
    if (n == 0) voq.reader.text[n++] = '@';
    voq.reader.text[n] = 0;
  }
  voq.reader.bad_cmd = 1;
  if (voq_trace) voq_trace->text(voq.reader.text);
}

int16_t r_random() {
  const voq_reader& r = voq.reader;
  // A range no draw can hit (equal bounds above 0, or an upper bound that wrapped below the
  // lower one) would repeat forever: it gives the lower bound.
  bool reachable = r.rnd_t > 0 ? r.rnd_f < r.rnd_t : (r.rnd_t == 0 && r.rnd_f <= 0);
  if (!reachable) return r.rnd_f;
  int32_t v;
  do {
    int32_t k = pc::rand() & 0x7FFF;
    v = static_cast<int32_t>(r.rnd_t) * k / 32768;
  } while (!(v >= r.rnd_f && v <= r.rnd_t));
  return static_cast<int16_t>(v);
}

}  // namespace voqbrush
