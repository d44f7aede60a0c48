// What voqtool's replaying subcommands (render, trace) share: their arguments, the keys they
// type and the start of the replay (all in cmd_trace.cpp).
#pragma once
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine/machine.h"
#include "tools/subcommand.h"

namespace voqtool {

// Puts the keys of --keys into the keyboard buffer and, once they are used up, has an Enter
// typed each time 60 seconds of virtual time pass without a key.
void type_keys_and_enters(const std::string& keys);

// Parses FILE [--keys STRING] plus the flags in `flags` (each taking no value) and `opts`
// (each taking a value), which go into `given`; false on a usage error.
bool parse_replay_args(const Args& args, std::string& file, std::string& keys,
                       std::initializer_list<const char*> flags, std::initializer_list<const char*> opts,
                       std::vector<std::pair<std::string, std::string>>& given);

// Resets a headless machine in virtual time with `adapter`, loads `file`, starts the session
// and types the keys; false, with "voqtool COMMAND: cannot read FILE" on stderr, when the file
// cannot be read.
bool start_headless_replay(const char* command, const std::string& file, const std::string& keys,
                           pc::Adapter adapter);

}  // namespace voqtool
