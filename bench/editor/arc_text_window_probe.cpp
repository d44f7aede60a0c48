// The arc tools or the text tool in a real window over the full 32 KB benchmark picture, for
// measuring what the tool costs while it waits: arc_text_idle_cpu.sh drives it under a virtual
// X server with xdotool and reads the process's CPU time.
// usage: arc_text_window_probe TOOL [silent]   (TOOL: arc, ellipticalarc, text; silent: with
// the audio device closed)
#include <cstdio>
#include <cstring>

#include "buffer/cmd_buffer.h"
#include "editor/arc_tools.h"
#include "editor/text_tool.h"
#include "platform/audio/audio.h"
#include "platform/machine/dos.h"
#include "platform/machine/machine.h"
#include "voq/replay.h"
#include "voq/session.h"

int main(int argc, char** argv) {
  using namespace voqbrush;
  const char* tool = argc > 1 ? argv[1] : "arc";
  pc::MachineConfig config;
  config.time = pc::TimeMode::Real;
  config.backend = pc::Backend::Window;
  pc::machine_reset(config);
  voq_session_start(true);
  if (argc > 2 && !std::strcmp(argv[2], "silent")) pc::audio_close();
  reset_cmd_buffer();
  if (!voq_load_file(VOQ_PICTURE_FILE)) {
    std::fprintf(stderr, "arc_text_window_probe: cannot read %s\n", VOQ_PICTURE_FILE);
    pc::dos_exit(1);
  }
  display_file();
  reset_cmd_buffer();
  if (!std::strcmp(tool, "arc")) make_arc(1);
  else if (!std::strcmp(tool, "ellipticalarc")) make_arc(2);
  else if (!std::strcmp(tool, "text")) edit_text();
  else {
    std::fprintf(stderr, "arc_text_window_probe: no tool %s\n", tool);
    pc::dos_exit(2);
  }
  // What the tool recorded, for the script to see that the clicks and keys arrived.
  std::fwrite(filebuffer, 1, end_of_buffer, stdout);
  std::fflush(stdout);
  pc::dos_exit(0);
}
