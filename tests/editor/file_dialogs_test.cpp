// Loading and saving: byte-exact round trips, the size limits and their messages, and saves
// that fail without harming the file that was there.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "buffer/cmd_buffer.h"
#include "editor/file_dialogs.h"
#include "platform/host/host.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"
#include "tests/temp_folder.h"
#include "voq/trace.h"

namespace voqbrush {
namespace {

namespace fs = std::filesystem;

// Everything written to the console while a test runs.
std::string console;

const voq_trace_hooks kConsoleOnly = {
    [](int16_t) {}, [](const char*) {}, [](uint8_t) {}, [](uint8_t) {},
    [](uint8_t c) { console.push_back(static_cast<char>(c)); },
};

class FileIo : public testing::Test {
 protected:
  void SetUp() override {
    pc::machine_reset();
    reset_cmd_buffer();
    console.clear();
    voq_trace = &kConsoleOnly;
    folder = std::make_unique<TempFolder>("voq_file_io");
    dir = folder->path;
  }
  void TearDown() override {
    voq_trace = nullptr;
    folder.reset();
  }
  std::string path(const char* name) { return (dir / name).string(); }
  static void write_host_file(const std::string& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static std::string read_host_file(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void fill_buffer(const std::string& bytes) {
    std::copy(bytes.begin(), bytes.end(), filebuffer);
    end_of_buffer = static_cast<uint32_t>(bytes.size());
  }
  int files_in_dir() { return static_cast<int>(std::distance(fs::directory_iterator(dir), {})); }
  std::unique_ptr<TempFolder> folder;
  fs::path dir;
};

// Every byte value, CR and LF among them, so any translation would show.
std::string all_bytes(size_t n) {
  std::string s(n, 0);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 37 + 11) & 0xFF);
  return s;
}

TEST_F(FileIo, SaveAndLoadRoundTripByteForByte) {
  const std::string bytes = all_bytes(5000) + "\n\r\x1a\r\nI#L>0,0,10,10:";
  fill_buffer(bytes);
  save_named_file(path("a.voq").c_str());
  EXPECT_EQ(read_host_file(path("a.voq")), bytes);
  reset_cmd_buffer();
  cmd_count = 3;
  load_named_file(path("a.voq").c_str());
  EXPECT_EQ(end_of_buffer, bytes.size());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(filebuffer), end_of_buffer), bytes);
  EXPECT_EQ(cmd_count, 3);  // the recorder's line state is left as it was
  EXPECT_EQ(console, "");
  EXPECT_EQ(files_in_dir(), 1);  // nothing left beside the file
}

TEST_F(FileIo, ALoadThatLeavesNoLineOpenClosesTheRecordersLine) {
  struct Case {
    std::string bytes;
    int32_t cmd_count;
  };
  const Case cases[] = {
      {"\r\nI#L>0,0,10,10:", 3},  // ends a command: the next one may continue the line
      {"\r\nI#W>1,2,Hi@", 3},      // ends a text command
      {"\r\nI#L>0,0,10,10:\r\n", 0},
      {"hello", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    fill_buffer(c.bytes);
    save_named_file(path("b.voq").c_str());
    cmd_count = 3;
    load_named_file(path("b.voq").c_str());
    EXPECT_EQ(cmd_count, c.cmd_count) << c.bytes;
  }
}

TEST_F(FileIo, LoadSizeLimits) {
  struct Case {
    size_t size;
    uint32_t loaded;
    const char* message;
  };
  const Case cases[] = {
      {1, 1, ""},
      {32928, 32928, ""},
      {32929, 32929, "\n\n\rREAD Error file exceeds buffer!"},
      {40000, 32929, "\n\n\rREAD Error file exceeds buffer!"},
      {0, 0, "\n\n\rREAD Error 0 bytes loaded!"},
  };
  for (const Case& c : cases) {
    console.clear();
    const std::string bytes = all_bytes(c.size);
    write_host_file(path("in.voq"), bytes);
    load_named_file(path("in.voq").c_str());
    EXPECT_EQ(end_of_buffer, c.loaded) << c.size;
    EXPECT_EQ(console, c.message) << c.size;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(filebuffer), end_of_buffer), bytes.substr(0, c.loaded));
  }
}

