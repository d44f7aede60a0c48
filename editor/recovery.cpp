// The recovery file: unsaved commands are written out when the program is closed from
// outside (the window, a signal, the display going away, the end of a script).
#include "editor/recovery.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "buffer/cmd_buffer.h"
#include "platform/files/file_writer.h"
#include "platform/host/host.h"

namespace voqbrush {

// The bytes of the last file saved or loaded, and how many there were.
static unsigned char in_file[kFileBufferSize];
static uint32_t in_file_length = 0;

// The name of the recovery file, then of its numbered successors.
static const char kRecoveryName[] = "voqbrush-recovered.voq";

void note_buffer_in_file() {
  in_file_length = end_of_buffer < kFileBufferSize ? end_of_buffer : kFileBufferSize;
  std::memcpy(in_file, filebuffer, in_file_length);
}

bool buffer_unsaved() {
  if (end_of_buffer == 0) return false;
  const uint32_t n = end_of_buffer < kFileBufferSize ? end_of_buffer : kFileBufferSize;
  return n != in_file_length || std::memcmp(in_file, filebuffer, n) != 0;
}

static bool name_taken(const std::string& name) {
  struct stat st;
  return lstat(name.c_str(), &st) == 0;
}

static std::string recovery_name(int n) {
  if (n == 1) return kRecoveryName;
  return "voqbrush-recovered-" + std::to_string(n) + ".voq";
}

// Writes the n bytes under the first free recovery name in dir ("" for the current
// directory); returns the name written, or "" with *error set when the directory takes none.
// The name is claimed as the file is put in place, so that editors closed at the same moment
// (a logout) each get a name of their own: a name taken meanwhile is passed over.
static std::string write_in(const std::string& dir, uint32_t n, int* error) {
  for (int k = 1; k < 10000; ++k) {
    const std::string name = dir + recovery_name(k);
    if (name_taken(name)) continue;
    const pc::FileWriteResult r = pc::write_new_file(name, filebuffer, n);
    if (r.error == EEXIST) continue;
    *error = r.error;
    return r.ok() ? name : "";
  }
  *error = EEXIST;
  return "";
}

std::string write_recovery_file() {
  if (!buffer_unsaved()) return "";
  const uint32_t n = end_of_buffer < kFileBufferSize ? end_of_buffer : kFileBufferSize;
  // The current directory first; where it takes no file (read-only, full, or removed while
  // the editor ran), the home directory, then the temporary one, so the commands are kept.
  std::vector<std::string> dirs = {""};
  if (const char* home = std::getenv("HOME"); home && *home) dirs.push_back(std::string(home) + "/");
  const char* tmp = std::getenv("TMPDIR");
  dirs.push_back(std::string(tmp && *tmp ? tmp : "/tmp") + "/");
  for (const std::string& dir : dirs) {
    int error = 0;
    const std::string name = write_in(dir, n, &error);
    if (!name.empty()) {
      note_buffer_in_file();
      std::fprintf(stderr, "voqbrush: unsaved commands written to %s\n", name.c_str());
      return name;
    }
    std::fprintf(stderr, "voqbrush: could not write the unsaved commands in %s: %s\n",
                 dir.empty() ? "the current directory" : dir.c_str(),
                 error == EEXIST ? "no free name" : std::strerror(error));
  }
  std::fprintf(stderr, "voqbrush: the unsaved commands are lost\n");
  pc::host_note_failure();  // the editor then ends with status 1, however it ends
  return "";
}

// The number of a recovery file's name (1 for the first, then 2, 3, ...), 0 for any other name.
static int recovery_number(const std::string& name) {
  if (name == kRecoveryName) return 1;
  const std::string head = "voqbrush-recovered-", tail = ".voq";
  if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
      name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
    return 0;
  const std::string digits = name.substr(head.size(), name.size() - head.size() - tail.size());
  if (digits.size() > 4 || digits[0] == '0' || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  const int k = std::stoi(digits);
  return k >= 2 ? k : 0;
}

void report_recovery_files(const char* opened) {
  // Every recovery file there, in the order of their numbers (a number left free does not
  // hide the ones after it), but not the one being opened.
  std::vector<int> found;
  std::error_code ec;
  // A directory that cannot be read (or one removed meanwhile) ends the listing quietly.
  for (std::filesystem::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
    const int k = recovery_number(it->path().filename().string());
    if (k > 0 && !(opened && pc::same_file(recovery_name(k), opened))) found.push_back(k);
  }
  std::sort(found.begin(), found.end());
  for (int k : found) {
    const std::string name = recovery_name(k);
    std::fprintf(stderr, "voqbrush: %s holds commands recovered from an earlier session; open it with "
                         "\"voqbrush %s\" or with Load\n", name.c_str(), name.c_str());
  }
}

}  // namespace voqbrush
