// The MUS song player: performs an AdLib .MUS song's events on the FM driver from the clock
// routine, one timer tick per song tick, and records a delay record after the events of each
// moment. The song: a 70-byte header, then event data of timing bytes and MIDI-like events.
#pragma once
#include <atomic>
#include <cstdint>

#include "converter/bank.h"

namespace fmconv {

// Bytes of the song header.
constexpr int kMusHeaderSize = 70;

// The song header, decoded from its little-endian bytes (the fields the player does not read
// are kept as they stand).
struct MusHeader {
  uint8_t majorVersion;
  uint8_t minorVersion;
  uint8_t tuneText[34];    // tuneId and tuneName
  uint8_t tickBeat;        // ticks per beat
  uint8_t beatMeasure;     // beats per measure
  uint32_t totalTick;
  uint32_t dataSize;       // event data bytes; only the low 16 bits are used
  uint8_t commandText[12]; // nrCommand and filler
  uint8_t soundMode;       // 0 melodic, otherwise percussion
  uint8_t pitchBRange;     // pitch-bend range in semitones
  uint16_t basicTempo;     // beats per minute
  uint8_t filler2[8];
};

void DecodeMusHeader(const uint8_t* bytes, MusHeader* header);

// Player state, shared between the clock routine and the main program's polling (the clock
// routine may run on a thread of its own, so the polled values are atomic).
extern std::atomic<uint8_t> musRunning;  // 1 while the song plays
extern std::atomic<int32_t> tickCount;   // song ticks elapsed
extern uint8_t status;                // running status
extern uint8_t volume[11];            // last note-on volume per voice
extern uint16_t x_delay;              // ticks until the next moment
extern int16_t x_flag;                // -1 until the first SetTempo, then 0
extern uint16_t x_count;              // timer divisor set by the first SetTempo

// A program change named a timbre the bank does not have: the song has been stopped and the
// converter must end with status 1.
extern std::atomic<uint8_t> timbreMissing;
// Set before StartMelo: the clock routine records nothing more after the first (255, 1) that
// follows the song's own end record, as if the timer had been removed right there.
extern uint8_t cutAfterEnd;

// Starts the song: mode, pitch range and tempo from the header, then the clock routine after
// the first timing byte. len is the number of event bytes in data; nothing past them is read.
void StartMelo(const MusHeader* header, const uint8_t* data, uint32_t len, BankPtr timBank);
// One timer tick per song tick at tempo beats a minute.
void SetTempo(uint16_t tempo, uint8_t tickBeat);
// The clock routine the converter installs: performs the song's events of this moment and
// records them with their delay; returns the ticks until the next moment.
unsigned TimeOut();
// Stops the song: every voice released, standard clock rate.
void StopMelo();
// The main program's wait while the song plays: progress in measures and beats; Esc stops.
// With readTerminal set, keys also come from the terminal the program runs in.
void WaitEndMelo(int readTerminal);
// When set (a conversion in virtual time, which has no keyboard), WaitEndMelo lets time pass
// through it between its looks at the song instead of polling the keyboard.
extern void (*meloIdle)();

}  // namespace fmconv
