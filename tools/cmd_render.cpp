// voqtool render: replays a VOQ file once, headless in virtual time, from the state the
// editor's start-up leaves, and writes the visual page as a PNG file.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/graphics/graphics.h"
#include "platform/machine/machine.h"
#include "tools/batch.h"
#include "tools/replay_setup.h"
#include "tools/subcommand.h"
#include "voq/replay.h"

namespace voqtool {

namespace {

// The PNG file the picture goes to.
std::string output;

// Writes the picture as it stands: at the end of the replay, or where the limit stopped it.
int write_picture() {
  int error = 0;
  if (!pc::write_visual_page_png(output, &error)) {
    say_write_failed("render", output, error);
    return 1;
  }
  return 0;
}

int render_one(const Args& args) {
  ReplayArgs replay;
  std::vector<std::pair<std::string, std::string>> given;
  if (!parse_replay_args(args, replay, {"--ega"}, {"-o"}, given)) return usage_error("render");
  pc::Adapter adapter = pc::Adapter::VGA;
  output.clear();
  for (const auto& [name, value] : given) {
    if (name == "--ega") adapter = pc::Adapter::EGA256;
    if (name == "-o") output = value;
  }
  if (output.empty()) output = output_name(replay.file, ".png");
  if (output_is_input("render", output, replay.file)) return 1;
  if (!start_headless_replay("render", replay, adapter, write_picture)) return 1;
  voqbrush::display_file();
  return write_picture();
}

int render_item(const BatchItem& item) {
  // A name that begins with '-' is given as ./NAME, so that it cannot pass for an option.
  Args args{item.input[0] == '-' ? "./" + item.input : item.input};
  args.insert(args.end(), item.options.begin(), item.options.end());
  args.insert(args.end(), {"-o", item.output});
  return render_one(args);
}

int run_render(const Args& args) {
  SplitArgs split;
  if (!split_args(args, {"-o", "--keys", "--max-seconds"}, split)) return usage_error("render");
  if (split.files.size() <= 1 && !split.batch_given) return render_one(args);
  // Many files (or --outdir, -j): each is rendered in a process of its own.
  for (const auto& [name, value] : split.named)
    if (name == "-o") return usage_error("render");
  if (split.files.empty()) return usage_error("render");
  return run_many("render", split, ".png", render_item);
}

std::string help() {
  return "  -o FILE.png        the PNG to write. Default: the input's name with .png for its\n"
         "                     extension, beside it (pic.voq gives pic.png). An old file is\n"
         "                     replaced only once the new one is whole.\n"
         "  --ega              a colour EGA with 256 KB instead of a VGA. Default: VGA.\n"
         "\n"
         "Many files: voqtool render A.voq B.voq ... [--outdir DIR] [-j N] writes A.png, B.png, ...\n" +
         batch_help(false) + "\n" + std::string(kReplayHelp) + kReplaceHelp;
}

const Registration reg({"render",
                        "FILE.voq [-o FILE.png] [--keys STRING] [--ega] [--max-seconds S]: replay headless "
                        "into a PNG (many files: FILE.voq ... [--outdir DIR] [-j N])",
                        run_render, help});

}  // namespace
}  // namespace voqtool