TEST_F(FileIo, LoadOfAMissingFileKeepsTheBuffer) {
  fill_buffer("\r\nI#C>1,4:");
  // "." names the test's directory: it opens on the host but cannot be read.
  for (const char* name : {"", "missing.voq", "."}) {
    console.clear();
    load_named_file(*name ? path(name).c_str() : name);
    EXPECT_EQ(console, "\n\n\rError opening file");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(filebuffer), end_of_buffer), "\r\nI#C>1,4:");
  }
}

TEST_F(FileIo, SaveMessages) {
  struct Case {
    uint32_t size;
    const char* message;
  };
  const Case cases[] = {
      {32928, ""},
      {32929, "\n\n\rWRITE Error file exceeds buffer!"},  // after an over-long load
      {0, "\n\n\rWRITE Error 0 bytes saved!"},
  };
  for (const Case& c : cases) {
    console.clear();
    fill_buffer(all_bytes(c.size));
    save_named_file(path("out.voq").c_str());
    EXPECT_EQ(console, c.message) << c.size;
    EXPECT_EQ(read_host_file(path("out.voq")), all_bytes(c.size)) << c.size;
  }
}

TEST_F(FileIo, SaveThatCannotCreateTheFileWaitsThreeSeconds) {
  fill_buffer("abc");
  fs::create_directories(dir / "sub");
  for (std::string name : {std::string(""), path("no/such/dir/x.voq"), path("sub")}) {
    console.clear();
    uint64_t before = pc::machine_cycles();
    save_named_file(name.c_str());
    EXPECT_EQ(console, "\n\n\rError opening file");
    EXPECT_NEAR(static_cast<double>(pc::machine_cycles() - before) / pc::kPitHz, 3.0, 0.05);
  }
  EXPECT_EQ(files_in_dir(), 1);  // nothing left behind beside the directory
}

TEST_F(FileIo, SaveReplacesAnExistingFile) {
  write_host_file(path("pic.voq"), all_bytes(9000));
  fill_buffer("\r\nI#M>2:");
  save_named_file(path("pic.voq").c_str());
  EXPECT_EQ(read_host_file(path("pic.voq")), "\r\nI#M>2:");
  EXPECT_EQ(files_in_dir(), 1);
}

// Saves the buffer to `name` under a file size limit of 1,000 bytes, so that every write past
// them fails (with SIGXFSZ ignored, as the programs ignore it), then lifts the limit.
static void save_past_size_limit(const std::string& name) {
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit;
  getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  small.rlim_cur = 1000;
  setrlimit(RLIMIT_FSIZE, &small);
  save_named_file(name.c_str());
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
}

// A full disk: the file size limit makes every write past 1,000 bytes fail.
TEST_F(FileIo, ShortWriteIsReportedAndTheOldFileSurvives) {
  const std::string old_bytes = "\r\nI#C>1,2:";
  write_host_file(path("keep.voq"), old_bytes);
  fill_buffer(all_bytes(20000));
  save_past_size_limit(path("keep.voq"));
  EXPECT_EQ(console, "\n\n\rWRITE Error file not fully saved!");
  EXPECT_EQ(read_host_file(path("keep.voq")), old_bytes);
  EXPECT_EQ(files_in_dir(), 1);  // the partial file is gone
}

// A save through a symbolic link replaces the file it points at; the link stays. A device that
// takes no byte is a save of 0 bytes.
TEST_F(FileIo, SaveFollowsALinkAndReportsADeviceThatTakesNothing) {
  fs::create_directories(dir / "pics");
  write_host_file(path("pics/real.voq"), "old");
  fs::create_symlink("pics/real.voq", dir / "link.voq");
  fill_buffer("\r\nI#C>1,2:");
  save_named_file(path("link.voq").c_str());
  EXPECT_EQ(console, "");
  EXPECT_TRUE(fs::is_symlink(dir / "link.voq"));
  EXPECT_EQ(read_host_file(path("pics/real.voq")), "\r\nI#C>1,2:");
  save_named_file("/dev/full");
  EXPECT_EQ(console, "\n\n\rWRITE Error 0 bytes saved!");
  EXPECT_EQ(files_in_dir(), 2);
}

