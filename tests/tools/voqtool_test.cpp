// voqtool trace and render as programs: arguments, keys, exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int status;
  std::string out;
};

ToolRun run(const std::string& args) {
  std::string cmd = std::string(VOQTOOL_PATH) + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ToolRun r{-1, ""};
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

class Voqtool : public testing::Test {
 protected:
  void SetUp() override {
    folder = std::make_unique<TempFolder>("voqtool_test");
    dir = folder->path;
  }
  void TearDown() override { folder.reset(); }
  std::string file(const char* name, const std::string& bytes) {
    std::string p = (dir / name).string();
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  std::unique_ptr<TempFolder> folder;
  fs::path dir;
};

TEST_F(Voqtool, TraceWithKeys) {
  std::string f = file("in.voq", "I#<>1,1,1:");
  struct Case {
    const char* keys;
    const char* expected;
  };
  const Case cases[] = {
      // The replay driver takes the first key after the 'I'; the rest reach the input.
      {" --keys 'zab\\r'", "out 6162\ncmd < 1 1 1\nout 61620d\n"},
      {" --keys 'z\\x41\\\\\\r'", "out 415c\ncmd < 1 1 1\nout 415c0d\n"},
      // \x takes one or two hex digits; a backslash before anything else stands for itself.
      {" --keys 'z\\x4a\\x4\\r'", "out 4a\ncmd < 1 1 1\nout 4a0d\n"},
      {" --keys 'z\\xZZ\\q\\r'", "out 5c785a5a5c71\ncmd < 1 1 1\nout 5c785a5a5c710d\n"},
      {" --keys 'z\\'", "out 5c\ncmd < 1 1 1\nout 5c0d\n"},
      // More keys than the BIOS buffer holds follow as the replay takes them out.
      {" --keys 'zabcdefghijklmnopqrstuvwxy\\r'",
       "out 6162636465666768696a6b6c6d6e6f70717273747576777879\ncmd < 1 1 1\n"
       "out 6162636465666768696a6b6c6d6e6f707172737475767778790d\n"},
      // Without keys an Enter comes after a minute of virtual time.
      {"", "cmd < 1 1 1\nout 0d\n"},
  };
  for (const Case& c : cases) {
    ToolRun r = run("trace " + f + c.keys);
    EXPECT_EQ(r.status, 0) << c.keys;
    EXPECT_EQ(r.out, c.expected) << c.keys;
  }
}

TEST_F(Voqtool, UnreadableFileIsOneLineAndStatusOne) {
  for (const char* tool : {"trace", "render"}) {
    ToolRun r = run(std::string(tool) + " " + (dir / "missing.voq").string());
    EXPECT_EQ(r.status, 1) << tool;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  }
}

TEST_F(Voqtool, RenderWritesAPngBesideTheInput) {
  std::string f = file("pic.voq", "I#C>1,4:L>0,0,639,349:");
  ToolRun r = run("render " + f);
  EXPECT_EQ(r.status, 0) << r.out;
  std::ifstream png((dir / "pic.png").string(), std::ios::binary);
  char magic[8] = {};
  png.read(magic, 8);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  r = run("render " + f + " --ega -o " + (dir / "other.png").string());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(fs::exists(dir / "other.png"));
}

}  // namespace

namespace {

// view's line speed is a whole number of bits per second; anything else is a usage error
// (given before any window opens).
TEST_F(Voqtool, ViewRejectsABadLineSpeed) {
  const std::string f = file("a.voq", "x");
  for (const char* baud : {"--baud", "--baud -1", "--baud 2400x", "--baud 99999999", "--baud ''"}) {
    ToolRun r = run("view " + f + " " + baud);
    EXPECT_EQ(r.status, 2) << baud;
    EXPECT_EQ(r.out, "usage: voqtool view FILE.voq [--baud N]\n(voqtool view --help tells more)\n") << baud;
  }
}

}  // namespace

// ---- What a user may hand the tools, and how they answer ----

#include <sys/stat.h>

#include <csignal>

#include "tests/platform/files/run_program.h"

namespace {

namespace fs = std::filesystem;

struct Given {
  std::string name, bytes;
};

// A file's bytes as a snapshot keeps them: small ones whole, big ones (a WAV file) by their
// size and hash, so that a failure does not print them.
std::string file_summary(const std::string& bytes) {
  if (bytes.size() <= 256) return "f" + bytes;
  return "f" + std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes));
}

