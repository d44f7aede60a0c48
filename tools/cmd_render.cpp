// voqtool render: replays a VOQ file once, headless in virtual time, from the state the
// editor's start-up leaves, and writes the visual page as a PNG file.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/graphics/graphics.h"
#include "platform/machine/machine.h"
#include "tools/replay_args.h"
#include "tools/subcommand.h"
#include "voq/replay.h"

namespace voqtool {

namespace {

int run_render(const Args& args) {
  std::string file, keys, output;
  std::vector<std::pair<std::string, std::string>> given;
  if (!parse_replay_args(args, file, keys, {"--ega"}, {"-o"}, given)) {
    std::fprintf(stderr, "usage: voqtool render FILE.voq [-o FILE.png] [--keys STRING] [--ega]\n");
    return 2;
  }
  pc::Adapter adapter = pc::Adapter::VGA;
  for (const auto& [name, value] : given) {
    if (name == "--ega") adapter = pc::Adapter::EGA256;
    if (name == "-o") output = value;
  }
  if (output.empty()) output = output_name(file, ".png");
  if (!start_headless_replay("render", file, keys, adapter)) return 1;
  voqbrush::display_file();
  if (!pc::write_visual_page_png(output)) {
    std::fprintf(stderr, "voqtool render: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}

const Registration reg({"render", "FILE.voq [-o FILE.png] [--keys STRING] [--ega]: replay headless into a PNG",
                        run_render});

}  // namespace
}  // namespace voqtool
