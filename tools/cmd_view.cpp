// voqtool view: replays a VOQ file in a window in real time, as the terminal shows it (at once,
// or at a modem line's speed), then waits for a key or for the window to be closed.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/host.h"
#include "platform/machine/dos.h"
#include "platform/machine/machine.h"
#include "tools/program_launch.h"
#include "tools/replay_setup.h"
#include "tools/subcommand.h"
#include "voq/line_speed.h"
#include "voq/replay.h"
#include "voq/session.h"

namespace voqtool {
namespace {

int run_view(const Args& args) {
  // The window is the window program's: voqtool itself loads no window system.
  if (!pc::host_has_window_system()) return hand_to_program(kWindowProgram, "window", "view", args);
  std::string file;
  uint32_t baud = 0;
  bool ok = true;
  bool options_end = false;  // after "--" the word is the file's name
  for (size_t i = 0; i < args.size() && ok; ++i) {
    if (options_end || (!args[i].empty() && args[i][0] != '-')) {
      ok = file.empty();
      file = args[i];
    } else if (args[i] == "--") {
      options_end = true;
    } else if (args[i] == "--baud" && i + 1 < args.size()) {
      ok = parse_baud(args[++i], &baud);
    } else {
      ok = false;
    }
  }
  if (!ok || file.empty()) return usage_error("view");
  pc::MachineConfig config;
  config.time = pc::TimeMode::Real;
  config.backend = pc::Backend::Window;
  if (!check_replay_input("view", file)) return 1;
  errno = 0;
  if (!voqbrush::voq_load_file(file.c_str())) {
    std::fprintf(stderr, "voqtool view: cannot read %s: %s\n", file.c_str(), std::strerror(errno ? errno : EIO));
    return 1;
  }
  pc::machine_reset(config);
  // As in the editor, Ctrl-C and Ctrl-Break in the window do not end the program: a Ctrl-C
  // ends the replay, and the picture stays until a key or the window's close.
  install_quiet_break_handlers();
  voqbrush::voq_session_start(true);
  voqbrush::line_speed_set(baud);
  voqbrush::display_file();
  pc::getch();  // closing the window ends the process
  return 0;
}

const Registration reg({"view",
                        "FILE.voq [--baud N]: replay in a window in real time, reading the file at N bits "
                        "per second (0 or none: at once), then wait for a key",
                        run_view});

}  // namespace
}  // namespace voqtool
