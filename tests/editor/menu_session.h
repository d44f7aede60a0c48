// For the tests of the editor's own loops (menu, erase-last): everything the console is given,
// with the machine time of each byte, and a close hook that ends a loop that waits for more
// input than its script gives (instead of ending the test process).
#pragma once
#include <string>
#include <vector>

#include "editor/menu.h"
#include "editor_fixture.h"
#include "platform/machine/machine_parts.h"

namespace voqbrush {

// Thrown by the close hook: the script was used up while the editor still waited.
struct ScriptUsedUp {};

class MenuTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    capture();
  }
  // Logs the console from now on, and the script's end throws.
  void capture() {
    console().clear();
    times().clear();
    pc::console_set_tap([](int c) {
      console() += static_cast<char>(c);
      times().push_back(pc::machine_cycles());
    });
    pc::host_set_close_hook([] { throw ScriptUsedUp{}; });
    settle();
  }
  // The menu puts the pointer in the middle when it draws itself: the script's first move
  // comes after that.
  void settle() { wait(300); }
  void TearDown() override {
    pc::console_set_tap(nullptr);
    pc::host_set_close_hook(nullptr);
  }
  static std::string& console() {
    static std::string text;
    return text;
  }
  static std::vector<uint64_t>& times() {
    static std::vector<uint64_t> at;
    return at;
  }
  // How often `what` was written to the console.
  static int count(const std::string& what) {
    int n = 0;
    for (size_t at = console().find(what); at != std::string::npos; at = console().find(what, at + 1)) ++n;
    return n;
  }
  // The machine time at which the k-th (from 0) `what` began to be written; UINT64_MAX if never.
  static uint64_t time_of(const std::string& what, int k) {
    size_t at = console().find(what);
    for (; at != std::string::npos && k > 0; --k) at = console().find(what, at + 1);
    return at == std::string::npos ? UINT64_MAX : times()[at];
  }

  // Menu positions of some items (first column, the middle of their row).
  static constexpr int kQuitY = 7, kLoadY = 21, kSaveY = 35, kEraseAllY = 49, kDrawY = 63, kEraseLastY = 287;
  // The answer to a confirmation: a click, in the middle of the screen.
  void answer(int button) { click(320, 175, button); }
  void answer_both() {
    move(320, 175);
    down_both();
    up_both();
    wait(200);
  }
  // Quits the menu; do_menu returns.
  void quit() {
    click(100, kQuitY);
    answer(1);
  }
  // Runs the menu to its quit; false if the script was used up first.
  bool run_menu() {
    pc::script_close(at_ + pc::ms_cycles(10000));
    try {
      do_menu();
      return true;
    } catch (ScriptUsedUp) {
      return false;
    }
  }
  static constexpr const char* kMenuTop = "   Quit VOQ BRUSH";
};

}  // namespace voqbrush
