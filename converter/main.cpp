// The fmconv program: the converter on an emulated PC that runs in real time, with the
// terminal it is started from as its keyboard.
#include "converter/fmconv.h"
#include "platform/dos.h"
#include "platform/machine.h"

int main(int argc, char** argv) {
  pc::MachineConfig config;
  config.time = pc::TimeMode::Real;
  config.backend = pc::Backend::Headless;
  pc::machine_reset(config);
  int status = fmconv::fmconv_main(argc, argv);
  pc::dos_exit(status);
}
