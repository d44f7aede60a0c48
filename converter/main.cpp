// The fmconv program: the converter on an emulated PC that runs in real time, with the
// terminal it is started from as its keyboard and the host's audio device as its speaker.
#include <csignal>

#include "converter/fmconv.h"
#include "platform/audio/audio.h"
#include "platform/machine/dos.h"
#include "platform/machine/machine.h"

int main(int argc, char** argv) {
  // A write past the file-size limit (ulimit -f) fails with EFBIG and is reported as a full
  // disk is, instead of the signal ending the program with its temporary file left.
  std::signal(SIGXFSZ, SIG_IGN);
  pc::MachineConfig config;
  config.time = pc::TimeMode::Real;
  config.backend = pc::Backend::Headless;
  pc::machine_reset(config);
  // The song sounds while it converts; without an audio device it converts silently.
  pc::audio_open_device();
  int status = fmconv::fmconv_main(argc, argv);
  pc::dos_exit(status);
}
