// The usage line and the help text of voqtool record.
#pragma once
#include <string>

namespace voqtool {

// One line: the arguments and what the command does.
extern const char* const kRecordUsage;
// Every option with its default, as "voqtool record --help" prints them after the usage line.
std::string record_help();

}  // namespace voqtool
