// fmconv's main module: the capture buffer that records every chip write and delay, the
// card and timer set-up, and the conversion from a song and a bank to a VOQ music file.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace fmconv {

// Size of the capture buffer, and how much of it is ever filled (21,844 records).
constexpr uint32_t kVoqBufferSize = 196700;
constexpr uint32_t kCaptureLimit = 0xFFFB;

// The most a file can hold for the editor to load it whole.
constexpr uint32_t kEditorLoadBytes = 32929;

// The capture buffer and its counters: bytes stored (3 per record) and bytes of every record
// offered, stored or not.
extern uint8_t* VOQ_buffer;
extern volatile uint32_t t_ct;
extern volatile uint32_t warn_ct;
// Position while the buffer is written out.
extern uint32_t num_ct;
// The output file.
extern FILE* VOQ_file;

// Records one chip write or delay (the driver's capture hook while a conversion runs, and the
// song player's delay records).
void capture(uint16_t adr, uint16_t d);

// Card test and warm reset (recorded), then the timer service; 0 when there is no card.
int Init();
// Gives the clock interrupt back.
void Terminate();

// The output name of a song: its name up to and including the first '.' of its file name,
// then "VOQ"; a name without a '.' gets ".VOQ".
std::string VoqFileName(const char* songName);

// How one conversion runs.
struct ConvertOptions {
  const char* outName;  // output file, or nullptr for the song's own output name
  int mode;             // -1: ask at the prompt; 0 load only; 1 load and play
  int readTerminal;     // keys (Esc, the prompt's answer) come from the terminal
  int cutAfterEnd;      // stop recording right after the first (255, 1) after the song's end
  void (*idle)();       // nullptr, or how the wait for the song's end lets time pass
  const char* reasons = nullptr;  // when set, a failure the system caused is followed on the
                                  // error output by "\nREASONS: NAME: what the system said\n"
};

// Converts a song with a bank; messages as fmconv gives them. Returns the exit status.
int Convert(const char* songName, const char* bankName, const ConvertOptions* options);

// The fmconv program on the emulated machine as it is set up: arguments, conversion, prompt.
int fmconv_main(int argc, char** argv);

}  // namespace fmconv
