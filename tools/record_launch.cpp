// voqtool record in voqtool itself: the video encoders (FFmpeg's libraries and the hundred-odd
// libraries they load) live in a program of their own, voqtool-record, so that every other
// command starts without loading them. The command hands its whole command line to it.
#include "tools/program_launch.h"
#include "tools/record_help.h"

namespace voqtool {
namespace {

int launch_record(const Args& args) { return hand_to_program(kRecordProgram, "video encoder", "record", args); }

const Registration reg({"record", kRecordUsage, launch_record, record_help});

}  // namespace
}  // namespace voqtool