// Every name under dir (links not followed) and what it is.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> s;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    std::string name = e.path().lexically_relative(dir).string();
    if (e.is_symlink()) s[name] = "link " + fs::read_symlink(e.path()).string();
    else if (e.is_directory()) s[name] = "dir";
    else if (e.is_fifo()) s[name] = "fifo";
    else s[name] = file_summary(testrun::slurp(e.path().string()));
  }
  return s;
}

class ToolInput : public testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/voqtool_input_XXXXXX";
    dir = mkdtemp(templ);
  }
  void TearDown() override { fs::remove_all(dir); }
  void put(const std::string& name, const std::string& bytes) {
    fs::create_directories((dir / name).parent_path());
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  testrun::Result tool(const std::vector<std::string>& args, long fsize = -1) {
    testrun::Options opt;
    opt.file_size_limit = fsize;
    return tool(args, opt);
  }
  testrun::Result tool(const std::vector<std::string>& args, testrun::Options opt) {
    std::vector<std::string> argv = {VOQTOOL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    opt.dir = dir.string();
    return testrun::run(argv, opt);
  }
  fs::path dir;
};

std::string random_bytes(size_t n, unsigned seed) {
  std::string s(n, 0);
  uint32_t x = seed;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 16);
  }
  return s;
}

// A picture that draws a line across the screen.
const std::string kPicture = "I#C>1,4:L>0,0,639,349:";

struct BadCase {
  const char* what;
  std::vector<Given> files;            // made before the run
  std::vector<std::string> args;       // after "voqtool"
  int status;
  std::string said;                    // expected on stderr ("" : nothing is required)
  std::vector<std::string> made;       // files the run may make or change
  long fsize = -1;                     // a file-size limit (a disk that fills up)
  int signal = 0;                      // sent half a second after the program catches it (0: none)
  std::string read_only = "";          // a file made read-only; the run is then an unprivileged user's
  std::string fifo = "";               // a named pipe made before the run, with no writer
  std::vector<std::string> env = {};   // NAME=VALUE for the run
};

// An editor session that loads in.voq and saves it as out.voq, then quits.
const std::string kLoadAndSave =
    "wait 500\nclick 100 21\ntype \"in.voq\\r\"\nclick 100 35\ntype \"out.voq\\r\"\nwait 3000\n"
    "click 100 7\nclick 320 175 right\n";

