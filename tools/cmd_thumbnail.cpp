// voqtool thumbnail: replays a VOQ file as render does and writes the picture scaled down to a
// thumbnail in the 4:3 shape a monitor gives every screen mode (file managers run it through
// the .thumbnailer entry), or a square cut from its middle (the program's icons).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/graphics/display.h"
#include "platform/graphics/graphics.h"
#include "tools/batch.h"
#include "tools/image_scale.h"
#include "tools/replay_setup.h"
#include "tools/subcommand.h"
#include "voq/replay.h"

namespace voqtool {

namespace {

// The default length of the thumbnail's longer side, in pixels: the file managers' "large".
constexpr int kDefaultSize = 256;
// The longest side taken.
constexpr int kMaxSize = 4096;
// The default limit of virtual time: a tenth of render's, since a file manager waits for the
// thumbnail (drawing costs virtual time too, so the slowest files found stop within about a
// fifth of a second); a picture that takes longer is shown as far as it got.
constexpr long kThumbnailMaxSeconds = 60;

// The PNG file the thumbnail goes to.
std::string output;
// The length of the thumbnail's longer side, in pixels.
int size = kDefaultSize;
// Whether the thumbnail is the square middle of the picture instead of all of it.
bool square = false;

// Writes the picture as it stands, scaled: at the end of the replay or where the limit stopped it.
int write_thumbnail() {
  const pc::Display& d = pc::display();
  const std::vector<uint8_t> rgb = pc::visual_page_rgb();
  RgbArea area{rgb.data(), d.width, 0, d.width, d.height};
  int w = size, h = std::max(1, static_cast<int>((size * 3L + 2) / 4));
  if (square) {
    // A monitor shows the whole page 4:3, so a square of it is three quarters of its width.
    area.w = d.width * 3 / 4;
    area.x0 = (d.width - area.w) / 2;
    h = size;
  }
  const std::vector<uint8_t> small = scale_rgb(area, w, h);
  int error = 0;
  if (!pc::write_png_rgb(output, small.data(), w, h, &error)) {
    say_write_failed("thumbnail", output, error);
    return 1;
  }
  return 0;
}

bool parse_size(const std::string& s, int* out) {
  if (s.empty() || s.size() > 4 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  const int v = std::stoi(s);
  if (v < 1 || v > kMaxSize) return false;
  *out = v;
  return true;
}

// A file name that cannot pass for an option.
std::string as_file(const std::string& name) { return !name.empty() && name[0] == '-' ? "./" + name : name; }

// One thumbnail: FILE, OUT and the options.
int thumbnail_one(const std::string& file, const std::string& out, const Args& options) {
  Args args{as_file(file)};
  args.insert(args.end(), options.begin(), options.end());
  ReplayArgs replay;
  replay.max_seconds = kThumbnailMaxSeconds;
  std::vector<std::pair<std::string, std::string>> given;
  if (!parse_replay_args(args, replay, {"--square"}, {"--size"}, given)) return usage_error("thumbnail");
  size = kDefaultSize;
  square = false;
  for (const auto& [name, value] : given) {
    if (name == "--square") square = true;
    if (name == "--size" && !parse_size(value, &size)) return usage_error("thumbnail");
  }
  output = out;
  if (output_is_input("thumbnail", output, replay.file)) return 1;
  if (!start_headless_replay("thumbnail", replay, pc::Adapter::VGA, write_thumbnail)) return 1;
  voqbrush::display_file();
  return write_thumbnail();
}

int thumbnail_item(const BatchItem& item) { return thumbnail_one(item.input, item.output, item.options); }

int run_thumbnail(const Args& args) {
  SplitArgs split;
  if (!split_args(args, {"--size", "--keys", "--max-seconds"}, split)) return usage_error("thumbnail");
  if (!split.batch_given) {
    if (split.files.size() != 2) return usage_error("thumbnail");
    return thumbnail_one(split.files[0], split.files[1], split.options);
  }
  // Many files: each thumbnail goes into the folder under its input's name.
  if (split.outdir.empty() || split.files.empty()) return usage_error("thumbnail");
  // The options are checked once, before any file is started.
  int checked_size = 0;
  for (const auto& [name, value] : split.named)
    if (name == "--size" && !parse_size(value, &checked_size)) return usage_error("thumbnail");
  return run_many("thumbnail", split, ".png", thumbnail_item);
}

std::string help() {
  // The replay's help, with this command's own default limit.
  std::string replay_help = kReplayHelp;
  const std::string render_default = "Default: " + std::to_string(kDefaultMaxSeconds) + ".";
  const size_t at = replay_help.find(render_default);
  if (at != std::string::npos)
    replay_help.replace(at, render_default.size(), "Default: " + std::to_string(kThumbnailMaxSeconds) + ".");
  return "  OUT.png            the PNG to write; an old file is replaced only once the new one is\n"
         "                     whole.\n"
         "  --size N           the length of the thumbnail's longer side in pixels, 1 to 4096; the\n"
         "                     picture is scaled to N x 3N/4, the shape a monitor shows it in,\n"
         "                     whatever its screen mode. Default: 256.\n"
         "  --square           an N x N square cut from the middle of the picture as a monitor\n"
         "                     shows it (for icons). Default: the whole picture.\n"
         "\n"
         "Many files: voqtool thumbnail A.voq B.voq ... --outdir DIR [-j N] writes DIR/A.png,\n"
         "DIR/B.png, ...\n" +
         batch_help(true) + "\n" + replay_help;
}

const Registration reg({"thumbnail",
                        "FILE.voq OUT.png [--size N] [--square] [--max-seconds S]: replay headless into a "
                        "scaled-down PNG (many files: FILE.voq ... --outdir DIR [-j N])",
                        run_thumbnail, help});

}  // namespace
}  // namespace voqtool
