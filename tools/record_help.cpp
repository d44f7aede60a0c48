// The usage line and help of voqtool record, shared by voqtool (which hands the command to the
// record program) and the record program itself, so that both say the same.
#include "tools/record_help.h"

#include "tools/replay_setup.h"

namespace voqtool {

// Holds the wording for one subcommand: a usage line, and a function that builds the longer option
// text on request. The usage line follows the form voqtool's help code relies on: arguments, then
// the first ": ", then the description. A usage error shows only the part before that separator,
// while --help capitalises the description and adds the full stop, so the line ends without one.
// The pointer is initialised with a constant, so a static Registration can read it whatever order
// the source files are initialised in.
const char* const kRecordUsage =
    "FILE.voq [-o OUT.webm|OUT.mp4|OUT.gif] [--baud N] [--fps N] [--size WxH] [--keys STRING] "
    "[--hold S] [--max-seconds S]: replay in virtual time into a video or an animated GIF";

// Returns the record-only options followed by kReplayHelp, which supplies --keys and
// --max-seconds, so those two are not described in this text. Ranges and defaults are plain words
// here and must be edited by hand when an option changes.
std::string record_help() {
  // The adjacent literals join into one at compile time; wrapping kReplayHelp in std::string is
  // what makes the + valid, since two character pointers cannot be added.
  return "  -o OUT             the file to write; its extension says what kind:\n"
         "                       .webm  VP9 video and Opus sound of what the monitor\n"
         "                              shows (the mouse cursor too),\n"
         "                       .mp4   the same in H.264 video and AAC sound, its index\n"
         "                              first (it plays while it is still arriving),\n"
         "                       .gif   the mode's own pixels (640x200, 640x350 or 640x480) in\n"
         "                              its 16 palette colours exactly, no sound, no mouse\n"
         "                              cursor: its last frame is the picture voqtool render\n"
         "                              makes.\n"
         "                     Default: the input's name with .webm for its extension, beside it.\n"
         "                     An old file is replaced only once the new one is whole; a signal\n"
         "                     (Ctrl-C at the terminal) ends the recording and leaves it as it was.\n"
         "  --baud N           read the file at N bits per second, as voqtool view --baud does (10\n"
         "                     bits a byte); 0 reads it at once. Default: 0.\n"
         "  --fps N            frames a second, 1 to 120 (a GIF: 1 to 50). A frame is taken only\n"
         "                     when the picture changed; the one before goes on showing otherwise.\n"
         "                     Default: 30 (a GIF: 10).\n"
         "  --size WxH         the video's frame in pixels, both even (.webm and .mp4 only): the\n"
         "                     4:3 picture as the window shows it (pixels repeated sharp, then\n"
         "                     scaled smoothly), centred on black if the frame has another shape.\n"
         "                     Default: 960x720.\n"
         "  --hold S           seconds the last picture is held after the file has been read (up\n"
         "                     to 3600, decimals allowed); a video goes on until its music and\n"
         "                     sound have ended as well. Default: 2.\n"
         "\n"
         "The sound is what voqtool wav captures (the FM card and the speaker), resampled to\n"
         "48000 Hz. Time is the machine's virtual time, so the recording takes less time than the\n"
         "replay plays. On a terminal one line shows the bytes read, the seconds encoded and the\n"
         "speed; at the end the file's name, length and size go to standard output.\n"
         "\n" +
         std::string(kReplayHelp);
}

}  // namespace voqtool
