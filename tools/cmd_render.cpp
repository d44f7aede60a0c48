// voqtool render: replays a VOQ file once, headless in virtual time, from the state the
// editor's start-up leaves, and writes the visual page as a PNG file.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/machine.h"
#include "tools/replay_args.h"
#include "tools/subcommand.h"
#include "voq/replay.h"
#include "voq/session.h"

namespace voqtool {

namespace {

std::string png_name(const std::string& input) {
  const size_t slash = input.find_last_of('/');
  const size_t dot = input.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return input.substr(0, dot) + ".png";
  return input + ".png";
}

int run_render(const Args& args) {
  std::string file, keys, output;
  std::vector<std::pair<std::string, std::string>> given;
  if (!parse_replay_args(args, file, keys, {"--ega"}, {"-o"}, given)) {
    std::fprintf(stderr, "usage: voqtool render FILE.voq [-o FILE.png] [--keys STRING] [--ega]\n");
    return 2;
  }
  pc::MachineConfig config;
  config.time = pc::TimeMode::Virtual;
  config.backend = pc::Backend::Headless;
  for (const auto& [name, value] : given) {
    if (name == "--ega") config.adapter = pc::Adapter::EGA256;
    if (name == "-o") output = value;
  }
  if (output.empty()) output = png_name(file);
  pc::machine_reset(config);
  if (!voqbrush::voq_load_file(file.c_str())) {
    std::fprintf(stderr, "voqtool render: cannot read %s\n", file.c_str());
    return 1;
  }
  voqbrush::voq_session_start(true);
  type_keys_and_enters(keys);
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
