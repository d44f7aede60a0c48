// The MUS song player: the clock routine TimeOut reads the events due at each moment,
// performs them on the FM driver and records the delay until the next moment.
#include "converter/mus_player.h"

#include <cstdio>

#include "converter/fmconv.h"
#include "fm/adlib.h"
#include "fm/timer.h"
#include "platform/machine/dos.h"
#include "platform/host/terminal.h"

namespace fmconv {

static uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
static uint32_t get32(const uint8_t* p) { return get16(p) | (static_cast<uint32_t>(get16(p + 2)) << 16); }

void DecodeMusHeader(const uint8_t* b, MusHeader* h) {
  h->majorVersion = b[0];
  h->minorVersion = b[1];
  for (int i = 0; i < 34; i++) h->tuneText[i] = b[2 + i];
  h->tickBeat = b[36];
  h->beatMeasure = b[37];
  h->totalTick = get32(b + 38);
  h->dataSize = get32(b + 42);
  for (int i = 0; i < 12; i++) h->commandText[i] = b[46 + i];
  h->soundMode = b[58];
  h->pitchBRange = b[59];
  h->basicTempo = get16(b + 60);
  for (int i = 0; i < 8; i++) h->filler2[i] = b[62 + i];
}

// Special bytes of the event stream.
static const uint8_t kOverflow = 0xF8;  // 240 ticks (plus the next byte unless it is 0xF8)
static const uint8_t kEndOfSong = 0xFC;
static const uint8_t kSysEx = 0xF0;
static const uint8_t kSysExEnd = 0xF7;

// Next byte of the event data, and the end of the data (nothing at or past it is read).
static const uint8_t* musPtr = nullptr;
static const uint8_t* musEnd = nullptr;
// The song's header.
static const MusHeader* headPtr = nullptr;
// The open timbre bank.
static BankPtr bank = nullptr;
// The song's data ran out before its end byte (warned once).
static uint8_t dataRanOut = 0;
// 1 once the song's own end record is written (for cutAfterEnd), 2 once the cut is made.
static uint8_t endCutState = 0;

// 1 while the song plays.
std::atomic<uint8_t> musRunning{0};
// Song ticks elapsed, for the progress display.
std::atomic<int32_t> tickCount{0};
// Running status: the last status byte of an event.
uint8_t status = 0;
// Last note-on volume per voice, so that a repeated volume is not sent again.
uint8_t volume[11] = {};
// Ticks until the next moment.
uint16_t x_delay = 0;
// -1 until the first SetTempo, then 0.
int16_t x_flag = -1;
// The timer divisor of the song's basic tempo: the stream's clock divisor.
uint16_t x_count = 0;
// A timbre was missing: the conversion ends with status 1.
std::atomic<uint8_t> timbreMissing{0};
// Stop recording after the first (255, 1) that follows the song's end record.
uint8_t cutAfterEnd = 0;
// How WaitEndMelo lets time pass instead of polling the keyboard, or nullptr.
void (*meloIdle)() = nullptr;

static bool at_end() { return musPtr >= musEnd; }
// Reads one byte; past the end of the data it reads 0 without moving.
static uint8_t next_byte() { return at_end() ? 0 : *musPtr++; }

void SetTempo(uint16_t tempo, uint8_t tickBeat) {
  uint16_t freq = static_cast<uint16_t>(static_cast<uint32_t>(tempo) * tickBeat / 60);
  uint16_t count = 0;
  if (freq != 0) {
    // 19 ticks a second is the slowest rate a 16-bit divisor gives.
    if (freq < 19) freq = 19;
    count = static_cast<uint16_t>(1193180UL / freq);
  }
  if (x_flag == -1) {
    x_count = count;
    x_flag = 0;
  }
  fm::SetClkRate(count);
}

void StopMelo() {
  musRunning = 0;
  // Voices 9 and 10 are released in melodic mode too: they go through the driver's 11-entry
  // voice tables and write 0xA9, 0xB9, 0xAA, 0xBA, which the chip ignores. The recording keeps
  // those writes, as the converter's files always had them.
  for (int v = 0; v <= 10; v++) fm::NoteOff(v);
  SetTempo(0, 1);
}

// Voices the current mode has: 0..8 melodic, 0..10 percussion. Events for other voices are
// read and ignored (no chip write, no driver, volume or bank change).
static bool voice_in_mode(int v) { return v <= (fm::percussion ? 10 : 8); }

// Skips past a bad status: data bytes are skipped; a following 0xF8 is left in place, any
// other status is stepped back from, so that the byte before it is read as the timing byte.
static void SkipToTiming() {
  while (!at_end() && *musPtr < 0x80) musPtr++;
  if (at_end()) return;
  if (*musPtr != kOverflow) musPtr--;
}

// A system-exclusive message: 0xF0 0x7F 0x00 integer fraction (then one byte, 0xF7, not
// checked) changes the tempo; anything else is skipped up to and including 0xF7.
static void SysEx() {
  musPtr++;  // 0xF0
  if (musEnd - musPtr >= 2 && musPtr[0] == 0x7F && musPtr[1] == 0x00) {
    musPtr += 2;
    uint16_t integer = next_byte();
    uint16_t fraction = next_byte();
    (void)next_byte();
    uint16_t tempo = static_cast<uint16_t>(headPtr->basicTempo * integer + (headPtr->basicTempo * fraction) / 128);
    SetTempo(tempo, headPtr->tickBeat);
    return;
  }
  while (!at_end() && *musPtr++ != kSysExEnd) {
  }
}

// One MIDI-like event at musPtr (a status byte and its data, or data under running status).
static void Event() {
  if (*musPtr >= 0x80) status = *musPtr++;
  int voice = status & 0x0F;
  bool play = voice_in_mode(voice);
  switch (status & 0xF0) {
    case 0x80:
      next_byte();
      next_byte();
      if (play) fm::NoteOff(voice);
      break;
    case 0x90: {
      uint8_t pitch = next_byte();
      uint8_t vol = next_byte();
      if (!play) break;
      if (vol == 0) {
        fm::NoteOff(voice);
      } else {
        if (vol != volume[voice]) {
          fm::SetVoiceVolume(voice, vol);
          volume[voice] = vol;
        }
        fm::NoteOn(voice, pitch);
      }
      break;
    }
    case 0xA0: {
      uint8_t vol = next_byte();
      if (play) fm::SetVoiceVolume(voice, vol);  // the note-on volume cache stays
      break;
    }
    case 0xB0:
      next_byte();
      next_byte();
      break;
    case 0xC0: {
      int16_t number = next_byte();
      if (!play) break;
      int16_t definition[fm::kTimbreEntries];
      if (!GetTimbre("", &number, definition, bank)) {
        std::printf("\n\rTimbre not found: %d", number);
        std::fflush(stdout);
        // The converter ends with status 1 once the clock routine has been given back.
        timbreMissing = 1;
        musRunning = 0;
        return;
      }
      fm::SetVoiceTimbre(voice, definition);
      break;
    }
    case 0xD0:
      next_byte();
      break;
    case 0xE0: {
      uint16_t low = next_byte();
      uint16_t high = next_byte();
      if (play) fm::SetVoicePitch(voice, static_cast<uint16_t>(low + 128 * high));
      break;
    }
    default:
      std::printf("\n\rBad MIDI status byte: %d", status);
      std::fflush(stdout);
      SkipToTiming();
      break;
  }
}

void StartMelo(const MusHeader* header, const uint8_t* data, uint32_t len, BankPtr timBank) {
  musPtr = data;
  musEnd = data + len;
  headPtr = header;
  bank = timBank;
  tickCount = 0;
  dataRanOut = 0;
  endCutState = 0;
  timbreMissing = 0;
  for (int v = 0; v < 11; v++) volume[v] = 0;
  fm::SetMode(header->soundMode);
  fm::SetPitchRange(header->pitchBRange);
  SetTempo(header->basicTempo, header->tickBeat);
  fm::StartTimeOut(0);  // held off while the song is set up
  x_delay = next_byte();
  musRunning = 1;
  fm::StartTimeOut(x_delay ? x_delay : 1);
}

// The end of the song: every voice released, then its end record.
static unsigned end_of_song() {
  StopMelo();
  capture(255, 0);
  if (cutAfterEnd) endCutState = 1;
  return 0;  // called again at once, which records the first (255, 1)
}

unsigned TimeOut() {
  if (!musRunning) {
    if (endCutState == 2) return 1;
    capture(255, 1);
    if (endCutState == 1) endCutState = 2;
    return 1;
  }
  tickCount += x_delay;
  do {
    if (at_end()) {
      // Data that runs out before its end byte ends the song there, as the end byte would.
      if (!dataRanOut) {
        dataRanOut = 1;
        std::printf("\n\rWarning: song data ends without an end mark.");
        std::fflush(stdout);
      }
      return end_of_song();
    }
    uint8_t c = *musPtr;
    if (c == kOverflow) {
      musPtr++;
      x_delay = kOverflow;
      break;
    }
    if (c == kEndOfSong) return end_of_song();
    if (c == kSysEx) {
      SysEx();
    } else {
      Event();
      if (timbreMissing) return 1;
    }
    x_delay = next_byte();
  } while (x_delay == 0);
  if (x_delay == kOverflow) {
    x_delay = 240;
    if (!at_end() && *musPtr != kOverflow) x_delay = static_cast<uint16_t>(x_delay + *musPtr++);
  }
  capture(255, x_delay);
  return x_delay;
}

// Esc: the main program stops the song, once no call of the clock routine is under way and
// with the routine kept out while it releases the voices, so that no event of the song is
// split by the release.
static void stop_from_main() { fm::WhenClkIdle(StopMelo); }

// A key is waiting at the machine's keyboard or, when asked, at the terminal.
static int key_waiting(int readTerminal) {
  if (readTerminal && pc::terminal_kbhit()) return 1;
  return pc::kbhit();
}
static int read_key(int readTerminal) {
  if (readTerminal && pc::terminal_kbhit()) return pc::terminal_getch();
  return pc::getch();
}

// With no measures to show (tickBeat or beatMeasure 0), the progress is the time the song has
// played, one mark a second, "\tTime: m:ss " each ten seconds.
static void show_elapsed(long seconds, long* shown) {
  if (seconds == *shown) return;
  *shown = seconds;
  if (seconds % 10 == 0) {
    if (seconds % 60 == 0 && seconds) std::printf("\n\r");
    std::printf("\tTime: %ld:%02ld ", seconds / 60, seconds % 60);
  } else {
    std::printf("* ");
  }
  std::fflush(stdout);
}

void WaitEndMelo(int readTerminal) {
  std::printf("\nPress ESC key to stop\n\r");
  std::fflush(stdout);
  int32_t measure = 0, beat = 0;
  int ct = 0;
  int32_t perMeasure = static_cast<int32_t>(headPtr->beatMeasure) * headPtr->tickBeat;
  int32_t perBeat = headPtr->tickBeat;
  // The time the song started, for a song whose header gives no measures, and the last second
  // shown.
  long started = pc::clock_ticks();
  long secondShown = -1;
  while (musRunning == 1) {
    if (meloIdle) meloIdle();
    else if (key_waiting(readTerminal) && read_key(readTerminal) == 27) stop_from_main();
    if (perMeasure == 0) {
      // The clock library counts 18.2 ticks a second.
      show_elapsed((pc::clock_ticks() - started) * 10 / 182, &secondShown);
      continue;
    }
    int32_t ticks = tickCount;
    int32_t m = ticks / perMeasure;
    bool shown = false;
    if (measure == 0 && ct == 0) {
      ct = 99;
      std::printf("\tMeasure: %03d ", 0);
      shown = true;
    }
    int32_t b = ticks / perBeat;
    if (m != measure) {
      ct += 1;
      if (ct == 3 || ct == 102) {
        ct = 0;
        std::printf("\n\r");
      }
      std::printf("\tMeasure: %03d ", static_cast<int>(m));
      measure = m;
      shown = true;
    }
    if (b != beat) {
      std::printf("* ");
      beat = b;
      shown = true;
    }
    if (shown) std::fflush(stdout);
  }
}

}  // namespace fmconv
