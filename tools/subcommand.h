// voqtool's subcommands: each lives in a cmd_*.cpp of its own and registers itself here.
#pragma once
#include <string>
#include <vector>

namespace voqtool {

using Args = std::vector<std::string>;
// A subcommand gets its own arguments (without the program and subcommand names) and returns
// the process exit status.
using Handler = int (*)(const Args& args);

struct Subcommand {
  const char* name;
  const char* usage;    // one line: arguments and what it does
  Handler run;
  // The rest of the help that "voqtool NAME --help" prints after the usage line: every option
  // with its default, the default output names. nullptr: the usage line is the help.
  std::string (*help)() = nullptr;
};

// Adds a subcommand; used through the static Registration object in each cmd_*.cpp.
void register_subcommand(const Subcommand& cmd);

struct Registration {
  explicit Registration(const Subcommand& cmd) { register_subcommand(cmd); }
};

// The default output name of a subcommand: the input's name (directory kept) with its
// extension, if its file name has one, replaced by `ext` (".png", ".wav").
std::string output_name(const std::string& input, const char* ext);

// The help's paragraph on how an output file is replaced, for every subcommand that writes one.
extern const char* const kReplaceHelp;

// The usage error of a subcommand: what was wrong, when a parser said so (usage_problem), then
// its usage line and where to find more, on stderr; status 2.
int usage_error(const char* name);
// Says what is wrong with the command line ("bad --max-seconds value '0' (...)"), for the
// usage error that follows.
void usage_problem(const std::string& what);

}  // namespace voqtool
