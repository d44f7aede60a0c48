// The arc tools, the text tool, the style dialog and the settings dialogs end to end: a whole
// editor session run by voqtool edit from the menu, saved and compared byte for byte.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "edit_session.h"
#include "tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using namespace edit_session;

TEST(ArcsTextSession, SavedFileHoldsWhatEachToolAndDialogRecorded) {
  const TempFolder folder("arcs_text_session");
  const fs::path& dir = folder.path;
  const std::string script =
      "wait 500\n" +
      // ARC: arm, centre, radius 40, the start angle steered to 250.
      item(27) + "click 100 80\nclick 100 80\nclick 140 80\nmove 200 80\nclick 250 80\n" + kBoth +
      // Elliptical ARC: the right button swaps to the end angle.
      item(28) + "click 5 5\nclick 300 150\nclick 350 180\nmove 60 150\nclick 120 150 right\nmove 200 150\nclick 45 150\n" + kBoth +
      // Write plotted Text: the start press, a typed text with a mistake mended, the placement.
      item(25) + "click 5 5\ntype \"Hj\\bi!\"\nmove 150 90\nclick 200 100\n" + kBoth +
      item(12) + "click 320 175 right\n" +                                            // drawing Mode: XOR
      item(24) + box(2) + box(4) + "type \"255\\r\"\ntype \"257\\r\"\n" + box(1) + box(0) +  // custom line
      item(26) + box(3) + box(2) + box(0) + box(0) +                                  // text style
      item(13) + "click 320 175\n" +                                                  // Hollows: solids
      item(11) + "click 320 175 right\n" +                                            // Init: palette
      item(15) + "click 320 175\n" +                                                  // Screen Clear
      item(16) + "type \"5\\r\"\n" +                                                  // Timed Pause
      item(14) + "type \"3\\r\"\nwait 1500\ntype \"y\\r\"\n" +                        // Sound effect 3
      item(29) + "type \"10\\r\"\ntype \"5\\r\"\nwait 6000\ntype \"y\\r\"\n" +        // Position Cursor
      item(19) + box(1) +                                                             // Resolution: low
      item(2) + "type \"OUT.VOQ\\r\"\n" + item(0) + "click 320 175 right\n";        // Save, Quit
  const Result run_result = run(dir, script);
  EXPECT_EQ(run_result.status, 0);
  const std::string& bytes = run_result.saved;
  // The text opens a line of its own; the commands after it follow its '@'.
  EXPECT_EQ(bytes,
            "\r\nI#K>100,80,40,250,90:J>300,150,50,30,120,45:"
            "\r\nI#W>200,100,Hi!@M>2:T>2,4,255,257,1:E>3,2,0:H>0:"
            "\r\nI#I>1:s>0:t>5:b>3:p>10,5:"
            "\r\nI#R>1:");
}

// The text tool in a real window under a virtual X server: a text typed with the keyboard
// and placed with a click reaches the saved file. Skipped where Xvfb or xdotool is missing.
TEST(TextToolWindow, TypedTextPlacedAndSaved) {
  const TempFolder folder("text_window");
  const fs::path& dir = folder.path;
  const std::string command = std::string(EDITOR_TEST_DIR) + "/text_window_run.sh '" + VOQBRUSH_PATH + "' '" +
                              dir.string() + "'";
  FILE* run = ::popen(command.c_str(), "r");
  ASSERT_NE(run, nullptr);
  std::string bytes;
  char chunk[256];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, run)) > 0;) bytes.append(chunk, n);
  const int status = ::pclose(run);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(bytes, "\r\nI#W>200,100,Hi@");
}

}  // namespace
