// voqtool's headless replays: arguments, keys, start-up and the limit of virtual time.
#include "tools/replay_setup.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "buffer/cmd_buffer.h"
#include "platform/audio/audio.h"
#include "platform/files/file_writer.h"
#include "platform/host/host.h"
#include "platform/machine/dos.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/ports.h"
#include "voq/session.h"

namespace voqtool {

const char* const kReplayHelp =
    "The replay starts from the state the editor's start-up leaves (640x350, the FM card and\n"
    "the mouse present) and runs in virtual time, so nothing really waits. It reads what the\n"
    "editor's command buffer holds: the first 32929 bytes of the file.\n"
    "\n"
    "  --keys STRING      keys put into the keyboard buffer before the replay starts, in order;\n"
    "                     the escapes \\r \\n \\t \\\\ and \\xHH (one or two hex digits) stand for\n"
    "                     those bytes, any other backslash for itself, and \\x00 followed by a\n"
    "                     byte for an extended key with that scan code. Ctrl-S (\\x13) pauses the\n"
    "                     replay until Ctrl-Q (\\x11); Ctrl-C (\\x03) ends it as it does in the\n"
    "                     editor, and the output is still written. Once the keys are used up an\n"
    "                     Enter is typed after each minute without a key, so no wait lasts.\n"
    "                     Default: none.\n"
    "  --max-seconds S    stop a replay that is still running after S seconds of virtual time\n"
    "                     (a loop that never ends), say so on stderr and write the output as it\n"
    "                     stands. Default: 600.\n";

static int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string unescape_keys(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char c = s[i + 1];
    if (c == 'r') out += '\r';
    else if (c == 'n') out += '\n';
    else if (c == 't') out += '\t';
    else if (c == '\\') out += '\\';
    else if (c == 'x' && i + 2 < s.size() && hex_digit(s[i + 2]) >= 0) {
      int v = hex_digit(s[i + 2]);
      size_t used = 3;
      if (i + 3 < s.size() && hex_digit(s[i + 3]) >= 0) {
        v = v * 16 + hex_digit(s[i + 3]);
        used = 4;
      }
      out += static_cast<char>(v);
      i += used - 1;
      continue;
    } else {
      out += '\\';
      continue;
    }
    ++i;
  }
  return out;
}

// A 0 followed by another byte is one extended key; keys beyond the buffer's 16 follow as the
// replay takes keys out. The Enters make sure that nothing waits forever.
void type_keys_and_enters(const std::string& keys) {
  for (size_t i = 0; i < keys.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(keys[i]);
    if (c == 0 && i + 1 < keys.size()) {
      pc::script_buffer_entry(0, 0, static_cast<uint8_t>(keys[++i]));
    } else {
      pc::script_buffer_entry(0, c, pc::scan_code_for_ascii(c));
    }
  }
  pc::script_idle_key(pc::ms_cycles(60000), '\r', pc::scan_code_for_ascii('\r'));
}

// The largest limit taken: its cycles must fit in 64 bits with room to spare.
constexpr long kMaxLimitSeconds = 1000000000L;

// A positive whole number of seconds up to kMaxLimitSeconds.
static bool parse_seconds(const std::string& s, long* seconds) {
  if (s.empty() || s.size() > 10 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  long v = std::strtol(s.c_str(), nullptr, 10);
  if (v <= 0 || v > kMaxLimitSeconds) return false;
  *seconds = v;
  return true;
}

bool parse_replay_args(const Args& args, ReplayArgs& replay, std::initializer_list<const char*> flags,
                       std::initializer_list<const char*> opts,
                       std::vector<std::pair<std::string, std::string>>& given) {
  bool options_end = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options_end) {
      if (!replay.file.empty()) return false;
      replay.file = a;
      continue;
    }
    if (a == "--") {
      options_end = true;  // what follows is the file, whatever its name
      continue;
    }
    if (a == "--keys" && i + 1 < args.size()) {
      replay.keys = unescape_keys(args[++i]);
      continue;
    }
    if (a == "--max-seconds" && i + 1 < args.size()) {
      if (!parse_seconds(args[++i], &replay.max_seconds)) {
        usage_problem("bad --max-seconds value '" + args[i] + "' (whole seconds from 1 to " +
                      std::to_string(kMaxLimitSeconds) + ")");
        return false;
      }
      continue;
    }
    bool matched = false;
    for (const char* f : flags)
      if (a == f) given.emplace_back(a, ""), matched = true;
    for (const char* o : opts)
      if (!matched && a == o && i + 1 < args.size()) given.emplace_back(a, args[++i]), matched = true;
    if (matched) continue;
    if (replay.file.empty() && !a.empty() && a[0] != '-') {
      replay.file = a;
      continue;
    }
    return false;
  }
  return !replay.file.empty();
}

