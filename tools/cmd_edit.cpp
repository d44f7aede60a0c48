// voqtool edit: runs voqbrush's own start-up, menu and tools on the headless machine in
// virtual time, with the mouse and the keyboard driven by a script of timed actions (the
// actions are listed in edit_help below); the exit status is the editor's. Every action queues
// its input at the virtual time the action before it ended, from the moment the menu is first
// up.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "editor/menu.h"
#include "editor/voqbrush.h"
#include "platform/host/host.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_parts.h"
#include "tools/subcommand.h"

namespace voqtool {
namespace {

// Turns a text script into timed mouse, keyboard, snapshot and close events, then starts the
// editor on them. read_script passes each line that is not blank or a comment to parse_line, which
// checks it and returns a closure; nothing is queued while parsing. run_edit then resets the
// machine and calls the closures in order, giving each its start time in machine cycles and adding
// the milliseconds it returns to get the next start. Control goes to voqbrush_main last, when the
// whole session is already queued.
constexpr const char* kUsage =
    "usage: voqtool edit SCRIPT [--dir DIR] [--adapter vga|ega256|ega192|ega128|ega64|egamono|none]\n"
    "                           [--no-fm] [--no-mouse] [--console-log FILE]\n";

// One action of the script, ready to be queued at a time: it queues its events from `at` and
// returns how long it lasts (in milliseconds).
using Action = std::function<uint64_t(uint64_t at)>;

// The console log file (null: none) and its name.
FILE* console_log = nullptr;
std::string console_log_name;
// A byte the console sent, into the log. A log that cannot be written (a full device) is said
// once and given up; the session goes on and ends with status 1.
void log_console_byte(int c) {
  if (!console_log) return;
  if (std::fputc(c & 0xFF, console_log) != EOF) return;
  std::fprintf(stderr, "voqtool edit: cannot write %s: %s\n", console_log_name.c_str(), std::strerror(errno));
  std::fclose(console_log);
  console_log = nullptr;
  pc::host_note_failure();
}

// The longest script line taken, in bytes: no action needs more, and a file that is no script
// (a device that never ends a line) is caught at once.
constexpr size_t kMaxLineBytes = 4096;

// A script text as an error line quotes it: control bytes and bytes beyond ASCII as \xHH, so
// that they cannot act on the terminal the error is read on.
std::string quoted(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// Script durations are in milliseconds and the machine's event times in cycles; an offset added to
// a start time must pass through here first.
uint64_t cycles(uint64_t ms) { return pc::ms_cycles(ms); }

// Accepts a whole decimal number or nothing: "12a" fails because strtol stops before the end, and
// a leading '+' is refused. The range is -100000 to 100000000, the upper end being nearly 28 hours
// when the number is a wait. On failure *v is left as it was.
bool parse_int(const std::string& s, long* v, bool allow_negative) {
  if (s.empty()) return false;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old error would
  // otherwise reject a good number.
  errno = 0;
  long n = std::strtol(s.c_str(), &end, 10);
  if (*end || errno || (!allow_negative && n < 0) || s[0] == '+' || n < -100000 || n > 100000000) return false;
  *v = n;
  return true;
}

// Buttons of a line: the mouse driver's numbers (0 left, 1 right, 2 middle); both is 0 and 1.
bool parse_button(const std::string& s, std::vector<int>* buttons) {
  if (s == "left") *buttons = {0};
  else if (s == "right") *buttons = {1};
  else if (s == "middle") *buttons = {2};
  else if (s == "both") *buttons = {0, 1};
  else return false;
  return true;
}

void buttons_at(uint64_t at, const std::vector<int>& buttons, bool down) {
  // Both buttons of "both" get the same time, so they go down or up together.
  for (int b : buttons) pc::script_mouse_button(at, b, down);
}

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text between the quotes of a type line, its escapes decoded; false when it is not one
// quoted string or an escape is unknown.
bool parse_text(const std::string& rest, std::string* out, std::string* why) {
  if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"') {
    *why = "type needs one quoted text";
    return false;
  }
  out->clear();
  for (size_t i = 1; i + 1 < rest.size(); ++i) {
    char c = rest[i];
    if (c == '"') {
      *why = "a '\"' inside the text must be written \\\"";
      return false;
    }
    if (c != '\\') {
      *out += c;
      continue;
    }
    if (i + 2 >= rest.size()) {
      *why = "the text ends in a lone backslash";
      return false;
    }
    char e = rest[++i];
    switch (e) {
      case 'r': *out += '\r'; break;
      case 'n': *out += '\n'; break;
      case 't': *out += '\t'; break;
      case 'b': *out += '\b'; break;
      case 'e': *out += '\x1b'; break;
      case '\\': *out += '\\'; break;
      case '"': *out += '"'; break;
      case 'x': {
        if (i + 3 >= rest.size() || hex(rest[i + 1]) < 0 || hex(rest[i + 2]) < 0) {
          *why = "\\x needs two hex digits";
          return false;
        }
        *out += static_cast<char>(hex(rest[i + 1]) * 16 + hex(rest[i + 2]));
        i += 2;
        break;
      }
      default: *why = "unknown escape \\" + quoted(std::string(1, e)); return false;
    }
  }
  return true;
}

// One character as the keyboard gives it: printable characters and the control characters of
// Ctrl+letter as a window's keys, LF as Ctrl+Enter, other bytes straight into the BIOS buffer.
void type_char(uint64_t at, unsigned char c) {
  // LF has to be tested first, because as a control character below 0x7F it would otherwise take
  // the script_type branch.
  if (c == '\n') pc::script_buffer_entry(at, '\n', 0x1C);
  else if (c != 0 && c < 0x7F) pc::script_type(at, std::string(1, static_cast<char>(c)));
  else pc::script_buffer_entry(at, c, 0);
}

// A named key as the BIOS buffer holds it (ASCII code, scan code; extended keys 0), Ctrl+Break
// as the keyboard gives it.
bool parse_key(const std::string& name, Action* action) {
  struct Named {
    const char* name;
    uint8_t ascii, scan;
  };
  static const Named named[] = {
      {"esc", 27, 0x01},   {"enter", 13, 0x1C}, {"backspace", 8, 0x0E}, {"tab", 9, 0x0F},
      {"space", 32, 0x39}, {"up", 0, 0x48},     {"down", 0, 0x50},      {"left", 0, 0x4B},
      {"right", 0, 0x4D},  {"home", 0, 0x47},   {"end", 0, 0x4F},       {"pgup", 0, 0x49},
      {"pgdn", 0, 0x51},   {"ins", 0, 0x52},    {"del", 0, 0x53},       {"f1", 0, 0x3B},
      {"f2", 0, 0x3C},     {"f3", 0, 0x3D},     {"f4", 0, 0x3E},        {"f5", 0, 0x3F},
      {"f6", 0, 0x40},     {"f7", 0, 0x41},     {"f8", 0, 0x42},        {"f9", 0, 0x43},
      {"f10", 0, 0x44},    {"ctrl-c", 3, 0x2E}, {"ctrl-s", 19, 0x1F},   {"ctrl-q", 17, 0x10},
  };
  if (name == "ctrl-break") {
    *action = [](uint64_t at) {
      pc::script_ctrl_break(at);
      return uint64_t{300};
    };
    return true;
  }
  for (const Named& n : named) {
    if (name == n.name) {
      // Copied into the closure by value, since it runs long after this loop has ended.
      const uint8_t ascii = n.ascii, scan = n.scan;
      *action = [ascii, scan](uint64_t at) {
        pc::script_buffer_entry(at, ascii, scan);
        return uint64_t{300};
      };
      return true;
    }
  }
  // One byte, not one letter: a character stored as several bytes is refused here.
  if (name.size() == 1) {
    const unsigned char c = static_cast<unsigned char>(name[0]);
    *action = [c](uint64_t at) {
      type_char(at, c);
      return uint64_t{300};
    };
    return true;
  }
  return false;
}

// Parses one line into an action; false with the reason when it is malformed.
bool parse_line(const std::string& line, Action* action, std::string* why) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  std::string rest;
  std::getline(in, rest);
  // After the words of an action (not inside a typed text or as the key '#'), a '#' that
  // follows a blank starts a comment.
  if (verb != "type" && verb != "key") {
    for (size_t i = 0; i < rest.size(); ++i) {
      if (rest[i] == '#' && (i == 0 || rest[i - 1] == ' ' || rest[i - 1] == '\t')) {
        rest.resize(i);
        break;
      }
    }
  }
  const size_t first = rest.find_first_not_of(" \t");
  rest = first == std::string::npos ? "" : rest.substr(first, rest.find_last_not_of(" \t") - first + 1);
  std::vector<std::string> words;
  {
    std::istringstream w(rest);
    for (std::string s; w >> s;) words.push_back(s);
  }
  long x = 0, y = 0, ms = 0;
  std::vector<int> buttons;
  if (verb == "move") {
    if (words.size() != 2 || !parse_int(words[0], &x, true) || !parse_int(words[1], &y, true)) {
      *why = "move needs X Y";
      return false;
    }
    *action = [x, y](uint64_t at) {
      pc::script_mouse_move(at, static_cast<int>(x), static_cast<int>(y));
      return uint64_t{200};
    };
  } else if (verb == "down" || verb == "up") {
    if (words.size() != 1 || !parse_button(words[0], &buttons)) {
      *why = verb + " needs one of left, right, middle, both";
      return false;
    }
    const bool down = verb == "down";
    *action = [buttons, down](uint64_t at) {
      buttons_at(at, buttons, down);
      return uint64_t{100};
    };
  } else if (verb == "click") {
    if (words.size() < 2 || words.size() > 3 || !parse_int(words[0], &x, true) || !parse_int(words[1], &y, true) ||
        !parse_button(words.size() == 3 ? words[2] : "left", &buttons)) {
      *why = "click needs X Y and perhaps a button (left, right, middle, both)";
      return false;
    }
    *action = [x, y, buttons](uint64_t at) {
      pc::script_mouse_move(at, static_cast<int>(x), static_cast<int>(y));
      buttons_at(at + cycles(100), buttons, true);
      buttons_at(at + cycles(200), buttons, false);
      return uint64_t{500};
    };
  } else if (verb == "type") {
    std::string text;
    if (!parse_text(rest, &text, why)) return false;
    *action = [text](uint64_t at) {
      for (size_t i = 0; i < text.size(); ++i) type_char(at + cycles(30 * i), static_cast<unsigned char>(text[i]));
      return uint64_t{30 * text.size() + 500};
    };
  } else if (verb == "key") {
    if (words.size() != 1 || !parse_key(rest, action)) {
      *why = "key needs one key name or one character";
      return false;
    }
  } else if (verb == "wait") {
    if (words.size() != 1 || !parse_int(words[0], &ms, false)) {
      *why = "wait needs a number of milliseconds";
      return false;
    }
    *action = [ms](uint64_t) { return static_cast<uint64_t>(ms); };
  } else if (verb == "snapshot") {
    if (words.size() != 1) {
      *why = "snapshot needs one file name";
      return false;
    }
    const std::string path = words[0];
    *action = [path](uint64_t at) {
      pc::script_snapshot(at, path);
      return uint64_t{0};
    };
  } else if (verb == "close") {
    if (!words.empty()) {
      *why = "close takes nothing";
      return false;
    }
    *action = [](uint64_t at) {
      pc::script_close(at);
      return uint64_t{0};
    };
  } else {
    *why = "unknown action '" + quoted(verb) + "'";
    return false;
  }
  return true;
}

// Reads and checks the whole script before anything runs. A script that cannot be read, or a
// line that is malformed (or longer than kMaxLineBytes), is reported with status 2.
bool read_script(const std::string& path, std::vector<Action>* actions, int* status) {
  *status = 2;
  auto cannot_read = [&](int error) {
    std::fprintf(stderr, "voqtool edit: cannot read %s: %s\n", path.c_str(), std::strerror(error));
    return false;
  };
  FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return cannot_read(errno);
  struct stat st;
  if (fstat(fileno(in), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(in);
    return cannot_read(EISDIR);
  }
  auto malformed = [&](int number, const std::string& why) {
    std::fprintf(stderr, "voqtool edit: %s:%d: %s\n", path.c_str(), number, why.c_str());
    std::fclose(in);
    return false;
  };
  std::string line;
  int number = 1;
  for (bool more = true; more; ++number) {
    line.clear();
    int c;
    while ((c = std::getc(in)) != EOF && c != '\n') {
      if (line.size() == kMaxLineBytes)
        return malformed(number, "the line is longer than " + std::to_string(kMaxLineBytes) + " bytes");
      line += static_cast<char>(c);
    }
    if (c == EOF) {
      if (std::ferror(in)) {
        const int error = errno;
        std::fclose(in);
        return cannot_read(error);
      }
      more = false;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    Action action;
    std::string why;
    if (!parse_line(line.substr(start), &action, &why)) return malformed(number, why);
    actions->push_back(std::move(action));
  }
  std::fclose(in);
  return true;
}

// The script's actions, queued when the menu is first up.
std::vector<Action> script_actions;

// Queues every action of the script from now on, then the close 10 seconds after the last.
void queue_script() {
  uint64_t at = pc::machine_cycles();
  for (const Action& action : script_actions) at += cycles(action(at));
  // No session can hang: once the script is used up the window is closed.
  pc::script_close(at + cycles(10000));
}

// Leaves *a alone when the name is unknown, so the machine configuration keeps its adapter.
bool parse_adapter(const std::string& s, pc::Adapter* a) {
  static const std::pair<const char*, pc::Adapter> names[] = {
      {"vga", pc::Adapter::VGA},       {"ega256", pc::Adapter::EGA256}, {"ega192", pc::Adapter::EGA192},
      {"ega128", pc::Adapter::EGA128}, {"ega64", pc::Adapter::EGA64},   {"egamono", pc::Adapter::EGAMono},
      {"none", pc::Adapter::None}};
  for (const auto& [name, adapter] : names) {
    if (s == name) {
      *a = adapter;
      return true;
    }
  }
  return false;
}

int run_edit(const Args& args) {
  std::string script, dir, log_path;
  pc::MachineConfig config;
  config.time = pc::TimeMode::Virtual;
  config.backend = pc::Backend::Headless;
  bool options_end = false;  // after "--" the word is the script's name
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if ((options_end || (!a.empty() && a[0] != '-')) && script.empty() && !a.empty()) script = a;
    else if (a == "--" && !options_end) options_end = true;
    else if (a == "--dir" && has_value) dir = args[++i];
    else if (a == "--adapter" && has_value && parse_adapter(args[i + 1], &config.adapter)) ++i;
    else if (a == "--no-fm") config.fm_card = false;
    else if (a == "--no-mouse") config.mouse = false;
    else if (a == "--console-log" && has_value) log_path = args[++i];
    else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (script.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::vector<Action> actions;
  int status = 0;
  if (!read_script(script, &actions, &status)) return status;
  if (!log_path.empty()) {
    console_log = std::fopen(log_path.c_str(), "wb");
    console_log_name = log_path;
    if (!console_log) {
      std::fprintf(stderr, "voqtool edit: cannot write %s: %s\n", log_path.c_str(), std::strerror(errno));
      return 1;
    }
    // Every byte reaches the file even when the editor ends the process.
    std::setvbuf(console_log, nullptr, _IONBF, 0);
  }
  if (!dir.empty() && chdir(dir.c_str()) != 0) {
    std::fprintf(stderr, "voqtool edit: cannot enter %s: %s\n", dir.c_str(), std::strerror(errno));
    return 1;
  }
  pc::machine_reset(config);
  if (console_log) pc::console_set_tap(log_console_byte);
  // The script starts when the menu is first up: before that the editor reads neither the
  // mouse nor the keys, and a click would be lost. An editor that ends before its menu (no
  // mouse, no graphics) ends the session with it.
  script_actions = std::move(actions);
  voqbrush::set_menu_ready_hook(queue_script);
  voqbrush::voqbrush_main(nullptr);
}

std::string edit_help() {
  return "Runs voqbrush's own start-up, menu and tools on the headless machine in virtual time, in\n"
         "directory DIR (default: the current one; the script's file names are taken there too), with\n"
         "the mouse and the keyboard driven by SCRIPT. The exit status is the editor's.\n"
         "  --adapter A         vga (default), ega256, ega192, ega128, ega64, egamono or none\n"
         "  --no-fm             no FM card;  --no-mouse: no mouse driver\n"
         "  --console-log FILE  every byte the editor sends to the console, raw\n"
         "\n"
         "SCRIPT: one action a line; '#' starts a comment (after a blank, and not in type and key\n"
         "lines); blank lines are skipped. The first action starts when the menu is first up, each\n"
         "other one when the one before has ended (times in virtual milliseconds):\n"
         "  move X Y            pointer to (X, Y) in pixels of the current mode; then 200 ms\n"
         "  down B, up B        press or release B: left, right, middle or both; then 100 ms\n"
         "  click X Y [B]       move; 100 ms; down B; 100 ms; up B; 300 ms (B: left)\n"
         "  type \"TEXT\"         a key a character, 30 ms apart (\\r \\n \\t \\b \\e \\xHH \\\\ \\\"); then 500 ms\n"
         "  key NAME            esc enter backspace tab space up down left right home end pgup pgdn\n"
         "                      ins del f1-f10 ctrl-c ctrl-break ctrl-s ctrl-q, or one character; then 300 ms\n"
         "  wait MS             nothing happens for MS ms\n"
         "  snapshot FILE.png   the picture the screen shows now, mouse cursor included\n"
         "  close               the window is closed now (unsaved commands go to a recovery file)\n"
         "When the script is used up, 10 virtual seconds pass and then the window is closed.\n"
         "A script that cannot be read, or a malformed line (one longer than 4096 bytes too), is\n"
         "reported, the line with its number, with status 2 before anything runs. A snapshot or a\n"
         "console log that cannot be written is said at once; the session goes on and ends with 1.\n";
}

// The option list appears here, in kUsage and in edit_help; a new option has to be added to all
// three as well as to run_edit.
const Registration reg({"edit",
                        "SCRIPT [--dir DIR] [--adapter A] [--no-fm] [--no-mouse] [--console-log FILE]: run the "
                        "editor headless, driven by a script",
                        run_edit, edit_help});

}  // namespace
}  // namespace voqtool
