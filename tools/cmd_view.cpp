// voqtool view: replays a VOQ file in a window in real time, as the terminal shows it, then
// waits for a key or for the window to be closed.
#include <cstdio>
#include <string>

#include "platform/machine/dos.h"
#include "platform/machine/machine.h"
#include "tools/subcommand.h"
#include "voq/replay.h"
#include "voq/session.h"

namespace voqtool {
namespace {

int run_view(const Args& args) {
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
    std::fprintf(stderr, "usage: voqtool view FILE.voq\n");
    return 2;
  }
  pc::MachineConfig config;
  config.time = pc::TimeMode::Real;
  config.backend = pc::Backend::Window;
  if (!voqbrush::voq_load_file(args[0].c_str())) {
    std::fprintf(stderr, "voqtool view: cannot read %s\n", args[0].c_str());
    return 1;
  }
  pc::machine_reset(config);
  voqbrush::voq_session_start(true);
  voqbrush::display_file();
  pc::getch();  // closing the window ends the process
  return 0;
}

const Registration reg({"view", "FILE.voq: replay in a window in real time, then wait for a key", run_view});

}  // namespace
}  // namespace voqtool
