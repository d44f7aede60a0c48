// Commands whose libraries every other command would pay for at start-up live in programs of
// their own beside voqtool: voqtool-record (the video encoders) and voqtool-window (the window
// system). voqtool hands such a command its whole command line, and that program takes the
// place of this process (same process, same signals, same status).
#pragma once
#include "tools/subcommand.h"

namespace voqtool {

// The programs, beside voqtool in the build folder and under lib/voqbrush of the prefix
// voqtool is installed in.
inline constexpr const char* kRecordProgram = "voqtool-record";
inline constexpr const char* kWindowProgram = "voqtool-window";

// Becomes `program` running "voqtool COMMAND ARGS..."; returns (status 1, having said why) only
// when it cannot: what names the program in that message ("video encoder", "window").
int hand_to_program(const char* program, const char* what, const char* command, const Args& args);

}  // namespace voqtool
