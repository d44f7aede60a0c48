// What voqtool's replaying subcommands (render, trace, wav) share: their arguments, the keys
// they type, the start of a headless replay from the editor's start-up state, and the limit of
// virtual time that ends a replay which would run for ever.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine/machine.h"
#include "tools/subcommand.h"

namespace voqtool {

// The default limit of virtual time of a replay, in seconds: no real picture takes so long.
constexpr long kDefaultMaxSeconds = 600;

// What every replay is given.
struct ReplayArgs {
  std::string file;
  std::string keys;                    // --keys, its escapes decoded
  long max_seconds = kDefaultMaxSeconds;
};

// Parses FILE [--keys STRING] [--max-seconds S] plus the flags in `flags` (each taking no
// value) and `opts` (each taking a value), which go into `given`; false on a usage error.
bool parse_replay_args(const Args& args, ReplayArgs& replay, std::initializer_list<const char*> flags,
                       std::initializer_list<const char*> opts,
                       std::vector<std::pair<std::string, std::string>>& given);

// A line speed of --baud in bits per second: digits only, at most 10,000,000 (0: instant);
// false otherwise.
bool parse_baud(const std::string& s, uint32_t* baud);

// Decodes the escapes of a --keys argument: \r \n \t \xHH (one or two hex digits) \\; a
// backslash before anything else, or \x without a hex digit, stands for itself.
std::string unescape_keys(const std::string& s);

// Puts the keys into the keyboard buffer and, once they are used up, has an Enter typed each
// time 60 seconds of virtual time pass without a key.
void type_keys_and_enters(const std::string& keys);

// The help text on --keys, --max-seconds and what a replay starts from, for the subcommands'
// help.
extern const char* const kReplayHelp;

// Says on stderr when the file is longer than the editor loads (its first 32,929 bytes are
// replayed). False, with "voqtool COMMAND: cannot read FILE: reason", when it is no file that
// can be read (missing, a directory).
bool check_replay_input(const char* command, const std::string& file);

// The editor's start-up installs break handlers that do nothing, so that Ctrl-C and
// Ctrl-Break never end it: the replay driver's own Ctrl-C check ends a replay instead.
void install_quiet_break_handlers();

// Once the replay has run for `seconds` of virtual time it is stopped where it stands, as a
// person watching would stop it: one line on stderr says so, `finish` writes what the replay
// has made so far, and the process ends with the status that finish returns. Call after the
// machine has been reset for the replay (and after a capture has been opened: opening one
// clears the limit).
void stop_replay_at_limit(const char* command, long seconds, int (*finish)());

// Resets a headless machine in virtual time with `adapter`, loads the file, sets the limit,
// starts the session with the editor's break handlers, and types the keys; false, with the
// reason on stderr, when the file cannot be read.
bool start_headless_replay(const char* command, const ReplayArgs& replay, pc::Adapter adapter, int (*finish)());

// "voqtool COMMAND: cannot write FILE: reason" on stderr for a failed write (error an errno).
void say_write_failed(const char* command, const std::string& file, int error);

// True, after "voqtool COMMAND: cannot write OUT: it is the input file", when the output is
// the same file as the input (whatever the spelling).
bool output_is_input(const char* command, const std::string& output, const std::string& input);

}  // namespace voqtool
