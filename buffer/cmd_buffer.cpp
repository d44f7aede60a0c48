// The command buffer and its recorder.
#include "buffer/cmd_buffer.h"

#include "sound/effects.h"

namespace voqbrush {

unsigned char filebuffer[kFileBufferSize];
uint32_t end_of_buffer = 0;
int32_t cmd_count = 0;
uint32_t split1 = 0;
int16_t rip = 1, rap = 1;

void reset_cmd_buffer() {
  for (auto& b : filebuffer) b = 0;
  end_of_buffer = 0;
  cmd_count = 0;
  split1 = 0;
  rip = rap = 1;
}

// Appends one byte. The recorder never starts a store above kRecordLimit and a store writes
// at most 54 bytes, so this stays inside the buffer; the test keeps it so anyway.
static void put_byte(unsigned char c) {
  if (end_of_buffer < kFileBufferSize) filebuffer[end_of_buffer] = c;
  ++end_of_buffer;
}

void sto_it(int16_t igval) {
  // A negative value would come out as one stray character; the only callers that can pass
  // one are typed numbers, and the reader could not take a mark here anyway, so it is
  // written as 0.
  int v = igval < 0 ? 0 : igval;
  char digits[6];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  while (n > 0) put_byte(static_cast<unsigned char>(digits[--n]));
  put_byte(',');
}

void cmd_store(int who, int16_t aa, int16_t bb, int16_t cc, int16_t dd, int16_t ee, int16_t ff,
               int16_t gg, int16_t hh) {
  // The point tool records every position while the button is held; a point at the place of
  // the last command (of any letter) is dropped, even when the buffer is full.
  if (who == 'P' && aa == rip && bb == rap) return;
  if (end_of_buffer > kRecordLimit) {
    // The buffer is nearly full: nothing is stored, the speaker plays effects 2, 6, 0, 1, 0.
    snd_buffer_full();
    return;
  }
  ++cmd_count;
  if (cmd_count == 1) {
    put_byte('\r');
    put_byte('\n');
    put_byte('I');
    split1 = end_of_buffer;
    put_byte('#');
  }
  put_byte(static_cast<unsigned char>(who));
  put_byte('>');
  sto_it(aa);
  const int16_t rest[] = {bb, cc, dd, ee, ff, gg, hh};
  for (int16_t p : rest) {
    if (p != bog) sto_it(p);
  }
  --end_of_buffer;
  put_byte(':');
  rip = aa;
  rap = bb;
  if (cmd_count == 5) cmd_count = 0;
  // Unsigned on purpose: a split1 beyond the end (left from removed text) also ends the line.
  if (end_of_buffer - split1 > 45) cmd_count = 0;
}

}  // namespace voqbrush
