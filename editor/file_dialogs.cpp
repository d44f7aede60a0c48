// The Load and Save items. Messages go to the console of the graphics screen.
#include "editor/file_dialogs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "buffer/cmd_buffer.h"
#include "buffer/file_io.h"
#include "platform/machine/dos.h"
#include "voq/trace.h"

namespace voqbrush {

static void say(const char* s) {
  while (*s) voq_putchar(static_cast<unsigned char>(*s++));
}

// A message of a load or a save that did not go as asked: on the screen, where it stays for 3
// seconds before the menu is drawn over it, and on standard error with the file's name (and
// the system's reason, when there is one). The original left only the save's open error on the
// screen; the menu at once covered the others.
static void report(const char* message, const char* name, int error = 0) {
  say(message);
  std::string line = "voqbrush: ";
  for (const char* p = message; *p; ++p)
    if (*p != '\n' && *p != '\r') line += *p;
  line += std::string(" (") + (*name ? name : "no name") + (error ? std::string(": ") + std::strerror(error) : "") + ")\n";
  std::fputs(line.c_str(), stderr);
  pc::delay(3000);
}

// Reads a file name into `name` (128 bytes): at most 127 characters are kept, the rest of a
// longer line is dropped.
static void ask_name(const char* prompt, char name[128]) {
  say(prompt);
  pc::cgets_line(name);
  name[127] = 0;
}

bool load_named_file(const char* name) {
  errno = 0;
  const long n = load_buffer_file(name);
  // A name that opens but cannot be read (a directory, which DOS would not open at all)
  // is reported like one that cannot be opened, and the drawing in the buffer stays.
  if (n < 0) {
    report("\n\n\rError opening file", name, errno);
    return false;
  }
  if (end_of_buffer > kFileMaxBytes) report("\n\n\rREAD Error file exceeds buffer!", name);
  if (end_of_buffer == 0) report("\n\n\rREAD Error 0 bytes loaded!", name);
  return true;
}

bool read_file() {
  char name[128];
  ask_name("\n\rEnter Filename to load -> ", name);
  return load_named_file(name);
}

bool save_named_file(const char* name) {
  const pc::FileWriteResult r = save_buffer_bytes(name);
  if (!r.opened) {
    report("\n\n\rError opening file", name, r.error);
    return false;
  }
  if (!r.ok()) {
    // A short write (a full disk) is reported like the other write errors.
    report(r.written == 0 ? "\n\n\rWRITE Error 0 bytes saved!" : "\n\n\rWRITE Error file not fully saved!", name,
           r.error);
    return false;
  }
  if (r.written > kFileMaxBytes) report("\n\n\rWRITE Error file exceeds buffer!", name);
  if (r.written == 0) report("\n\n\rWRITE Error 0 bytes saved!", name);
  return true;
}

bool write_file() {
  char name[128];
  ask_name("\n\rEnter Filename to save -> ", name);
  return save_named_file(name);
}

}  // namespace voqbrush
