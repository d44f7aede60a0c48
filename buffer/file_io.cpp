// Loading and saving the command buffer. Messages go to the console of the graphics screen.
#include "buffer/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "buffer/cmd_buffer.h"
#include "platform/machine/dos.h"
#include "voq/trace.h"

namespace voqbrush {

static void say(const char* s) {
  while (*s) voq_putchar(static_cast<unsigned char>(*s++));
}

// Reads a file name into `name` (128 bytes): at most 127 characters are kept, the rest of a
// longer line is dropped.
static void ask_name(const char* prompt, char name[128]) {
  say(prompt);
  pc::cgets_line(name);
  name[127] = 0;
}

// The bytes of a load until the whole file has been read: a read that fails part-way leaves
// the command buffer as it was.
static unsigned char load_staging[kFileBufferSize];

long load_buffer_bytes(const char* name) {
  FILE* f = std::fopen(name, "rb");
  if (!f) return -1;
  size_t n = std::fread(load_staging, 1, kFileBufferSize, f);
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return -2;
  std::memcpy(filebuffer, load_staging, n);
  end_of_buffer = static_cast<uint32_t>(n);
  return static_cast<long>(n);
}

void load_named_file(const char* name) {
  long n = load_buffer_bytes(name);
  // A name that opens but cannot be read (a directory, which DOS would not open at all)
  // is reported like one that cannot be opened, and the drawing in the buffer stays.
  if (n < 0) {
    say("\n\n\rError opening file");
    return;
  }
  if (end_of_buffer > kFileMaxBytes) say("\n\n\rREAD Error file exceeds buffer!");
  if (end_of_buffer == 0) say("\n\n\rREAD Error 0 bytes loaded!");
}

void read_file() {
  char name[128];
  ask_name("\n\rEnter Filename to load -> ", name);
  load_named_file(name);
}

// Creates a new file beside `target` for the save to go to; returns null if none can be made.
static FILE* open_beside(const std::string& target, std::string& path) {
  for (int n = 0; n < 100; ++n) {
    path = target + ".~" + std::to_string(n) + ".voqsave";
    // "x": never take over a file that is already there.
    if (FILE* f = std::fopen(path.c_str(), "wbx")) return f;
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

// The message of a save that cannot open its file, left on screen for 3 seconds.
static void save_open_error() {
  say("\n\n\rError opening file");
  pc::delay(3000);
}

void save_named_file(const char* name) {
  // The bytes go to a new file beside the target, which replaces the target only once every
  // byte is written: a failed save leaves the file that was there as it was.
  std::string tmp;
  FILE* f = name[0] ? open_beside(name, tmp) : nullptr;
  if (!f) {
    save_open_error();
    return;
  }
  size_t written = std::fwrite(filebuffer, 1, end_of_buffer, f);
  bool complete = written == end_of_buffer;
  if (std::fclose(f) != 0) complete = false;  // the last bytes may fail only at the flush
  if (!complete) {
    std::remove(tmp.c_str());
    // A short write is reported like the other write errors.
    say(written == 0 ? "\n\n\rWRITE Error 0 bytes saved!" : "\n\n\rWRITE Error file not fully saved!");
    return;
  }
  std::error_code ec;
  if (std::filesystem::exists(name, ec)) {
    auto perms = std::filesystem::status(name, ec).permissions();
    if (!ec) std::filesystem::permissions(tmp, perms, ec);
  }
  if (std::rename(tmp.c_str(), name) != 0) {
    // The name cannot take a file (a directory, say): what "wb" could not have opened.
    std::remove(tmp.c_str());
    save_open_error();
    return;
  }
  if (written > kFileMaxBytes) say("\n\n\rWRITE Error file exceeds buffer!");
  if (written == 0) say("\n\n\rWRITE Error 0 bytes saved!");
}

void write_file() {
  char name[128];
  ask_name("\n\rEnter Filename to save -> ", name);
  save_named_file(name);
}

}  // namespace voqbrush