std::vector<BadCase> bad_cases() {
  const std::string big = kPicture + std::string(40000, ' ');
  std::vector<BadCase> cases;
  for (const char* cmd : {"render", "trace", "wav"}) {
    const std::string c = cmd;
    const std::string ext = c == "render" ? ".png" : c == "wav" ? ".wav" : "";
    std::vector<std::string> out_of = ext.empty() ? std::vector<std::string>{} : std::vector<std::string>{"in" + ext};
    cases.push_back({"missing", {}, {c, "none.voq"}, 1, "voqtool " + c + ": cannot read none.voq: No such file or directory\n", {}});
    cases.push_back({"directory", {{"d.voq/x", ""}}, {c, "d.voq"}, 1, "voqtool " + c + ": cannot read d.voq: Is a directory\n", {}});
    cases.push_back({"empty", {{"in.voq", ""}}, {c, "in.voq"}, 0, "", out_of});
    cases.push_back({"random bytes", {{"in.voq", random_bytes(5000, 3)}}, {c, "in.voq", "--max-seconds", "5"}, 0, "", out_of});
    cases.push_back({"cut short", {{"in.voq", "I#C>1,4:L>0,0,63"}}, {c, "in.voq"}, 0, "", out_of});
    cases.push_back({"longer than the editor loads", {{"in.voq", big}}, {c, "in.voq"}, 0,
                     "voqtool " + c + ": in.voq is 40022 bytes; the editor loads only the first 32929, so the rest is not replayed\n",
                     out_of});
    for (const char* bad : {"0", "1e3", "-5", "12x", "99999999999"})
      cases.push_back({"bad --max-seconds", {{"in.voq", kPicture}}, {c, "in.voq", "--max-seconds", bad}, 2,
                       "voqtool " + c + ": bad --max-seconds value '" + bad +
                           "' (whole seconds from 1 to 1000000000)\nusage: voqtool " + c,
                       {}});
    // After "--" a name that starts with '-' is the file.
    cases.push_back({"a file named like an option, after --", {{"-x.voq", kPicture}}, {c, "--", "-x.voq"}, 0, "",
                     ext.empty() ? std::vector<std::string>{} : std::vector<std::string>{"-x" + ext}});
    if (ext.empty()) continue;
    const std::string out = "out" + ext;
    cases.push_back({"output is the input by another spelling", {{"in.voq", kPicture}, {"sub/x", ""}},
                     {c, "in.voq", "-o", "./sub/../in.voq"}, 1,
                     "voqtool " + c + ": cannot write ./sub/../in.voq: it is the input file\n", {}});
    cases.push_back({"output through a symbolic link", {{"in.voq", kPicture}, {"real/old" + ext, "old"}},
                     {c, "in.voq", "-o", "link" + ext}, 0, "", {"real/old" + ext}});
    cases.push_back({"output on a device that takes nothing", {{"in.voq", kPicture}}, {c, "in.voq", "-o", "/dev/full"}, 1,
                     "voqtool " + c + ": cannot write /dev/full: No space left on device\n", {}});
    cases.push_back({"output in a missing directory", {{"in.voq", kPicture}}, {c, "in.voq", "-o", "none/" + out}, 1,
                     "voqtool " + c + ": cannot write none/" + out + ": No such file or directory\n", {}});
    cases.push_back({"a disk that fills up", {{"in.voq", kPicture}, {out, "old"}}, {c, "in.voq", "-o", out}, 1,
                     "voqtool " + c + ": cannot write " + out + ": File too large\n", {}, 600});
    cases.push_back({"an output the user may not write", {{"in.voq", kPicture}, {out, "KEEP"}}, {c, "in.voq", "-o", out},
                     1, "voqtool " + c + ": cannot write " + out + ": Permission denied\n", {}});
    cases.back().read_only = out;
  }
  // A replay stopped by a signal ends with 128 + the signal, and the old output stays.
  const std::string endless_music = "I#&>0,9999,1,100,L,4,x,0,x,199:";
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    cases.push_back({"wav: a long song stopped by a signal", {{"l.voq", endless_music}, {"w.wav", "old"}},
                     {"wav", "l.voq", "-o", "w.wav", "--max-seconds", "3000"}, 128 + sig, "", {}});
    cases.back().signal = sig;
  }
  for (const char* cmd : {"render", "trace", "wav"}) {
    const std::string c = cmd;
    std::vector<std::string> args = {c, "pipe.voq"};
    if (c != "trace") args.insert(args.end(), {"-o", c == "wav" ? "p.wav" : "p.png"});
    cases.push_back({"a pipe nobody writes, stopped by SIGTERM", {{"p.png", "old"}, {"p.wav", "old"}}, args,
                     128 + SIGTERM, "", {}});
    cases.back().signal = SIGTERM;
    cases.back().fifo = "pipe.voq";
  }
  // The editor's Save past the file-size limit says it failed, as for a full disk, and goes on.
  cases.push_back({"edit: Save past the file-size limit", {{"in.voq", kPicture + std::string(3000, ' ')},
                   {"out.voq", "old"}, {"session.script", kLoadAndSave}},
                   {"edit", "session.script", "--console-log", "/dev/null"}, 0, "", {}, 2000});
  // Save over a file the user may not write leaves it as it was.
  cases.push_back({"edit: Save over a file the user may not write",
                   {{"in.voq", kPicture}, {"out.voq", "KEEP"}, {"session.script", kLoadAndSave}},
                   {"edit", "session.script"}, 0, "", {}});
  cases.back().read_only = "out.voq";
  // oplrender: a bare register stream.
  const std::string stream = std::string("\x9c\x04", 2) + std::string("\xb0\x32\x00\xff\x64\x00\xb0\x12\x00", 9);
  cases.push_back({"oplrender: directory", {{"d.bin/x", ""}}, {"oplrender", "d.bin"}, 1,
                   "voqtool oplrender: cannot read d.bin: Is a directory\n", {}});
  cases.push_back({"oplrender: missing", {}, {"oplrender", "none.bin"}, 1,
                   "voqtool oplrender: cannot read none.bin: No such file or directory\n", {}});
  for (const char* device : {"/dev/null", "/dev/zero", "/dev/urandom"})
    cases.push_back({"oplrender: a device", {}, {"oplrender", device, "-o", "d.wav"}, 1,
                     std::string("voqtool oplrender: cannot read ") + device + ": not a regular file (a device or a pipe)\n",
                     {}});
  for (const char* option : {"--write-us", "--write-delay"})
    for (const char* us : {"nan", "inf", "-inf", "1e12", "-1", "3x"})
      cases.push_back({"oplrender: a bad write time", {{"s.bin", stream}}, {"oplrender", "s.bin", option, us}, 2,
                       std::string("voqtool oplrender: bad ") + option + " value '" + us + "'", {}});
  cases.push_back({"oplrender: a VOQ text", {{"SONG.VOQ", "I#N>1,0,11," + stream}}, {"oplrender", "SONG.VOQ"}, 1,
                   "voqtool oplrender: SONG.VOQ is a VOQ text, not a bare register stream (voqtool wav SONG.VOQ plays it)\n", {}});
  cases.push_back({"oplrender: random bytes longer than the limit", {{"r.bin", random_bytes(3000, 5)}},
                   {"oplrender", "r.bin", "--max-seconds", "2"}, 0,
                   "voqtool oplrender: r.bin plays longer than 2 s; the WAV file holds its first 2 s\n", {"r.wav"}});
  cases.push_back({"oplrender: output is the input", {{"s.bin", stream}}, {"oplrender", "s.bin", "-o", "./s.bin"}, 1,
                   "voqtool oplrender: cannot write ./s.bin: it is the input file\n", {}});
  cases.push_back({"oplrender: a disk that fills up", {{"s.bin", stream}, {"s.wav", "old"}}, {"oplrender", "s.bin"}, 1,
                   "voqtool oplrender: cannot write s.wav: File too large\n", {}, 2000});
  cases.push_back({"oplrender: an output the user may not write", {{"s.bin", stream}, {"s.wav", "KEEP"}},
                   {"oplrender", "s.bin"}, 1, "voqtool oplrender: cannot write s.wav: Permission denied\n", {}});
  cases.back().read_only = "s.wav";
  cases.push_back({"demo: an output the user may not write", {{"d.png", "KEEP"}}, {"demo", "-o", "d.png"}, 1,
                   "voqtool demo: cannot write d.png: Permission denied\n", {}});
  cases.back().read_only = "d.png";
  cases.push_back({"oplrender: a stream named like an option, after --", {{"-s.bin", stream}}, {"oplrender", "--", "-s.bin"},
                   0, "", {"-s.wav"}});
  // voqtool edit: a script that cannot be read, or is no script, stops before the editor
  // starts; what the session was asked to write on the side and could not makes it end with 1.
  cases.push_back({"edit: a missing script", {}, {"edit", "none.script"}, 2,
                   "voqtool edit: cannot read none.script: No such file or directory\n", {}});
  cases.push_back({"edit: a directory as the script", {{"d.script/x", ""}}, {"edit", "d.script"}, 2,
                   "voqtool edit: cannot read d.script: Is a directory\n", {}});
  cases.push_back({"edit: a device that never ends a line", {}, {"edit", "/dev/zero"}, 2,
                   "voqtool edit: /dev/zero:1: the line is longer than 4096 bytes\n", {}});
  cases.push_back({"edit: a line too long", {{"s.script", "wait 500\n" + std::string(5000, ' ') + "wait 1\n"}},
                   {"edit", "s.script"}, 2, "voqtool edit: s.script:2: the line is longer than 4096 bytes\n", {}});
  cases.push_back({"edit: control bytes in a quoted word", {{"s.script", "\x1b[31mjump 3\ntype \"\\\x07\"\n"}},
                   {"edit", "s.script"}, 2, "voqtool edit: s.script:1: unknown action '\\x1B[31mjump'\n", {}});
  cases.push_back({"edit: a control byte as an escape", {{"s.script", "type \"a\\\x07\"\n"}}, {"edit", "s.script"}, 2,
                   "voqtool edit: s.script:1: unknown escape \\\\x07\n", {}});
  const std::string quit = "click 100 7\nclick 320 175 right\n";
  cases.push_back({"edit: a snapshot that cannot be written", {{"s.script", "wait 500\nsnapshot none/shot.png\n" + quit}},
                   {"edit", "s.script"}, 1, "machine: cannot write none/shot.png: No such file or directory\n", {}});
  cases.push_back({"edit: a console log on a full device", {{"s.script", "wait 500\n" + quit}},
                   {"edit", "s.script", "--console-log", "/dev/full"}, 1,
                   "voqtool edit: cannot write /dev/full: No space left on device\n", {}});
  // No place takes the recovery file (the directory is read-only, home and the temporary
  // directory are missing): the editor says the commands are lost and ends with status 1.
  cases.push_back({"edit: no place takes the recovery file",
                   {{"ro/in.voq", kPicture},
                    {"s.script", "wait 500\nclick 100 21\ntype \"in.voq\\r\"\nclick 100 287\nclick 320 175\nkey x\nclose\n"}},
                   {"edit", "s.script", "--dir", "ro"}, 1, "voqbrush: the unsaved commands are lost\n", {}});
  cases.back().read_only = "ro";
  cases.back().env = {"HOME=/nonexistent", "TMPDIR=/nonexistent"};
  cases.push_back({"edit: a script named like an option, after --", {{"-s.script", "wait 500\n" + quit}},
                   {"edit", "--", "-s.script"}, 0, "", {}});
  cases.push_back({"demo: a device that takes nothing", {}, {"demo", "-o", "/dev/full"}, 1,
                   "voqtool demo: cannot write /dev/full: No space left on device\n", {}});
  cases.push_back({"demo: a disk that fills up", {{"d.png", "old"}}, {"demo", "-o", "d.png"}, 1,
                   "voqtool demo: cannot write d.png: File too large\n", {}, 2000});
  return cases;
}

