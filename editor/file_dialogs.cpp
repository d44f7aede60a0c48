// The Load and Save items. Messages go to the console of the graphics screen.
#include "editor/file_dialogs.h"

#include "buffer/cmd_buffer.h"
#include "buffer/file_io.h"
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

bool load_named_file(const char* name) {
  const long n = load_buffer_file(name);
  // A name that opens but cannot be read (a directory, which DOS would not open at all)
  // is reported like one that cannot be opened, and the drawing in the buffer stays.
  if (n < 0) {
    say("\n\n\rError opening file");
    return false;
  }
  if (end_of_buffer > kFileMaxBytes) say("\n\n\rREAD Error file exceeds buffer!");
  if (end_of_buffer == 0) say("\n\n\rREAD Error 0 bytes loaded!");
  return true;
}

bool read_file() {
  char name[128];
  ask_name("\n\rEnter Filename to load -> ", name);
  return load_named_file(name);
}

// The message of a save that cannot open its file, left on screen for 3 seconds.
static void save_open_error() {
  say("\n\n\rError opening file");
  pc::delay(3000);
}

bool save_named_file(const char* name) {
  const pc::FileWriteResult r = save_buffer_bytes(name);
  if (!r.opened) {
    save_open_error();
    return false;
  }
  if (!r.ok()) {
    // A short write (a full disk) is reported like the other write errors.
    say(r.written == 0 ? "\n\n\rWRITE Error 0 bytes saved!" : "\n\n\rWRITE Error file not fully saved!");
    return false;
  }
  if (r.written > kFileMaxBytes) say("\n\n\rWRITE Error file exceeds buffer!");
  if (r.written == 0) say("\n\n\rWRITE Error 0 bytes saved!");
  return true;
}

bool write_file() {
  char name[128];
  ask_name("\n\rEnter Filename to save -> ", name);
  return save_named_file(name);
}

}  // namespace voqbrush
