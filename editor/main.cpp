// voqbrush: the paint editor in a window, in real time. `voqbrush [FILE]` loads FILE first.
#include <csignal>
#include <cstdio>
#include <cstring>

#include "editor/voqbrush.h"
#include "platform/machine/machine.h"

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help")))) {
    std::fprintf(argc > 2 ? stderr : stdout, "usage: voqbrush [FILE.voq]\n");
    return argc > 2 ? 2 : 0;
  }
  // A write past the file-size limit (ulimit -f) fails with EFBIG and Save says so, as it does
  // for a full disk, instead of the signal ending the editor with its commands unsaved.
  std::signal(SIGXFSZ, SIG_IGN);
  pc::MachineConfig config;
  config.time = pc::TimeMode::Real;
  config.backend = pc::Backend::Window;
  pc::machine_reset(config);
  voqbrush::voqbrush_main(argc == 2 ? argv[1] : nullptr);
}
