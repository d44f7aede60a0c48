// voqtool convert: fmconv's conversion in virtual time, so that a song converts in
// milliseconds: no prompt (the mode comes from the command line), the same output name rule
// and messages. The recording stops right after the first (255, 1) record that follows the
// song's own end record, so its bytes do not depend on how long the main program took to see
// the end.
#include <cstdio>
#include <cstring>
#include <string>

#include "converter/fmconv.h"
#include "fm/timer.h"
#include "platform/machine/machine.h"
#include "tools/subcommand.h"

namespace voqtool {
namespace {

// The wait for the song's end: up to the tick on which the clock routine is next called, so
// that the progress display sees every change of the song's position, as a program polling
// the keyboard would, without thousands of polls a tick.
void wait_for_next_call() {
  uint64_t ticks = fm::SOUNDDELAY ? fm::SOUNDDELAY : 1;
  pc::machine_wait_cycles(ticks * pc::machine_timer_divisor());
}

int run_convert(const Args& args) {
  std::string files[2];
  int nfiles = 0;
  std::string out;
  int mode = 1;
  bool options_end = false;
  for (size_t i = 0; i < args.size(); i++) {
    const std::string& a = args[i];
    if (options_end || (!a.empty() && a[0] != '-')) {
      if (nfiles == 2) return usage_error("convert");
      files[nfiles++] = a;
    } else if (a == "--") {
      options_end = true;
    } else if (a == "-o" && i + 1 < args.size()) {
      out = args[++i];
    } else if (a == "--mode" && i + 1 < args.size() && (args[i + 1] == "0" || args[i + 1] == "1")) {
      mode = args[++i] == "0" ? 0 : 1;
    } else {
      return usage_error("convert");
    }
  }
  if (nfiles < 2) return usage_error("convert");
  pc::MachineConfig config;
  config.time = pc::TimeMode::Virtual;
  config.backend = pc::Backend::Headless;
  pc::machine_reset(config);
  fmconv::ConvertOptions options = {out.empty() ? nullptr : out.c_str(), mode, 0, 1, wait_for_next_call,
                                    "voqtool convert"};
  int status = fmconv::Convert(files[0].c_str(), files[1].c_str(), &options);
  std::printf("\n");
  return status;
}

std::string help() {
  return "The song plays through the FM driver as fmconv plays it, with the same messages, but in\n"
         "virtual time and without the prompt: a song converts in milliseconds. The recording ends\n"
         "right after the song's own end, so the file does not depend on how fast the machine is.\n"
         "\n"
         "  -o FILE.VOQ        the VOQ music file to write. Default: fmconv's name, the song's name\n"
         "                     up to and including the first '.' of its file name, then VOQ\n"
         "                     (songs/A.MUS gives songs/A.VOQ; a name without '.' gets .VOQ). It\n"
         "                     may not be the song or the bank; an old file is replaced only once\n"
         "                     the new one is whole.\n"
         "  --mode 0|1         the answer to fmconv's prompt: 0 load only, 1 load and play (the N\n"
         "                     command's first number). Default: 1.\n" +
         std::string(kReplaceHelp);
}

const Registration reg({"convert", "SONG.MUS BANK.SND [-o FILE.VOQ] [--mode 0|1]: convert a song in virtual time",
                        run_convert, help});

}  // namespace
}  // namespace voqtool
