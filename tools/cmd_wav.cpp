// voqtool wav: replays a VOQ file in virtual time on the headless machine with the editor's
// start-up state, capturing everything the FM card and the PC speaker play into a 16-bit WAV
// file, and goes on after the replay until the music has ended and the last sound stopped.
// A file that would play for ever (a loop whose end is never reached) is stopped at a limit
// of virtual time, and the WAV file holds what played until then.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "buffer/cmd_buffer.h"
#include "platform/audio/audio.h"
#include "platform/audio/speaker.h"
#include "platform/host/host.h"
#include "platform/machine/dos.h"
#include "platform/machine/machine.h"
#include "sound/player.h"
#include "tools/replay_setup.h"
#include "tools/sound_end.h"
#include "tools/subcommand.h"
#include "voq/replay.h"
#include "voq/session.h"

namespace voqtool {
namespace {

// The WAV file being written.
std::string output;

// The file waits for a key that nobody will press: an Enter comes a minute later, so that
// every wait ends. A signal ends the program as it ends every other one (128 + the signal,
// the WAV file not written, the old one as it was).
void answer_close(const pc::CloseRequest& request) {
  if (request.reason == pc::CloseReason::Signal) pc::host_default_close(request);
  pc::script_type(pc::machine_cycles() + pc::ms_cycles(60000), "\r");
}

// Finishes the WAV file with what has played: at the end, or where the limit stopped it.
int finish_wav() {
  pc::nosound();
  const uint64_t seconds_x100 = pc::machine_cycles() * 100 / pc::kPitHz;
  int error = 0;
  if (!pc::audio_close(&error)) {
    say_write_failed("wav", output, error);
    return 1;
  }
  std::printf("%s: %llu.%02llu s\n", output.c_str(), (unsigned long long)(seconds_x100 / 100),
              (unsigned long long)(seconds_x100 % 100));
  return 0;
}

int run_wav(const Args& args) {
  ReplayArgs replay;
  std::vector<std::pair<std::string, std::string>> given;
  if (!parse_replay_args(args, replay, {}, {"-o"}, given)) return usage_error("wav");
  output.clear();
  for (const auto& [name, value] : given)
    if (name == "-o") output = value;
  if (output.empty()) output = output_name(replay.file, ".wav");
  if (!check_replay_input("wav", replay.file)) return 1;
  if (output_is_input("wav", output, replay.file)) return 1;

  pc::MachineConfig config;
  config.time = pc::TimeMode::Virtual;
  config.backend = pc::Backend::Headless;
  pc::machine_reset(config);
  pc::host_set_close_hook(pc::CloseHook(answer_close));
  install_quiet_break_handlers();
  voqbrush::voq_session_start(true);
  voqbrush::voq_load_file(replay.file.c_str());
  type_keys_and_enters(replay.keys);
  int error = 0;
  if (!pc::audio_open_wav(output, &error)) {
    say_write_failed("wav", output, error);
    return 1;
  }
  stop_replay_at_limit("wav", replay.max_seconds, finish_wav);
  voqbrush::display_file();

  // Wait for the music, then for the speaker and the chip to fall silent.
  uint64_t music_end = 0;
  while (!sound_step_and_check_end(&music_end)) {
  }
  return finish_wav();
}

std::string help() {
  return "  -o FILE.wav        the WAV file to write: 16-bit mono PCM at the FM chip's rate of\n"
         "                     49716 Hz, the speaker and the FM card mixed. Default: the input's\n"
         "                     name with .wav for its extension, beside it. An old file is replaced\n"
         "                     only once the new one is whole.\n"
         "\n"
         "After the replay the capture goes on until the music has ended and the last sound has\n"
         "died away (a tone left on sounds one more second, the chip at most ten).\n"
         "\n" +
         std::string(kReplayHelp) + kReplaceHelp;
}

const Registration reg({"wav",
                        "FILE.voq [-o FILE.wav] [--keys STRING] [--max-seconds S]: replay with its music and "
                        "speaker sound into a WAV file",
                        run_wav, help});

}  // namespace
}  // namespace voqtool
