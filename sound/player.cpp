// The register-stream player and the music state it shares with the main flow.
#include "sound/player.h"

#include "fm/outchip.h"
#include "fm/timer.h"

namespace voqbrush {

// The loaded stream (null without an FM board), and how many of its bytes were loaded.
uint8_t* music_buf = nullptr;
uint16_t midi_len = 0;
// The FM card answered at start-up.
int16_t snd_card = 0;
// Music buffer and timer service present.
int16_t midi_mem = 0;
// Playback enabled.
int16_t midi_on = 0;
// Offset of the next record to play.
std::atomic<int32_t> num_ct{0};
// End mark: playing stops once num_ct reaches t_ct - 3.
std::atomic<int32_t> t_ct{0};
// 1 while a stream plays.
std::atomic<uint8_t> msRunning{0};
// The delay TimeOut returns.
uint16_t x_delay = 0;
// Register and value of the record being played.
uint16_t SND_adr = 0;
uint16_t SND_data = 0;
// Clock divisor of the loaded stream, restored after work at the standard clock rate.
uint16_t qzx = 0;

// What the stream last wrote to the key-on registers: 0xB0-0xB8 (key-on bit 0x20, block and
// F-number high bits) and 0xBD (the percussion keys, bits 0-4), so a stop can release the
// voices without changing their pitch.
static uint8_t key_regs[9];
static uint8_t rhythm_reg = 0;
// Some voice may be keyed on (a key-on register was written since the last release).
static bool keys_written = false;

// Notes the stream's writes to the key-on registers.
static void note_key_write(uint16_t reg, uint16_t value) {
  if (reg >= 0xB0 && reg <= 0xB8) key_regs[reg - 0xB0] = static_cast<uint8_t>(value);
  else if (reg == 0xBD) rhythm_reg = static_cast<uint8_t>(value);
  else return;
  keys_written = true;
}

// Keys off every channel and every percussion voice, as a song's own end does; what was
// keyed on goes into its release instead of sounding until something else writes it.
static void release_voices() {
  if (!keys_written) return;
  for (int ch = 0; ch < 9; ++ch) {
    key_regs[ch] &= static_cast<uint8_t>(~0x20);
    fm::SndOutput(static_cast<uint16_t>(0xB0 + ch), key_regs[ch]);
  }
  rhythm_reg &= static_cast<uint8_t>(~0x1F);
  fm::SndOutput(0xBD, rhythm_reg);
  keys_written = false;
}

unsigned TimeOut() {
  if (msRunning == 1) {
    do {
      const int32_t at = num_ct;
      // A record is played only when all three of its bytes were loaded, so a record cut
      // short at the end of the data (as the converter writes its last one) never plays.
      // Such a record, or a position before the buffer (a window that ends before its
      // start), also ends the stream: without that the player would stay "running" with
      // nothing to play and every wait for the music would wait forever.
      if (!music_buf || at < 0 || at + 3 > int32_t(midi_len)) {
        msRunning = 0;
        break;
      }
      SND_adr = music_buf[at];
      SND_data = uint16_t(music_buf[at + 1] | (music_buf[at + 2] << 8));
      if (SND_adr == 255) {
        x_delay = SND_data;
      } else {
        fm::SndOutput(SND_adr, SND_data);  // only the low byte reaches the chip
        note_key_write(SND_adr, SND_data);
      }
      num_ct = at + 3;
      if (num_ct >= t_ct - 3) msRunning = 0;
      // The group in progress is completed even after the end test has fired.
    } while (SND_adr != 255);
  }
  if (msRunning == 0) x_delay = 1;
  return x_delay;
}

// The stop waits for a call of the clock routine under way to return: no group is still being
// played from a buffer or position that is being replaced. A song stopped while it plays has
// its voices released (the original left a held note sounding until something else wrote its
// registers; every tool start replays the buffer, so a song is stopped and restarted often).
void stop_music() {
  fm::WhenClkIdle([] {
    if (msRunning) release_voices();
    msRunning = 0;
  });
}

void start_music(int32_t start, int32_t end) {
  // A stream that plays is stopped before its state changes, so the clock routine never
  // plays from a half-made set-up; it is then set up anew.
  stop_music();
  t_ct = end;
  qzx = uint16_t(music_buf[0] | (music_buf[1] << 8));
  fm::SetClkRate(qzx);
  num_ct = start;
  x_delay = 1;
  msRunning = 1;
  fm::StartTimeOut(1);
}

void standard_clock_on() {
  if (midi_mem) fm::SetClkRate(0);
}

void standard_clock_off() {
  if (midi_mem) fm::SetClkRate(qzx);
}

}  // namespace voqbrush
