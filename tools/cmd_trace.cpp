// voqtool trace: replays a VOQ file headless in virtual time and prints what the replay read
// and wrote, one line per event (the account is described in voq/trace_log.h).
#include <cstdio>
#include <string>

#include "tools/replay_setup.h"
#include "tools/subcommand.h"
#include "voq/replay.h"
#include "voq/trace_log.h"

namespace voqtool {
namespace {

// Prints the account as it stands: at the end of the replay, or where the limit stopped it.
int print_account() {
  std::string account = voqbrush::trace_log_end();
  std::fwrite(account.data(), 1, account.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int run_trace(const Args& args) {
  ReplayArgs replay;
  std::vector<std::pair<std::string, std::string>> given;
  if (!parse_replay_args(args, replay, {}, {}, given)) return usage_error("trace");
  if (!start_headless_replay("trace", replay, pc::Adapter::VGA, print_account)) return 1;
  voqbrush::trace_log_begin();
  voqbrush::display_file();
  return print_account();
}

std::string help() {
  return "The account goes to standard output, one line per event:\n"
         "  out HEX            bytes written to the console since the line before (two hex\n"
         "                     digits each)\n"
         "  cmd K ARGS         a command carried out: its letter, then what it read in order\n"
         "                     (numbers as read, texts in quotes, raw bytes as raw:HEX)\n"
         "\n" +
         std::string(kReplayHelp);
}

const Registration reg({"trace", "FILE.voq [--keys STRING] [--max-seconds S]: print what a replay reads and writes",
                        run_trace, help});

}  // namespace
}  // namespace voqtool
