// voqtool: headless work on the editor's and the converter's code.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tools/subcommand.h"

namespace voqtool {

// Every subcommand linked into the program, in registration order.
static std::vector<Subcommand>& subcommands() {
  static std::vector<Subcommand> all;
  return all;
}

void register_subcommand(const Subcommand& cmd) { subcommands().push_back(cmd); }

std::string output_name(const std::string& input, const char* ext) {
  const size_t slash = input.find_last_of('/');
  const size_t dot = input.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return input.substr(0, dot) + ext;
  return input + ext;
}

static void print_usage(FILE* to) {
  std::fprintf(to, "usage: voqtool COMMAND [ARGS]\n\ncommands:\n");
  auto list = subcommands();
  std::sort(list.begin(), list.end(),
            [](const Subcommand& a, const Subcommand& b) { return std::strcmp(a.name, b.name) < 0; });
  for (const auto& cmd : list) std::fprintf(to, "  %-10s %s\n", cmd.name, cmd.usage);
}

}  // namespace voqtool

int main(int argc, char** argv) {
  using namespace voqtool;
  if (argc < 2 || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help")) {
    print_usage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  for (const auto& cmd : subcommands()) {
    if (!std::strcmp(cmd.name, argv[1])) return cmd.run(Args(argv + 2, argv + argc));
  }
  std::fprintf(stderr, "voqtool: unknown command '%s'\n", argv[1]);
  print_usage(stderr);
  return 2;
}
