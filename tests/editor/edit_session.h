// A whole editor session run by voqtool edit from the menu: the script's building blocks
// (menu items, the numbered-box chooser, both buttons) and the run itself, which gives the
// editor's exit status and the bytes it saved as OUT.VOQ.
#pragma once
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace edit_session {

// Menu item n: the middle of its row in the first column (0..23) or the second (24..29).
inline std::string item(int n) {
  const int x = n < 24 ? 100 : 300, row = n < 24 ? n : n - 24;
  return "click " + std::to_string(x) + " " + std::to_string(14 * row + 7) + "\n";
}
// A click on box k of the numbered-box chooser.
inline std::string box(int k) { return "click 320 " + std::to_string(118 + 14 * k) + "\n"; }
// Both buttons at once, which leaves a tool.
inline const std::string kBoth = "down both\nwait 100\nup both\nwait 300\n";

struct Result {
  int status;         // the editor's exit status, -1 when it did not exit
  std::string saved;  // OUT.VOQ's bytes (empty when it was not written)
};

// Runs script in dir through voqtool edit and reads back dir/OUT.VOQ.
inline Result run(const std::filesystem::path& dir, const std::string& script) {
  { std::ofstream(dir / "session.script") << script; }
  const std::string command = std::string(VOQTOOL_PATH) + " edit '" + (dir / "session.script").string() +
                              "' --dir '" + dir.string() + "' >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream saved(dir / "OUT.VOQ", std::ios::binary);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
          std::string((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>())};
}

}  // namespace edit_session
