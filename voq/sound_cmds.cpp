// `n` and `N`: the speaker-tone and music commands of the interpreter. They read their
// parameters through the reading layer and play through the sound module's player.
#include <cstdint>

#include "fm/adlib.h"
#include "fm/timer.h"
#include "platform/machine/dos.h"
#include "sound/player.h"
#include "voq/commands.h"
#include "voq/reader.h"

namespace voqbrush {

namespace {

// a x 1000 + b in 16-bit arithmetic: counts and offsets wrap modulo 65,536.
uint16_t thousands(int16_t a, int16_t b) { return uint16_t(a * 1000 + b); }

// Loads `count` raw bytes of the stream into music_buf.
void load_music(uint16_t count) {
  midi_len = count;
  for (uint32_t i = 0; i < count; ++i) music_buf[i] = uint8_t(get_char());
}

// Plays the loaded stream whole, or the window of its bytes `from` .. `to` (start rounded to a
// record, end held to the bytes loaded), when playback is on and something is loaded.
void play_music(bool window, uint16_t from, uint16_t to) {
  if (!midi_on || midi_len == 0) return;
  int32_t end = int32_t(midi_len) - 1;
  int32_t start = 2;
  if (window) {
    const int32_t e = int32_t(to / 3 * 3 + 1);
    if (e < end) end = e;
    start = int32_t(from / 3 * 3 + 2);
    if (start > end - 3) start = end - 3;
  }
  start_music(start, end);
}

}  // namespace

void cmd_n(gr_group&) {
  standard_clock_on();
  const int16_t kind = value(0);
  if (kind == 0) {
    int16_t frequency = value(0);
    const int16_t duration = value(0);
    const int16_t off = value(0);
    if (frequency < 0) frequency = 0;
    pc::sound(unsigned(frequency));
    pc::delay(uint16_t(duration));
    if (off) pc::nosound();
  } else if (kind == 1) {
    const int16_t from = value(0);
    const int16_t to = value(0);
    int16_t step = value(0);
    const int16_t step_time = value(0);
    const int16_t end_time = value(0);
    const int16_t off = value(0);
    if (step < 1) step = 1;
    // Counted in 32 bits: a sweep that ends near the 16-bit limit must not wrap around and
    // start over (the 16-bit count of the original never reached its end there).
    if (from <= to) {
      for (int32_t f = from; f < to; f += step) {
        pc::sound(uint16_t(f));
        pc::delay(uint16_t(step_time));
      }
    } else {
      for (int32_t f = from; f > to; f -= step) {
        pc::sound(uint16_t(f));
        pc::delay(uint16_t(step_time));
      }
    }
    pc::delay(uint16_t(end_time));
    if (off) pc::nosound();
  }
  standard_clock_off();
}

void cmd_N(gr_group&) {
  int16_t mode = value(0);
  if (mode < 0 || mode > 5) mode = 2;
  switch (mode) {
    case 0:
    case 1: {
      const int16_t a = value(0);
      const int16_t b = value(0);
      uint16_t count = thousands(a, b);
      if (count == 65535) count = kMusicBufSize;  // the size of music_buf
      if (!midi_mem) {
        // No music buffer: the song's bytes are skipped by their count rather than left in
        // the stream to be shown as text and read as commands.
        for (uint32_t i = 0; i < count; ++i) get_char();
        return;
      }
      // Loading while a stream plays stops it first: the player never reads bytes that are
      // being replaced.
      stop_music();
      load_music(count);
      if (mode == 1) play_music(false, 0, 0);
      return;
    }
    case 2:
      if (midi_mem) play_music(false, 0, 0);
      return;
    case 3: {
      // Read with or without a music buffer, so the numbers never show as text.
      const int16_t s1 = value(0);
      const int16_t s2 = value(0);
      const int16_t e1 = value(0);
      const int16_t e2 = value(0);
      if (midi_mem) play_music(true, thousands(s1, s2), thousands(e1, e2));
      return;
    }
    case 4:
      // Every sounding note stops; a stream that plays goes on with its next records.
      fm::SoundWarmInit();
      return;
    case 5: {
      const int16_t a = value(0);
      const int16_t b = value(0);
      if (midi_mem) fm::SetClkRate(thousands(a, b));
      return;
    }
  }
}

}  // namespace voqbrush
