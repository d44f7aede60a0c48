// voqtool trace and render as programs: arguments, keys, exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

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
    dir = fs::temp_directory_path() / ("voqtool_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string file(const char* name, const std::string& bytes) {
    std::string p = (dir / name).string();
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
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
    EXPECT_EQ(r.out, "usage: voqtool view FILE.voq [--baud N]\n") << baud;
  }
}

}  // namespace