// Every message of a load or a save stays on the screen for 3 seconds (the menu is drawn over
// it as soon as the item returns) and goes to standard error with the file's name and the
// system's reason.
TEST_F(FileIo, EveryMessageStaysThreeSecondsAndGoesToStandardError) {
  struct Case {
    const char* what;
    std::function<void()> act;
    const char* message;
    std::string said;
  };
  const Case cases[] = {
      {"load of a missing file", [&] { load_named_file(path("missing.voq").c_str()); }, "\n\n\rError opening file",
       "voqbrush: Error opening file (" + path("missing.voq") + ": No such file or directory)\n"},
      {"load of an empty file",
       [&] {
         write_host_file(path("empty.voq"), "");
         load_named_file(path("empty.voq").c_str());
       },
       "\n\n\rREAD Error 0 bytes loaded!", "voqbrush: READ Error 0 bytes loaded! (" + path("empty.voq") + ")\n"},
      {"load of a file too long",
       [&] {
         write_host_file(path("long.voq"), all_bytes(40000));
         load_named_file(path("long.voq").c_str());
       },
       "\n\n\rREAD Error file exceeds buffer!", "voqbrush: READ Error file exceeds buffer! (" + path("long.voq") + ")\n"},
      {"save to a device that takes nothing",
       [&] {
         fill_buffer("\r\nI#C>1,2:");
         save_named_file("/dev/full");
       },
       "\n\n\rWRITE Error 0 bytes saved!", "voqbrush: WRITE Error 0 bytes saved! (/dev/full: No space left on device)\n"},
      {"save cut short by the file size limit",
       [&] {
         fill_buffer(all_bytes(20000));
         save_past_size_limit(path("short.voq"));
       },
       "\n\n\rWRITE Error file not fully saved!",
       "voqbrush: WRITE Error file not fully saved! (" + path("short.voq") + ": File too large)\n"},
      {"save where no file can be made",
       [&] {
         fill_buffer("abc");
         save_named_file(path("no/such/dir/x.voq").c_str());
       },
       "\n\n\rError opening file",
       "voqbrush: Error opening file (" + path("no/such/dir/x.voq") + ": No such file or directory)\n"},
  };
  for (const Case& c : cases) {
    console.clear();
    testing::internal::CaptureStderr();
    const uint64_t before = pc::machine_cycles();
    c.act();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(console, c.message) << c.what;
    EXPECT_NEAR(static_cast<double>(pc::machine_cycles() - before) / pc::kPitHz, 3.0, 0.05) << c.what;
    EXPECT_EQ(said, c.said) << c.what;
  }
  // A load or a save that goes as asked says nothing and does not wait.
  console.clear();
  testing::internal::CaptureStderr();
  const uint64_t before = pc::machine_cycles();
  fill_buffer("\r\nI#C>1,2:");
  save_named_file(path("fine.voq").c_str());
  load_named_file(path("fine.voq").c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(console, "");
  EXPECT_LT(pc::machine_cycles() - before, pc::ms_cycles(100));
}

TEST_F(FileIo, PromptsReadTheNameFromTheKeyboard) {
  fill_buffer("\r\nI#H>1:");
  auto type = [](const std::string& s) {
    for (char c : s) pc::keyboard_push(pc::KeyCode{static_cast<uint8_t>(c), pc::scan_code_for_ascii(c)});
  };
  // The keyboard buffer holds 16 keys: type the name in a short directory.
  const fs::path was = fs::current_path();
  fs::current_path(dir);
  type("k.voq\r");
  write_file();
  EXPECT_EQ(console, "\n\rEnter Filename to save -> ");  // the echo is the line reader's
  reset_cmd_buffer();
  console.clear();
  type("k.voq\r");
  read_file();
  EXPECT_EQ(console, "\n\rEnter Filename to load -> ");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(filebuffer), end_of_buffer), "\r\nI#H>1:");
  fs::current_path(was);
}

}  // namespace
}  // namespace voqbrush
