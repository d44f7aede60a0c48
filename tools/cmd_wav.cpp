// voqtool wav: replays a VOQ file in virtual time on the headless machine with the editor's
// start-up state, capturing everything the FM card and the PC speaker play into a 16-bit WAV
// file, and goes on after the replay until the music has ended and the last sound stopped.
// A file that would play for ever (a loop whose end is never reached) is stopped at a limit
// of virtual time, as a viewer would stop it: with Ctrl-C.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "buffer/cmd_buffer.h"
#include "buffer/file_io.h"
#include "platform/audio/audio.h"
#include "platform/machine/dos.h"
#include "platform/host/host.h"
#include "platform/machine/machine.h"
#include "platform/audio/speaker.h"
#include "sound/player.h"
#include "tools/subcommand.h"
#include "voq/replay.h"
#include "voq/session.h"

namespace voqtool {
namespace {

// Time after the music has ended that the chip's sound is given to die away (a note held by a
// stream that was cut short would otherwise sound for ever).
constexpr uint64_t kChipTailCycles = pc::kPitHz * 10;
// A speaker tone left on by the file sounds this long after its last change.
constexpr uint64_t kToneLeftOnCycles = pc::kPitHz;
// The chip counts as silent once its last 100 ms stay below this level.
constexpr int kSilence = 16;
constexpr size_t kSilenceSamples = pc::kAudioRate / 10;

// The file waits for a key that nobody will press: an Enter comes a minute later, so that
// every wait ends.
void type_enter_later() {
  pc::script_type(pc::machine_cycles() + pc::ms_cycles(60000), "\r");
}

// From the limit on, a Ctrl-C is typed every second: it ends the replay and any loop in it, as
// a person watching would (one may be taken as typed input, so more follow).
void stop_at_the_limit() { pc::script_type(pc::machine_cycles(), "\x03"); }

int run_wav(const Args& args) {
  const char* usage = "usage: voqtool wav FILE.voq [-o FILE.wav] [--max-seconds N]\n";
  std::string input, output;
  long max_seconds = 600;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o" && i + 1 < args.size()) {
      output = args[++i];
    } else if (args[i] == "--max-seconds" && i + 1 < args.size() &&
               std::strtol(args[i + 1].c_str(), nullptr, 10) > 0) {
      max_seconds = std::strtol(args[++i].c_str(), nullptr, 10);
    } else if (input.empty() && !args[i].empty() && args[i][0] != '-') {
      input = args[i];
    } else {
      std::fprintf(stderr, "%s", usage);
      return 2;
    }
  }
  if (input.empty()) {
    std::fprintf(stderr, "%s", usage);
    return 2;
  }
  if (output.empty()) output = output_name(input, ".wav");
  FILE* f = std::fopen(input.c_str(), "rb");
  if (!f) {
    std::fprintf(stderr, "voqtool wav: cannot read %s\n", input.c_str());
    return 1;
  }
  const long size = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
  std::fclose(f);
  // The replay is the editor's: it loads what its command buffer holds. A converted song can
  // be longer (the terminal plays it as it arrives); the music then stops where the load did,
  // which is said here since the editor's own message goes to its screen.
  if (size > long(voqbrush::kFileMaxBytes))
    std::fprintf(stderr,
                 "voqtool wav: %s is %ld bytes; the editor loads only the first %lu, so the rest is "
                 "not played\n",
                 input.c_str(), size, (unsigned long)voqbrush::kFileBufferSize);

  pc::MachineConfig config;
  config.time = pc::TimeMode::Virtual;
  config.backend = pc::Backend::Headless;
  pc::machine_reset(config);
  pc::host_set_close_hook(type_enter_later);
  voqbrush::voq_session_start(true);
  voqbrush::load_named_file(input.c_str());
  if (!pc::audio_open_wav(output)) {
    std::fprintf(stderr, "voqtool wav: cannot create %s\n", output.c_str());
    return 1;
  }
  const uint64_t limit = uint64_t(max_seconds) * pc::kPitHz;
  pc::audio_set_capture_limit(limit, stop_at_the_limit);
  voqbrush::display_file();

  // Wait for the music, then for the speaker and the chip to fall silent.
  const uint64_t step = pc::kPitHz / 100;  // 10 ms
  uint64_t music_end = 0;
  for (;;) {
    pc::machine_wait_cycles(step);
    const uint64_t now = pc::machine_cycles();
    pc::audio_advance(now, true);
    if (voqbrush::msRunning && now < limit) continue;
    if (!music_end) music_end = now;
    const bool speaker_done = !pc::speaker_sounding() ||
                              now >= pc::speaker_last_change() + kToneLeftOnCycles;
    const bool quiet = pc::audio_recent_peak(kSilenceSamples) <= kSilence &&
                       now >= music_end + step * 10;
    if (speaker_done && (quiet || now >= music_end + kChipTailCycles)) break;
    if (now >= limit) break;
  }
  if (pc::machine_cycles() >= limit)
    std::fprintf(stderr, "voqtool wav: stopped at the limit of %ld s\n", max_seconds);
  pc::nosound();
  const uint64_t seconds_x100 = pc::machine_cycles() * 100 / pc::kPitHz;
  if (!pc::audio_close()) {
    std::fprintf(stderr, "voqtool wav: writing %s failed\n", output.c_str());
    return 1;
  }
  std::printf("%s: %llu.%02llu s\n", output.c_str(), (unsigned long long)(seconds_x100 / 100),
              (unsigned long long)(seconds_x100 % 100));
  return 0;
}

const Registration reg({"wav",
                        "FILE.voq [-o FILE.wav] [--max-seconds N]: replay with its music and "
                        "speaker sound into a WAV file (at most N s of virtual time, 600)",
                        run_wav});

}  // namespace
}  // namespace voqtool