// Each case: its status and message, every file that was there as it was, nothing left behind.
TEST_F(ToolInput, BadInputsAreAnsweredAndNoFileIsHarmed) {
  for (const BadCase& c : bad_cases()) {
    SCOPED_TRACE(std::string(c.args[0]) + ": " + c.what);
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const Given& g : c.files) put(g.name, g.bytes);
    if (std::string(c.what) == "output through a symbolic link")
      fs::create_symlink("real/" + fs::path(c.made[0]).filename().string(), dir / c.args[3]);
    if (!c.fifo.empty()) {
      ASSERT_EQ(mkfifo((dir / c.fifo).c_str(), 0644), 0);
    }
    testrun::Options opt;
    opt.file_size_limit = c.fsize;
    opt.signal = c.signal;
    opt.signal_after_ms = 500;
    opt.env = c.env;
    if (!c.read_only.empty()) {
      if (testrun::unprivileged_user() == static_cast<uid_t>(-1)) {
        std::printf("note: skipped '%s': no unprivileged user to run it as\n", c.what);
        continue;
      }
      testrun::give_to_unprivileged(dir.string());
      chmod((dir / c.read_only).c_str(), fs::is_directory(dir / c.read_only) ? 0555 : 0444);
      opt.unprivileged = true;
    }
    auto before = snapshot(dir);
    testrun::Result r = tool(c.args, opt);
    if (!c.read_only.empty() && fs::is_directory(dir / c.read_only)) chmod((dir / c.read_only).c_str(), 0755);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (!c.said.empty()) {
      EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
    auto after = snapshot(dir);
    for (const auto& [name, what] : before) {
      if (std::find(c.made.begin(), c.made.end(), name) != c.made.end()) {
        EXPECT_NE(after[name], what) << name << " should have been written";
        continue;
      }
      EXPECT_EQ(after[name], what) << name;
    }
    for (const auto& [name, what] : after) {
      bool allowed = before.count(name) || std::find(c.made.begin(), c.made.end(), name) != c.made.end();
      EXPECT_TRUE(allowed) << "left behind: " << name;
    }
  }
}

