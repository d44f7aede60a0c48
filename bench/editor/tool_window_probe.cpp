// One drawing tool in a real window over the full 32 KB benchmark picture, for measuring what
// the tool costs while it waits: tool_idle_cpu.sh and arc_text_idle_cpu.sh drive it under a
// virtual X server with xdotool and read the process's CPU time.
// usage: tool_window_probe TOOL [silent]   (TOOL: points, lines, rectangle, bar, bar3d,
// circles, ovals, arc, ellipticalarc, text; silent: with the audio device closed, to tell the
// tool's share from the audio output's)
#include <cstdio>
#include <cstring>

#include "bench/editor/bench_picture.h"
#include "buffer/cmd_buffer.h"
#include "editor/arc_tools.h"
#include "editor/shape_tools.h"
#include "editor/text_tool.h"
#include "platform/audio/audio.h"
#include "platform/machine/dos.h"
#include "platform/machine/machine.h"

int main(int argc, char** argv) {
  using namespace voqbrush;
  const char* tool = argc > 1 ? argv[1] : "rectangle";
  pc::MachineConfig config;
  config.time = pc::TimeMode::Real;
  config.backend = pc::Backend::Window;
  if (!picture_on_screen(config)) {
    std::fprintf(stderr, "tool_window_probe: cannot read %s\n", VOQ_PICTURE_FILE);
    pc::dos_exit(1);
  }
  if (argc > 2 && !std::strcmp(argv[2], "silent")) pc::audio_close();
  if (!std::strcmp(tool, "points")) poly_draw();
  else if (!std::strcmp(tool, "lines")) line_draw();
  else if (!std::strcmp(tool, "rectangle")) make_rectangle();
  else if (!std::strcmp(tool, "bar")) make_bar(0);
  else if (!std::strcmp(tool, "bar3d")) make_bar(1);
  else if (!std::strcmp(tool, "circles")) make_ellipse(1);
  else if (!std::strcmp(tool, "ovals")) make_ellipse(2);
  else if (!std::strcmp(tool, "arc")) make_arc(1);
  else if (!std::strcmp(tool, "ellipticalarc")) make_arc(2);
  else if (!std::strcmp(tool, "text")) edit_text();
  else {
    std::fprintf(stderr, "tool_window_probe: no tool %s\n", tool);
    pc::dos_exit(2);
  }
  // What the tool recorded, for the script to see that the clicks and keys arrived.
  std::fwrite(filebuffer, 1, end_of_buffer, stdout);
  std::fflush(stdout);
  pc::dos_exit(0);
}
