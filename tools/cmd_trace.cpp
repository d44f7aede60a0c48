// voqtool trace: replays a VOQ file headless in virtual time and prints what the replay read
// and wrote, one line per event (the account is described in voq/trace_log.h).
#include <cstdio>
#include <string>

#include "platform/host/host.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"
#include "tools/replay_args.h"
#include "tools/subcommand.h"
#include "voq/replay.h"
#include "voq/session.h"
#include "voq/trace_log.h"

namespace voqtool {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes the C-style escapes \r \n \t \xHH (one or two hex digits) \\ of a --keys argument;
// a backslash before anything else, or \x without a hex digit, stands for itself.
std::string unescape(const std::string& s) {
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

}  // namespace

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

bool parse_replay_args(const Args& args, std::string& file, std::string& keys,
                       std::initializer_list<const char*> flags, std::initializer_list<const char*> opts,
                       std::vector<std::pair<std::string, std::string>>& given) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--keys" && i + 1 < args.size()) {
      keys = unescape(args[++i]);
      continue;
    }
    bool matched = false;
    for (const char* f : flags)
      if (a == f) given.emplace_back(a, ""), matched = true;
    for (const char* o : opts)
      if (!matched && a == o && i + 1 < args.size()) given.emplace_back(a, args[++i]), matched = true;
    if (matched) continue;
    if (file.empty() && !a.empty() && a[0] != '-') {
      file = a;
      continue;
    }
    return false;
  }
  return !file.empty();
}

bool start_headless_replay(const char* command, const std::string& file, const std::string& keys,
                           pc::Adapter adapter) {
  pc::MachineConfig config;
  config.time = pc::TimeMode::Virtual;
  config.backend = pc::Backend::Headless;
  config.adapter = adapter;
  pc::machine_reset(config);
  if (!voqbrush::voq_load_file(file.c_str())) {
    std::fprintf(stderr, "voqtool %s: cannot read %s\n", command, file.c_str());
    return false;
  }
  voqbrush::voq_session_start(true);
  type_keys_and_enters(keys);
  return true;
}

namespace {

int run_trace(const Args& args) {
  std::string file, keys;
  std::vector<std::pair<std::string, std::string>> given;
  if (!parse_replay_args(args, file, keys, {}, {}, given)) {
    std::fprintf(stderr, "usage: voqtool trace FILE.voq [--keys STRING]\n");
    return 2;
  }
  if (!start_headless_replay("trace", file, keys, pc::Adapter::VGA)) return 1;
  voqbrush::trace_log_begin();
  voqbrush::display_file();
  std::string account = voqbrush::trace_log_end();
  std::fwrite(account.data(), 1, account.size(), stdout);
  return 0;
}

const Registration reg({"trace", "FILE.voq [--keys STRING]: print what a replay reads and writes", run_trace});

}  // namespace
}  // namespace voqtool