// The two files that never end (a zone choice that loops back with no zone under its start,
// and Ctrl-S with no Ctrl-Q) stop at their limit, say so, and still write their output.
TEST_F(ToolInput, ReplaysThatNeverEndStopAtTheLimitAndWriteTheirOutput) {
  put("zone.voq", "I#X>4,9998:X>4,0,0,0,10,10,2,hi:<>1,2,1:");
  put("pause.voq", kPicture);
  struct Case {
    std::vector<std::string> args;
    std::string output;  // "" : the account on standard output
  };
  const Case cases[] = {
      {{"render", "zone.voq", "--max-seconds", "30"}, "zone.png"},
      {{"trace", "zone.voq", "--max-seconds", "30"}, ""},
      {{"wav", "zone.voq", "--max-seconds", "3"}, "zone.wav"},
      {{"render", "pause.voq", "--keys", "\\x13", "--max-seconds", "30"}, "pause.png"},
      {{"trace", "pause.voq", "--keys", "C\\x13", "--max-seconds", "30"}, ""},
      {{"wav", "pause.voq", "--keys", "\\x13", "--max-seconds", "3"}, "pause.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    testrun::Result r = tool(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string limit = c.args.back();
    EXPECT_EQ(r.err, "voqtool " + c.args[0] + ": stopped at the limit of " + limit + " s of virtual time\n");
    if (c.output.empty()) {
      // The zone file ran its two zone definitions before it stuck.
      if (c.args[1] == "zone.voq") {
        EXPECT_EQ(r.out.rfind("cmd X 4 9998\ncmd X 4 0 0 0 10 10 2 raw:68693a\n", 0), 0u) << r.out;
      }
    } else {
      EXPECT_GT(fs::file_size(dir / c.output), 40u);
    }
  }
  // The WAV file holds the time until the limit (to within the wait that reached it).
  const double seconds = (fs::file_size(dir / "zone.wav") - 44.0) / 2 / 49716;
  EXPECT_NEAR(seconds, 3.0, 0.01);
}

// A Ctrl-C among the keys ends the replay where the replay driver reads it, and the output
// is still written; before, DOS's default handler ended the program with nothing written.
TEST_F(ToolInput, ACtrlCInTheKeysEndsTheReplayAndTheOutputIsWritten) {
  put("two.voq", "I#C>1,4:L>0,0,9,9:\r\nI#L>0,0,639,349:");
  testrun::Result r = tool({"trace", "two.voq", "--keys", "a\\x03"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "cmd C 1 4\ncmd L 0 0 9 9\ncmd \\x0d\n");
  // Among text too: the key stays for the replay driver, which reads it after the next byte.
  put("text.voq", "Hello world");
  r = tool({"trace", "text.voq", "--keys", "a\\x03"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "out 4865\n");
  r = tool({"render", "two.voq", "--keys", "a\\x03"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir / "two.png"));
}

TEST_F(ToolInput, HelpAndVersionGoToStandardOutput) {
  // Every writer's help says that a directory that takes no new file means a write in place.
  const std::string kInPlace = "the file is written over in place instead";
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> names;  // what the help must name
  };
  const Case cases[] = {
      {{"--help"}, {"render", "trace", "wav", "convert", "oplrender", "demo", "view", "--version"}},
      {{"-h"}, {"render"}},
      {{"render", "--help"}, {"-o FILE.png", "--ega", "--keys", "--max-seconds", "\\xHH", "Default: 600", ".png", kInPlace}},
      {{"trace", "-h"}, {"--keys", "--max-seconds", "out HEX", "cmd K ARGS"}},
      {{"wav", "--help"}, {"-o FILE.wav", "--keys", "--max-seconds", "Default: 600", ".wav", kInPlace}},
      {{"convert", "--help"}, {"-o FILE.VOQ", "--mode 0|1", "Default: 1", "VOQ", kInPlace}},
      {{"oplrender", "--help"}, {"-o FILE.wav", "--write-us U", "Default: 30.2", "--write-delay U", "Default: 0", "--max-seconds S", "Default: 3600", kInPlace}},
      {{"demo", "--help"}, {"-o FILE.png", kInPlace}},
      {{"view", "--help"}, {"--baud"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    testrun::Result r = tool(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    for (const std::string& n : c.names) EXPECT_NE(r.out.find(n), std::string::npos) << n << "\n" << r.out;
  }
  testrun::Result v = tool({"--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out.rfind("voqtool ", 0), 0u);
  // A usage error is not help: stderr and status 2.
  testrun::Result u = tool({"render"});
  EXPECT_EQ(u.status, 2);
  EXPECT_EQ(u.out, "");
  EXPECT_NE(u.err.find("usage: voqtool render FILE.voq"), std::string::npos);
}

}  // namespace

namespace {

// oplrender writes its WAV file as it renders: ten times the length takes no more memory, and
// the header's sizes are those of the file. Beyond what a WAV file's sizes can hold it refuses,
// saying why.
TEST_F(ToolInput, OplrenderStreamsItsWavInBoundedMemory) {
  // Divisor 1193 (1,000 ticks a second): a key-on, then waits of a minute.
  std::string stream = {char(1193 & 0xFF), char(1193 >> 8), char(0xB0), 0x32, 0};
  for (int i = 0; i < 20; i++) stream += std::string{char(0xFF), char(60000 & 0xFF), char(60000 >> 8)};
  put("long.bin", stream);
  long rss_kb[2] = {};
  const char* seconds[2] = {"60", "600"};
  for (int k = 0; k < 2; ++k) {
    testrun::Result r = tool({"oplrender", "long.bin", "--max-seconds", seconds[k], "-o", "long.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    rss_kb[k] = r.max_rss_kb;
    const std::string wav = testrun::slurp((dir / "long.wav").string());
    ASSERT_GE(wav.size(), 44u);
    auto u32 = [&](size_t at) {
      return uint32_t(uint8_t(wav[at])) | uint32_t(uint8_t(wav[at + 1])) << 8 | uint32_t(uint8_t(wav[at + 2])) << 16 |
             uint32_t(uint8_t(wav[at + 3])) << 24;
    };
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(u32(4), wav.size() - 8);
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(u32(40), wav.size() - 44);
    EXPECT_NEAR((wav.size() - 44.0) / 2 / 49716, std::stod(seconds[k]), 0.001);
  }
  // Through a pipe, where the header cannot be written again, the file is the same.
  const std::string piped = "cd " + dir.string() + " && " + VOQTOOL_PATH +
                            " oplrender long.bin --max-seconds 600 -o /dev/stdout | cat > piped.wav";
  ASSERT_EQ(std::system(piped.c_str()), 0);
  EXPECT_TRUE(testrun::slurp((dir / "piped.wav").string()) == testrun::slurp((dir / "long.wav").string()));
  // 54 MB more of samples; a render held in memory would hold them all.
  EXPECT_LT(rss_kb[1] - rss_kb[0], 10 * 1024) << rss_kb[0] << " KB, then " << rss_kb[1] << " KB";
  for (const char* too_long : {"43001", "1000000", "99999999999"}) {
    testrun::Result r = tool({"oplrender", "long.bin", "--max-seconds", too_long});
    EXPECT_EQ(r.status, 2) << too_long;
    EXPECT_EQ(r.err, std::string("voqtool oplrender: bad --max-seconds value '") + too_long +
                         "' (whole seconds from 1 to 43000: a WAV file holds no more)\n");
  }
}

// oplrender's limit cuts the wait that crosses it: a note held for an hour renders as its
// first two seconds, and nothing after the cut is rendered.
TEST_F(ToolInput, OplrenderCutsAStreamAtItsLimit) {
  // Divisor 1193 (1,000 ticks a second): a key-on, 60 waits of a minute, a key-off.
  std::string stream = {char(1193 & 0xFF), char(1193 >> 8), char(0xB0), 0x32, 0};
  for (int i = 0; i < 60; i++) stream += std::string{char(0xFF), char(60000 & 0xFF), char(60000 >> 8)};
  stream += std::string{char(0xB0), 0x12, 0};
  put("long.bin", stream);
  testrun::Result r = tool({"oplrender", "long.bin", "--max-seconds", "2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "voqtool oplrender: long.bin plays longer than 2 s; the WAV file holds its first 2 s\n");
  const double seconds = (fs::file_size(dir / "long.wav") - 44.0) / 2 / 49716;
  EXPECT_NEAR(seconds, 2.0, 0.001);
  // Within its limit nothing is said and everything is rendered.
  stream.resize(5 + 3);
  stream[6] = char(500 & 0xFF);
  stream[7] = char(500 >> 8);
  put("short.bin", stream);
  r = tool({"oplrender", "short.bin"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NEAR((fs::file_size(dir / "short.wav") - 44.0) / 2 / 49716, 0.5, 0.001);
}

}  // namespace
