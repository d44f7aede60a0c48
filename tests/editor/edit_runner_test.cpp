// voqtool edit end to end: the editor's own start-up, menu and tools driven by a script in a
// directory of its own; what it saves, the recovery file a close leaves, the script's errors,
// and the example sessions.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace {

namespace fs = std::filesystem;

class EditRunner : public testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/voqbrush-edit-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string get(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(const std::string& name) const { return fs::exists(path(name)); }

  // Runs the script (text) in the directory with extra options; returns the exit status and
  // keeps standard error in err_.
  int edit(const std::string& script, const std::string& options = "") {
    put("session.script", script);
    const std::string cmd = std::string(VOQTOOL_PATH) + " edit " + path("session.script") + " --dir " + dir_ + " " +
                            options + " 2>" + path("stderr.txt");
    const int status = std::system(cmd.c_str());
    err_ = get("stderr.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Writes ready.sh, which defines `ready PID LOG` for the shell commands of the tests that
  // signal a session: it waits (at most a minute) until the session's process has its handlers
  // for SIGHUP, SIGINT and SIGTERM in place and its console log shows the menu drawn for the
  // third time (after the Load and the Erase Last of kLoad + kEraseLast): the session then
  // waits with unsaved commands. Returns the script's path.
  std::string ready_script() const {
    put("ready.sh",
        "ready() {\n"
        "  local i n cgt\n"
        "  for i in $(seq 1200); do\n"
        "    cgt=$(sed -n 's/^SigCgt:[[:space:]]*//p' /proc/$1/status 2>/dev/null)\n"
        "    n=$(grep -ao 'VOQ Brush v0.05' \"$2\" 2>/dev/null | wc -l)\n"
        "    if [ -n \"$cgt\" ] && [ $((0x$cgt & 0x4003)) -eq $((0x4003)) ] && [ \"$n\" -ge 3 ]; then return 0; fi\n"
        "    sleep 0.05\n"
        "  done\n"
        "  echo \"session $1 not ready\" >&2\n"
        "  return 1\n"
        "}\n");
    return path("ready.sh");
  }

  std::string dir_, err_;
};

// Menu rows (first column): Quit 0, Load 1, Save 2, Draw screen 4, Erase Last command 20.
const std::string kLoad = "click 100 21\ntype \"in.voq\\r\"\n";
const std::string kDraw = "click 100 63\nclick 320 175\n";
// Erase-last: the removal on entry, the picture ended by a click, then a key leaves.
const std::string kEraseLast = "click 100 287\nclick 320 175\nkey x\n";
const std::string kQuit = "click 100 7\nclick 320 175 right\n";
const std::string kPicture = "Hi\r\nI#C>1,15:L>0,0,100,100:A>3:";
const std::string kErased = "Hi\r\nI#C>1,15:L>0,0,100,100:";

TEST_F(EditRunner, LoadDrawEraseLastAndSaveByteForByte) {
  put("in.voq", kPicture);
  const std::string script = "wait 500  # the menu first\n" + kLoad + kDraw + kEraseLast +
                             "click 100 35 # Save\ntype \"out.voq\\r\"\n" + kQuit;
  EXPECT_EQ(edit(script, "--console-log " + path("console.log")), 0) << err_;
  EXPECT_EQ(get("out.voq"), kErased);
  EXPECT_EQ(get("in.voq"), kPicture);
  EXPECT_FALSE(exists("voqbrush-recovered.voq"));
  // The console saw the picture's text and the prompts.
  const std::string console = get("console.log");
  EXPECT_NE(console.find("Enter Filename to load -> in.voq"), std::string::npos);
  EXPECT_NE(console.find("Hi"), std::string::npos);
  EXPECT_NE(console.find("Last VOQ Command Erased."), std::string::npos);
}

TEST_F(EditRunner, UnsavedCommandsGoToARecoveryFileWhenTheWindowCloses) {
  struct Case {
    const char* what;
    std::string ending;
  };
  const Case cases[] = {
      {"closed by the script", "close\n"},
      {"the script used up", ""},
  };
  for (const Case& c : cases) {
    fs::remove(path("voqbrush-recovered.voq"));
    put("in.voq", kPicture);
    EXPECT_EQ(edit("wait 500\n" + kLoad + kEraseLast + c.ending), 0) << c.what;
    EXPECT_EQ(get("voqbrush-recovered.voq"), kErased) << c.what;
    EXPECT_NE(err_.find("voqbrush-recovered.voq"), std::string::npos) << c.what;
  }
}

TEST_F(EditRunner, ASignalWritesTheRecoveryFileAndEndsWithStatusZero) {
  for (const char* signal : {"TERM", "HUP", "INT"}) {
    fs::remove(path("voqbrush-recovered.voq"));
    put("in.voq", kPicture);
    put("session.script", "wait 500\n" + kLoad + kEraseLast + "wait 100000000\n");
    // The signal comes once the session waits with its commands unsaved. Job control, so that
    // the background session does not start with SIGINT ignored.
    const std::string cmd = "bash -c 'set -m; . " + ready_script() + "; " + std::string(VOQTOOL_PATH) + " edit " +
                            path("session.script") + " --dir " + dir_ + " --console-log " + path("console.log") + " 2>" +
                            path("stderr.txt") + " & pid=$!; ready $pid " + path("console.log") + " || exit 97; kill -" +
                            signal + " $pid; wait $pid' 2>/dev/null";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << signal;
    EXPECT_EQ(WEXITSTATUS(status), 0) << signal << ": " << get("stderr.txt");
    EXPECT_EQ(get("voqbrush-recovered.voq"), kErased) << signal;
  }
}

// The directory the editor works in is removed while it runs (a share or a stick gone): the
// unsaved commands go to the home directory instead, named on standard error.
TEST_F(EditRunner, ARecoveryFileGoesHomeWhenTheDirectoryTakesNone) {
  fs::create_directories(path("work"));
  fs::create_directories(path("home"));
  put("work/in.voq", kPicture);
  put("session.script", "wait 500\n" + kLoad + kEraseLast + "wait 100000000\n");
  const std::string cmd = "bash -c 'set -m; . " + ready_script() + "; HOME=" + path("home") + " " +
                          std::string(VOQTOOL_PATH) + " edit " + path("session.script") + " --dir " + path("work") +
                          " --console-log " + path("console.log") + " 2>" + path("stderr.txt") + " & pid=$!; ready $pid " +
                          path("console.log") + " || exit 97; rm -rf " + path("work") +
                          "; kill -TERM $pid; wait $pid' 2>/dev/null";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  const std::string err = get("stderr.txt");
  EXPECT_EQ(WEXITSTATUS(status), 0) << err;
  EXPECT_EQ(get("home/voqbrush-recovered.voq"), kErased) << err;
  EXPECT_NE(err.find(path("home") + "/voqbrush-recovered.voq"), std::string::npos) << err;
}

TEST_F(EditRunner, ARecoveryFileIsNeverOverwritten) {
  put("voqbrush-recovered.voq", "older");
  put("voqbrush-recovered-2.voq", "older still");
  put("in.voq", kPicture);
  EXPECT_EQ(edit("wait 500\n" + kLoad + kEraseLast + "close\n"), 0);
  EXPECT_EQ(get("voqbrush-recovered.voq"), "older");
  EXPECT_EQ(get("voqbrush-recovered-2.voq"), "older still");
  EXPECT_EQ(get("voqbrush-recovered-3.voq"), kErased);
  // At start the editor named the newest recovery file there.
  EXPECT_NE(err_.find("voqbrush-recovered-2.voq holds commands recovered"), std::string::npos) << err_;
}

// The script's first action comes when the menu is up, however long the start-up takes: a
// click at the very start is not lost.
TEST_F(EditRunner, AClickAtTheStartReachesTheMenu) {
  for (const char* options : {"", "--no-fm"}) {  // without a card the start-up says so for a second
    put("in.voq", kPicture);
    fs::remove(path("out.voq"));
    EXPECT_EQ(edit(kLoad + "click 100 35\ntype \"out.voq\\r\"\n" + kQuit, options), 0) << options << ": " << err_;
    EXPECT_EQ(get("out.voq"), kPicture) << options;
  }
}

// Past the file-size limit (a disk quota, `ulimit -f`) a save fails as a full disk does: its
// message on the screen and standard error, no partial or hidden file left, and the editor
// goes on to its quit.
TEST_F(EditRunner, ASaveBeyondTheFileSizeLimitIsAWriteError) {
  fs::create_directories(path("home"));
  fs::create_directories(path("tmp"));
  std::string big = "\r\nI#";
  while (big.size() < 20000) big += "L>100,100,200,150:";
  put("in.voq", big + "C>1,2:");
  put("session.script", "wait 500\n" + kLoad + kEraseLast + "click 100 35\ntype \"out.voq\\r\"\n" + kQuit);
  // A limit of 8 KB; SIGXFSZ as a shell leaves it (its default ends the process).
  const std::string cmd = "bash -c 'ulimit -f 8; trap - XFSZ; HOME=" + path("home") + " TMPDIR=" + path("tmp") + " exec " +
                          VOQTOOL_PATH + " edit " + path("session.script") + " --dir " + dir_ + "' 2>" + path("stderr.txt");
  const int status = std::system(cmd.c_str());
  const std::string err = get("stderr.txt");
  ASSERT_TRUE(WIFEXITED(status)) << err;
  // The limit stops the recovery file too: the commands are lost, said, and the status is 1.
  EXPECT_EQ(WEXITSTATUS(status), 1) << err;
  EXPECT_NE(err.find("voqbrush: the unsaved commands are lost\n"), std::string::npos) << err;
  EXPECT_NE(err.find("voqbrush: WRITE Error file not fully saved! (out.voq: File too large)"), std::string::npos) << err;
  EXPECT_FALSE(exists("out.voq"));
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_NE(e.path().filename().string().front(), '.') << "left behind: " << e.path();
  EXPECT_EQ(get("in.voq"), big + "C>1,2:");
}

// A confirmed Quit keeps commands not saved in a recovery file, as every other way out does.
TEST_F(EditRunner, QuitWithUnsavedCommandsWritesTheRecoveryFile) {
  struct Case {
    const char* what;
    std::string script;
    bool recovered;
  };
  const Case cases[] = {
      {"erased, then quit", "wait 500\n" + kLoad + kEraseLast + kQuit, true},
      {"erased, saved, then quit", "wait 500\n" + kLoad + kEraseLast + "click 100 35\ntype \"out.voq\\r\"\n" + kQuit, false},
      {"loaded, then quit", "wait 500\n" + kLoad + kQuit, false},
  };
  for (const Case& c : cases) {
    fs::remove(path("voqbrush-recovered.voq"));
    put("in.voq", kPicture);
    EXPECT_EQ(edit(c.script), 0) << c.what;
    EXPECT_EQ(exists("voqbrush-recovered.voq"), c.recovered) << c.what;
    EXPECT_EQ(err_.find("unsaved commands written to voqbrush-recovered.voq") != std::string::npos, c.recovered)
        << c.what << ": " << err_;
    if (c.recovered) {
      EXPECT_EQ(get("voqbrush-recovered.voq"), kErased) << c.what;
    }
  }
}

// Editors in one directory closed at the same moment (a logout): each keeps its commands in a
// recovery file of its own, named on its standard error.
TEST_F(EditRunner, EditorsClosedAtOnceEachWriteTheirOwnRecoveryFile) {
  constexpr int kEditors = 10;
  fs::create_directories(path("home"));
  put("in.voq", kPicture);
  put("session.script", "wait 500\n" + kLoad + kEraseLast + "wait 100000000\n");
  // Every session has its own standard error and console log; once all of them wait with
  // their commands unsaved, one kill ends them all.
  const std::string cmd = "bash -c 'set -m; . " + ready_script() + "; pids=(); for k in $(seq " +
                          std::to_string(kEditors) + "); do HOME=" + path("home") + " " + VOQTOOL_PATH + " edit " +
                          path("session.script") + " --dir " + dir_ + " --console-log " + path("console") + "$k.log 2>" +
                          path("err") + "$k.txt & pids+=($!); done; for k in $(seq " + std::to_string(kEditors) +
                          "); do ready ${pids[k-1]} " + path("console") + "$k.log || exit 97; done; kill -TERM ${pids[@]}; "
                          "wait ${pids[@]}' 2>/dev/null";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::set<std::string> named;
  for (int k = 1; k <= kEditors; ++k) {
    const std::string err = get("err" + std::to_string(k) + ".txt");
    const std::string said = "voqbrush: unsaved commands written to ";
    const size_t at = err.find(said);
    ASSERT_NE(at, std::string::npos) << err;
    named.insert(err.substr(at + said.size(), err.find('\n', at) - at - said.size()));
  }
  EXPECT_EQ(named.size(), static_cast<size_t>(kEditors));
  for (const std::string& name : named) EXPECT_EQ(get(name), kErased) << name;
  EXPECT_TRUE(exists("voqbrush-recovered.voq"));
  for (int k = 2; k <= kEditors; ++k) EXPECT_TRUE(exists("voqbrush-recovered-" + std::to_string(k) + ".voq")) << k;
  EXPECT_TRUE(fs::is_empty(path("home")));
}

TEST_F(EditRunner, NoRecoveryFileWhenNothingIsUnsaved) {
  struct Case {
    const char* what;
    std::string script;
  };
  const Case cases[] = {
      {"saved, then closed", "wait 500\n" + kLoad + kEraseLast + "click 100 35\ntype \"out.voq\\r\"\nclose\n"},
      {"loaded and drawn only", "wait 500\n" + kLoad + kDraw + "close\n"},
      {"nothing done", "wait 500\nclose\n"},
  };
  for (const Case& c : cases) {
    put("in.voq", kPicture);
    EXPECT_EQ(edit(c.script), 0) << c.what;
    EXPECT_FALSE(exists("voqbrush-recovered.voq")) << c.what;
    EXPECT_EQ(err_.find("recovered"), std::string::npos) << c.what << ": " << err_;
  }
}

TEST_F(EditRunner, AMalformedLineIsReportedBeforeAnythingRuns) {
  struct Case {
    std::string script;
    std::string says;
  };
  const Case cases[] = {
      {"wait 500\n# fine\n\nclick 100\n", "session.script:4:"},
      {"move 1 2\nwait -5\n", "session.script:2:"},
      {"down sideways\n", "session.script:1:"},
      {"type \"unclosed\n", "session.script:1:"},
      {"type \"bad \\q escape\"\n", "session.script:1:"},
      {"key shift-f11\n", "session.script:1:"},
      {"close now\n", "session.script:1:"},
      {"jump 3\n", "session.script:1:"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(edit(c.script, "--console-log " + path("console.log")), 2) << c.script;
    EXPECT_NE(err_.find(c.says), std::string::npos) << c.script << ": " << err_;
    EXPECT_FALSE(exists("console.log")) << c.script;  // the editor never started
  }
}

TEST_F(EditRunner, TheMachineOptionsReachTheStartUp) {
  struct Case {
    const char* options;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"--no-mouse", 1, "requires a Microsoft tm compatible MOUSE"},
      {"--adapter ega128", 1, "Sorry, your graphics card is not supported."},
      {"--adapter none", 1, "cannot be set up"},
      {"--adapter ega256 --no-fm", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(edit("wait 1500\n" + kQuit, std::string(c.options) + " --console-log " + path("console.log")), c.status)
        << c.options;
    EXPECT_NE(err_.find(c.says), std::string::npos) << c.options << ": " << err_;
  }
  EXPECT_NE(get("console.log").find("Adlib (tm) board not found!"), std::string::npos);
}

// A picture whose replay takes time: ten sound effects, each followed by a line of text.
std::string slow_picture() {
  std::string s = "START";
  for (int i = 0; i < 10; ++i) s += "\r\nI#b>5:\r\nT" + std::to_string(i);
  return s + "END";
}

TEST_F(EditRunner, BreaksNeverEndTheEditorNorShowABreakMark) {
  struct Case {
    const char* what;
    std::string script;
    const char* shows;      // in the console
    const char* not_shown;  // not in the console
  };
  const std::string quit_and_save = "click 100 35\ntype \"out.voq\\r\"\n" + kQuit;
  const Case cases[] = {
      {"at the menu", "wait 500\nkey ctrl-c\nkey ctrl-break\ntype \"\\x03\"\n" + kQuit, "Quit VOQ BRUSHER", "^C"},
      {"in a prompt: ignored, the line goes on",
       "wait 500\nclick 100 21\ntype \"in\"\nkey ctrl-c\nkey ctrl-break\ntype \".voq\\r\"\n" + quit_and_save,
       "Enter Filename to load -> in.voq\r\n", "^C"},
      {"during a replay: Ctrl-C ends it, after the keys typed before it",
       "wait 500\nclick 100 21\ntype \"slow.voq\\r\"\nclick 100 63\nwait 200\ntype \"ab\\x03\"\nwait 60000\n"
       "click 320 175\n" + quit_and_save,
       "START\r\nT0", "T9END"},
      {"during a replay: Ctrl-Break does not end it",
       "wait 500\nclick 100 21\ntype \"slow.voq\\r\"\nclick 100 63\nwait 200\nkey ctrl-break\nwait 60000\n"
       "click 320 175\n" + quit_and_save,
       "T9END", "^C"},
  };
  put("in.voq", kPicture);
  put("slow.voq", slow_picture());
  for (const Case& c : cases) {
    fs::remove(path("out.voq"));
    EXPECT_EQ(edit(c.script, "--console-log " + path("console.log")), 0) << c.what;
    const std::string console = get("console.log");
    EXPECT_NE(console.find(c.shows), std::string::npos) << c.what;
    EXPECT_EQ(console.find(c.not_shown), std::string::npos) << c.what;
    EXPECT_EQ(console.find("^C"), std::string::npos) << c.what;
    EXPECT_NE(console.find("Quit VOQ BRUSHER"), std::string::npos) << c.what;  // it ran on to the quit
  }
  // The prompt's name was typed whole: the loaded picture was saved again.
  put("out.voq", "");
  EXPECT_EQ(edit(cases[1].script), 0);
  EXPECT_EQ(get("out.voq"), kPicture);
}

TEST_F(EditRunner, ASnapshotShowsTheScreenWithTheMouseCursor) {
  EXPECT_EQ(edit("wait 500\nmove 300 300\nsnapshot shot.png\nclose\n"), 0) << err_;
  int w = 0, h = 0, n = 0;
  unsigned char* rgb = stbi_load(path("shot.png").c_str(), &w, &h, &n, 3);
  ASSERT_NE(rgb, nullptr);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 350);
  // The menu is black around (300, 300), away from its grid and text; the arrow is not.
  int lit_near_pointer = 0, lit_elsewhere = 0;
  for (int y = 300; y < 312; ++y) {
    for (int x = 300; x < 308; ++x) lit_near_pointer += rgb[(y * w + x) * 3] != 0;
    for (int x = 330; x < 338; ++x) lit_elsewhere += rgb[(y * w + x) * 3] != 0;
  }
  stbi_image_free(rgb);
  EXPECT_GT(lit_near_pointer, 5);
  EXPECT_EQ(lit_elsewhere, 0);
}

// The example sessions: each script and the exact file it must leave.
TEST_F(EditRunner, ExampleSessions) {
  const fs::path examples = fs::path(__FILE__).parent_path() / "examples";
  for (const char* name : {"rectangle", "colour-hollows"}) {
    std::ifstream in(examples / (std::string(name) + ".script"), std::ios::binary);
    const std::string script(std::istreambuf_iterator<char>(in), {});
    std::ifstream out(examples / (std::string(name) + ".OUT.VOQ"), std::ios::binary);
    const std::string expected(std::istreambuf_iterator<char>(out), {});
    fs::remove(path("OUT.VOQ"));
    EXPECT_EQ(edit(script), 0) << name;
    EXPECT_EQ(get("OUT.VOQ"), expected) << name;
  }
}

}  // namespace
