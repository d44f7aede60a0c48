// Many files through one subcommand at once (voqtool render A.voq B.voq ..., and thumbnail):
// each file in a process of its own, several at a time, with a progress bar on a terminal and
// each failure reported with its file.
#pragma once
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tools/subcommand.h"

namespace voqtool {

// An argument list split into the files it names and the options around them.
struct SplitArgs {
  Args files;    // the arguments that are no option nor an option's value ("--" ends options)
  Args options;  // the options, each option that takes a value followed by it
  std::vector<std::pair<std::string, std::string>> named;  // the same: each option and its value ("" : none)
  std::string outdir;  // --outdir D ("" : not given)
  int jobs = 0;        // -j N (0 : not given)
  bool batch_given = false;  // --outdir or -j was given
};

// Splits `args`; `value_options` are the options that take a value (besides --outdir and
// -j, which it takes out itself). False when --outdir or -j has no good value.
bool split_args(const Args& args, std::initializer_list<const char*> value_options, SplitArgs& split);

// The number of processes that run at once by default: one per core the process may use.
int default_jobs();

// The --outdir and -j lines for the subcommands' help; `outdir_needed`: many files need
// --outdir (their outputs cannot go beside them).
std::string batch_help(bool outdir_needed);

// One file of a batch: what it is given.
struct BatchItem {
  std::string input, output;
  Args options;
};

// The output of `input` in a batch: in `outdir` when one is given, else beside the input,
// with the extension `ext` in place of the input's.
std::string batch_output(const std::string& input, const std::string& outdir, const char* ext);

// Runs `one`(item) for every file of `split`, each in a child process, up to -j at a time
// (default_jobs() when not given), each with the split's options and its output named by
// batch_output; the --outdir folder is made first if missing. What a child says on stderr is
// passed on, naming its file where its line does not; a child that fails without a word, or
// is killed, is reported with its file. Two files with the same output fail the later one
// before it starts. Returns 0 when every file succeeded, else 1.
int run_many(const char* command, const SplitArgs& split, const char* ext, int (*one)(const BatchItem&));

}  // namespace voqtool
