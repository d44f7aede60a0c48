// Scripts for the dialog and tool tests written as short steps, so that a table row can say
// what the user does: "box 2" (a left click on box 2 of the numbered-box chooser), "left",
// "right" and "both" (a click away from the boxes), "type 25\r", "key 0 72" (a BIOS entry:
// ASCII and scan code), "move 10 20", "down left", "up left", "wait 500".
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "platform/machine/machine_parts.h"

namespace voqbrush {

// The recorder's text for commands recorded on one fresh line.
inline std::string line_of(const std::string& commands) {
  return commands.empty() ? std::string() : "\r\nI#" + commands;
}

// A text the console was given, where it was to begin (1-based column and row; 0: any).
struct Printed {
  std::string text;
  int column = 0, row = 0;
};

// Everything the console is given while a test runs, with the text position of each byte.
struct ConsoleLog {
  std::string bytes;
  std::vector<std::pair<int, int>> at;
  static ConsoleLog& now() {
    static ConsoleLog log;
    return log;
  }
  // Whether `p` was printed through standard output (at its position when it names one);
  // standard output writes each '\n' of the text as CR LF.
  bool has(const Printed& p) const {
    std::string text;
    for (char c : p.text) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (size_t i = bytes.find(text); i != std::string::npos; i = bytes.find(text, i + 1))
      if (p.column == 0 || at[i] == std::make_pair(p.column, p.row)) return true;
    return false;
  }
};

class ScriptedEditorTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ConsoleLog::now() = {};
    pc::console_set_tap([](int c) {
      ConsoleLog::now().bytes += static_cast<char>(c);
      ConsoleLog::now().at.emplace_back(pc::wherex(), pc::wherey());
    });
    // A dialog that still waits when the script is used up is a failure, not a quiet exit.
    pc::host_set_close_hook([] {
      std::fprintf(stderr, "the script is used up while the editor still waits for input\n");
      std::_Exit(1);
    });
  }
  void TearDown() override {
    pc::host_set_close_hook(nullptr);
    pc::console_set_tap(nullptr);
  }

  static int button_number(const std::string& name) {
    if (name == "left") return 0;
    if (name == "right") return 1;
    return 2;
  }

  void run(const std::vector<std::string>& steps) {
    for (const std::string& step : steps) {
      std::istringstream in(step);
      std::string verb;
      in >> verb;
      if (verb == "box") {
        int k;
        in >> k;
        click(320, 118 + 14 * k);
      } else if (verb == "left" || verb == "right") {
        click(320, 60, button_number(verb));
      } else if (verb == "both") {
        move(320, 60);
        down_both();
        up_both();
        wait(200);
      } else if (verb == "type") {
        type(step.substr(5));
      } else if (verb == "key") {
        int ascii, scan = 0;
        in >> ascii >> scan;
        key(static_cast<uint8_t>(ascii), static_cast<uint8_t>(scan));
      } else if (verb == "move") {
        int x, y;
        in >> x >> y;
        move(x, y);
      } else if (verb == "down" || verb == "up") {
        std::string b;
        in >> b;
        if (b == "both") {
          verb == "down" ? down_both() : up_both();
        } else {
          verb == "down" ? down(button_number(b)) : up(button_number(b));
        }
      } else if (verb == "wait") {
        int ms;
        in >> ms;
        wait(static_cast<uint64_t>(ms));
      } else if (verb == "click") {
        int x, y;
        in >> x >> y;
        std::string b = "left";
        in >> b;
        click(x, y, button_number(b));
      } else {
        ADD_FAILURE() << "unknown step " << step;
      }
    }
  }
};

}  // namespace voqbrush
