// The editor's register-stream music player: the loaded stream in music_buf, played record by
// record from the clock interrupt by TimeOut, and the state it shares with the main flow.
//
// Stream layout: a 2-byte little-endian clock divisor, then 3-byte records (register byte,
// 16-bit little-endian value); register 255 is a delay of `value` clock ticks, any other
// register gets the low byte of the value. A group is the writes up to and including the next
// delay record; its writes are made at one moment.
#pragma once
#include <atomic>
#include <cstdint>

namespace voqbrush {

// Size of music_buf, and the most a load may put there.
constexpr uint16_t kMusicBufSize = 65534;

// The music buffer (allocated at start-up when the FM board answers; null otherwise).
extern uint8_t* music_buf;
// Bytes loaded into music_buf.
extern uint16_t midi_len;
// 1 when the FM card answered at start-up.
extern int16_t snd_card;
// Music is possible (board, buffer and timer service present) / playback is enabled.
extern int16_t midi_mem;
extern int16_t midi_on;

// Shared with the clock interrupt, which may run on another thread than the main flow: the
// main flow only reads these while a stream plays.
// Offset in music_buf of the next record to play.
extern std::atomic<int32_t> num_ct;
// End mark: playing stops once num_ct reaches t_ct - 3.
extern std::atomic<int32_t> t_ct;
// 1 while a stream plays.
extern std::atomic<uint8_t> msRunning;
// The delay TimeOut returns, and the record being played.
extern uint16_t x_delay;
extern uint16_t SND_adr;
extern uint16_t SND_data;
// Clock divisor of the loaded stream (its first two bytes).
extern uint16_t qzx;

// The timer service's user routine: plays the next group and returns the ticks until the
// following one (1 while nothing plays).
unsigned TimeOut();

// Starts the loaded stream from offset `start` (2 + a multiple of 3) with end mark `end`:
// stops a stream that plays, sets up position, end mark and the stream's clock rate, and
// sets msRunning last; the first group plays on the next tick.
void start_music(int32_t start, int32_t end);
// Stops the player where it is, once a call of TimeOut under way has returned; a stream that
// was playing has its voices keyed off (the chip keeps its other registers).
void stop_music();

// Work at the standard clock rate (18.2 Hz) while a stream may play: with music possible,
// SetClkRate(0) now and SetClkRate(qzx) afterwards.
void standard_clock_on();
void standard_clock_off();

}  // namespace voqbrush