// The fastest line speed taken, in bits per second (far above any modem's).
constexpr unsigned long kMaxBaud = 10000000;

bool parse_baud(const std::string& s, uint32_t* baud) {
  if (s.empty() || s.size() > 8 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  unsigned long v = std::strtoul(s.c_str(), nullptr, 10);
  if (v > kMaxBaud) return false;
  *baud = static_cast<uint32_t>(v);
  return true;
}

bool check_replay_input(const char* command, const std::string& file) {
  struct stat st;
  int error = stat(file.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  if (error) {
    std::fprintf(stderr, "voqtool %s: cannot read %s: %s\n", command, file.c_str(), std::strerror(error));
    return false;
  }
  // The replay is the editor's: it loads what its command buffer holds. A converted song can
  // be longer (the terminal plays it as it arrives); the replay then stops where the load did,
  // which is said here since the editor's own message goes to its screen. (A pipe or a device
  // has no size: it is read as far as the buffer goes.)
  long long size = S_ISREG(st.st_mode) ? static_cast<long long>(st.st_size) : -1;
  if (size > static_cast<long long>(voqbrush::kFileMaxBytes))
    std::fprintf(stderr,
                 "voqtool %s: %s is %lld bytes; the editor loads only the first %lu, so the rest is not "
                 "replayed\n",
                 command, file.c_str(), size, static_cast<unsigned long>(voqbrush::kFileBufferSize));
  return true;
}

// The editor's break handler: returns at once, so DOS carries on with the call it was in.
static void new_break() {}

void install_quiet_break_handlers() {
  pc::setvect(0x1B, new_break);
  pc::setvect(0x23, new_break);
  pc::setcbrk(0);
}

// The limit of a replay: the subcommand, its limit in seconds and what writes the output.
static const char* limitCommand = "";
static long limitSeconds = 0;
static int (*limitFinish)() = nullptr;

// Machine time has reached the limit. It is reported wherever the replay lets time pass (a
// wait, a poll, a pause), in the program's own flow, so the replay ends right there.
static void limit_reached() {
  pc::audio_set_capture_limit(UINT64_MAX, nullptr);
  std::fprintf(stderr, "voqtool %s: stopped at the limit of %ld s of virtual time\n", limitCommand, limitSeconds);
  int status = limitFinish ? limitFinish() : 0;
  pc::dos_exit(status);
}

void stop_replay_at_limit(const char* command, long seconds, int (*finish)()) {
  limitCommand = command;
  limitSeconds = seconds;
  limitFinish = finish;
  pc::audio_set_capture_limit(static_cast<uint64_t>(seconds) * pc::kPitHz, limit_reached);
}

bool start_headless_replay(const char* command, const ReplayArgs& replay, pc::Adapter adapter, int (*finish)()) {
  if (!check_replay_input(command, replay.file)) return false;
  pc::MachineConfig config;
  config.time = pc::TimeMode::Virtual;
  config.backend = pc::Backend::Headless;
  config.adapter = adapter;
  pc::machine_reset(config);
  errno = 0;
  if (!voqbrush::voq_load_file(replay.file.c_str())) {
    int error = errno ? errno : EIO;
    // A read cut short by a signal (a pipe that nobody writes, and a SIGTERM) is not the file's
    // fault: the program ends as the signal asks, with 128 + its number.
    if (error == EINTR && pc::host_pending_signal()) pc::host_serve_close();
    std::fprintf(stderr, "voqtool %s: cannot read %s: %s\n", command, replay.file.c_str(), std::strerror(error));
    return false;
  }
  install_quiet_break_handlers();
  stop_replay_at_limit(command, replay.max_seconds, finish);
  voqbrush::voq_session_start(true);
  type_keys_and_enters(replay.keys);
  return true;
}

void say_write_failed(const char* command, const std::string& file, int error) {
  std::fprintf(stderr, "voqtool %s: cannot write %s: %s\n", command, file.c_str(), std::strerror(error));
}

bool output_is_input(const char* command, const std::string& output, const std::string& input) {
  if (!pc::same_file(output, input)) return false;
  std::fprintf(stderr, "voqtool %s: cannot write %s: it is the input file\n", command, output.c_str());
  return true;
}

}  // namespace voqtool
