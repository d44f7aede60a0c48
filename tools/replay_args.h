// What voqtool's replaying subcommands (render, trace) share: their arguments and the keys
// they type (both in cmd_trace.cpp).
#pragma once
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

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

}  // namespace voqtool
