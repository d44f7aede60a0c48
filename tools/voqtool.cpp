// voqtool: headless work on the editor's and the converter's code.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "tools/subcommand.h"

namespace voqtool {

// The version of the programs this voqtool is built with (the project's, given by the build).
static const char* const kVersion = VOQ_VERSION;

// Every subcommand linked into the program, in registration order.
static std::vector<Subcommand>& subcommands() {
  // A function-local static is built on first use, so a Registration object in another source file
  // can add its command during static initialisation, whatever order the files are initialised in.
  static std::vector<Subcommand> all;
  return all;
}

void register_subcommand(const Subcommand& cmd) { subcommands().push_back(cmd); }

static const Subcommand* find_subcommand(const char* name) {
  for (const auto& cmd : subcommands())
    if (!std::strcmp(cmd.name, name)) return &cmd;
  return nullptr;
}

const char* const kReplaceHelp =
    "\n"
    "An output file that exists is replaced only once the new one is whole, and only if you may\n"
    "write it (root may, as with cp). Where the output's directory takes no new file but the file\n"
    "itself may be written, the file is written over in place instead: a PNG or VOQ file, whose\n"
    "size is known first, is refused there when it cannot fit, and the old file stays; a WAV file\n"
    "that a full disk cuts short there leaves the old one partly overwritten.\n";

std::string output_name(const std::string& input, const char* ext) {
  const size_t slash = input.find_last_of('/');
  const size_t dot = input.find_last_of('.');
  // A dot counts only after the last slash: with ".png", "dir/pic.voq" gives "dir/pic.png", while
  // "a.b/pic" has no extension and gives "a.b/pic.png".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return input.substr(0, dot) + ext;
  return input + ext;
}

// A usage line is "ARGS: what it does"; the arguments part of it.
static std::string usage_args(const Subcommand& cmd) {
  std::string usage = cmd.usage;
  size_t colon = usage.find(": ");
  // Without ": " the whole line counts as arguments, which print_help recognises by the equal
  // lengths.
  return colon == std::string::npos ? usage : usage.substr(0, colon);
}

// What a parser found wrong with the command line, said before the usage ("" : nothing).
static std::string problem;

void usage_problem(const std::string& what) { problem = what; }

int usage_error(const char* name) {
  if (!problem.empty()) std::fprintf(stderr, "voqtool %s: %s\n", name, problem.c_str());
  problem.clear();
  const Subcommand* cmd = find_subcommand(name);
  std::fprintf(stderr, "usage: voqtool %s %s\n", name, cmd ? usage_args(*cmd).c_str() : "");
  std::fprintf(stderr, "(voqtool %s --help tells more)\n", name);
  return 2;
}

static void print_usage(FILE* to) {
  std::fprintf(to, "usage: voqtool COMMAND [ARGS]\n       voqtool COMMAND --help\n       voqtool --version\n\ncommands:\n");
  // Sorting works on a copy, so the registered list keeps its order.
  auto list = subcommands();
  std::sort(list.begin(), list.end(),
            [](const Subcommand& a, const Subcommand& b) { return std::strcmp(a.name, b.name) < 0; });
  for (const auto& cmd : list) std::fprintf(to, "  %-10s %s\n", cmd.name, cmd.usage);
}

static void print_help(const Subcommand& cmd) {
  std::string usage = cmd.usage, args = usage_args(cmd);
  std::printf("usage: voqtool %s %s\n", cmd.name, args.c_str());
  if (args.size() < usage.size()) {
    // The 2 skips the ": " separator, which must be there because the arguments part came out
    // shorter than the line.
    std::string what = usage.substr(args.size() + 2);
    if (!what.empty() && what[0] >= 'a' && what[0] <= 'z') what[0] = static_cast<char>(what[0] - 'a' + 'A');
    std::printf("\n%s.\n", what.c_str());
  }
  if (cmd.help) std::printf("\n%s", cmd.help().c_str());
}

static bool asks_for_help(const char* a) { return !std::strcmp(a, "-h") || !std::strcmp(a, "--help"); }

}  // namespace voqtool

int main(int argc, char** argv) {
  using namespace voqtool;
  // A write past the file-size limit (ulimit -f) fails with EFBIG and the writer says so, as it
  // does for a full disk, instead of the signal ending the program with its temporary file left.
  std::signal(SIGXFSZ, SIG_IGN);
  if (argc < 2) {
    print_usage(stderr);
    return 2;
  }
  if (asks_for_help(argv[1]) || !std::strcmp(argv[1], "help")) {
    const Subcommand* cmd = argc > 2 ? find_subcommand(argv[2]) : nullptr;
    if (cmd) print_help(*cmd);
    else print_usage(stdout);
    return 0;
  }
  if (!std::strcmp(argv[1], "--version")) {
    std::printf("voqtool %s\n", kVersion);
    return 0;
  }
  const Subcommand* cmd = find_subcommand(argv[1]);
  if (!cmd) {
    std::fprintf(stderr, "voqtool: unknown command '%s'\n", argv[1]);
    print_usage(stderr);
    return 2;
  }
  for (int i = 2; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (asks_for_help(argv[i])) {
      print_help(*cmd);
      return 0;
    }
  }
  return cmd->run(Args(argv + 2, argv + argc));
}
