// voqbrush: the paint editor in a window, in real time. `voqbrush [FILE]` loads FILE first.
#include <cstdio>
#include <cstring>

#include "editor/voqbrush.h"
#include "platform/machine/machine.h"

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help")))) {
    std::fprintf(argc > 2 ? stderr : stdout, "usage: voqbrush [FILE.voq]\n");
    return argc > 2 ? 2 : 0;
  }
  pc::MachineConfig config;
  config.time = pc::TimeMode::Real;
  config.backend = pc::Backend::Window;
  pc::machine_reset(config);
  voqbrush::voqbrush_main(argc == 2 ? argv[1] : nullptr);
}
