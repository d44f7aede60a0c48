// The speaker effects: each effect is the program of tones (sound), silences (nosound) and
// millisecond waits (delay) of its table row, played at the standard clock rate.
#include "sound/effects.h"

#include <cstdint>

#include "platform/machine/dos.h"
#include "sound/player.h"

namespace voqbrush {

namespace {

// tone f for t: tone f, then wait t milliseconds. Tones of 18 Hz or less change nothing.
void tone_for(unsigned f, unsigned t) {
  pc::sound(f);
  pc::delay(t);
}

void silence_for(unsigned t) {
  pc::nosound();
  pc::delay(t);
}

void play(int16_t n) {
  switch (n) {
    case 0:
      for (int f = 1450; f > 250; f -= 50) {
        pc::delay(5);
        pc::sound(f);
      }
      break;
    case 1:
      for (int f = 250; f < 1450; f += 50) {
        pc::delay(5);
        pc::sound(f);
      }
      break;
    case 2:
      // The first pass waits 0 ms throughout; of the low tones only 22 and 20 Hz sound.
      for (int i = 1; i < 20; ++i) {
        tone_for(900, i / 2);
        for (int f = 22; f > 4; f -= 2) tone_for(f, i / 2);
      }
      break;
    case 3:
      for (int k = 0; k < 5; ++k) {
        tone_for(660, 93);
        tone_for(990, 93);
      }
      break;
    case 4:
      for (int f = 3000; f > 10; f -= 60) {
        tone_for(f, 2);
        silence_for(1);
      }
      break;
    case 5:
      for (int k = 0; k < 6; ++k) {
        for (int f = 750; f > 50; f -= 50) {
          tone_for(f, 5);
          tone_for(160, 3);
          pc::nosound();
        }
        for (int g = 10; g < 700; g += 80) {
          tone_for(g + 900, 5);
          tone_for(g, 3);  // the first pass's 10 Hz leaves the 910 Hz tone on
          pc::nosound();
        }
      }
      break;
    case 6:
      for (int f = 6000; f > 2000; f -= 150) {
        for (int k = 0; k < 2; ++k) {
          tone_for(f, 5);
          pc::nosound();
        }
      }
      for (int f = 2000; f < 6000; f += 250) {
        for (int k = 0; k < 2; ++k) {
          tone_for(f, 5);
          pc::nosound();
        }
      }
      break;
    case 7:
      // The library's generator, never reseeded by the program, picks 32,700 tones in a row.
      for (int k = 0; k < 32700; ++k) pc::sound(unsigned(pc::rand() % 1280) * 16);
      break;
    case 8:
      for (int k = 0; k < 20; ++k) {
        tone_for(1700, 18);
        tone_for(1675, 18);
        tone_for(1650, 18);
        tone_for(1675, 18);
      }
      break;
    case 9:
      for (int o = 0; o < 1500; o += 75) {
        tone_for(o + 1700, 7);
        tone_for(o + 1675, 7);
        tone_for(o + 1650, 7);
        tone_for(o + 1675, 7);
      }
      break;
    case 10:
      for (int o = 3000; o > 75; o -= 75) {
        tone_for(o + 1200, 7);
        tone_for(o + 1175, 7);
        tone_for(o + 1150, 7);
        tone_for(o + 1175, 7);
      }
      break;
    case 11:
      for (int o = 0; o < 1875; o += 75) {
        pc::sound(2100 - o);
        tone_for(o + 1975, 2);
        silence_for(2);
        pc::sound(o + 1650);
        // In the last two passes 1675 - o is negative and reaches the speaker as an unsigned
        // 16-bit frequency above 65,000 Hz, which nobody hears.
        tone_for(uint16_t(1675 - o), 3);
      }
      break;
    case 12:
      for (int o = 0; o < 4050; o += 25) {
        tone_for(4100 - o, 2);
        pc::sound(o + 4100);  // replaced at once by the next tone or the final silence
      }
      break;
    case 13:
      for (int o = 3000; o < 4048; o += 32) {
        tone_for(o + 4400, 7);
        silence_for(1);
        tone_for(4400 - o, 7);
      }
      break;
    case 14:
      // While i is 18 or less the tone i changes nothing and the previous tone goes on.
      for (int i = 0; i < 80; ++i) {
        tone_for(i, 5);
        tone_for(100 - i, 5);
      }
      break;
    case 15:
      tone_for(1440, 50);
      tone_for(770, 25);
      silence_for(75);
      tone_for(330, 25);
      break;
    case 16:
      for (int y = 1660; y < 2660; y += 4) {
        tone_for(40, 6);
        silence_for(2);
        tone_for(y + 8000, 3);
      }
      break;
    case 17:
      for (int y = 1660; y < 2660; ++y) {
        tone_for(y, 1);
        silence_for(3);
      }
      break;
    case 18:
      for (int y = 16660; y > 2660; y -= 222) {
        tone_for(y, 1);
        silence_for(2);
      }
      break;
    case 19:
      for (int d = 1; d < 20; d += 2) {
        tone_for(1440, d);
        tone_for(770, d);
        silence_for(d);
        tone_for(330, d);
      }
      break;
    default:
      return;  // no such effect: nothing sounds
  }
  pc::nosound();
}

}  // namespace

void snd_effect(int16_t n) {
  standard_clock_on();
  pc::nosound();
  play(n);
  standard_clock_off();
}

void snd_buffer_full() {
  snd_effect(2);
  snd_effect(6);
  snd_effect(0);
  snd_effect(1);
  snd_effect(0);
}

}  // namespace voqbrush
