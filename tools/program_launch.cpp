// Handing a command to a program of its own beside voqtool (see program_launch.h).
#include "tools/program_launch.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace voqtool {
namespace {

// The folder voqtool runs from ("" when the system does not say).
std::string own_folder() {
  std::vector<char> path(4096);
  // readlink adds no terminating zero, so the string is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return "";
  std::string self(path.data(), static_cast<size_t>(n));
  const size_t slash = self.rfind('/');
  return slash == std::string::npos ? "" : self.substr(0, slash);
}

}  // namespace

// Returns only on failure, and then with 1: a successful execv replaces this process, keeping its
// pid, and the new program's exit status becomes the command's.
int hand_to_program(const char* program, const char* what, const char* command, const Args& args) {
  const std::string folder = own_folder();
  // With voqtool in /usr/bin, the second candidate is /usr/bin/../lib/voqbrush/ plus the program's
  // name.
  const std::string candidates[] = {folder + "/" + program, folder + "/../lib/voqbrush/" + program};
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("voqtool"));
  argv.push_back(const_cast<char*>(command));
  // These pointers borrow the strings in args, which must stay unchanged until execv has copied
  // them.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& path : candidates) {
    // An empty folder rules out both candidates, which would otherwise be looked up from the root
    // directory.
    if (folder.empty() || access(path.c_str(), X_OK) != 0) continue;
    execv(path.c_str(), argv.data());
    // Reached only when execv failed; the second candidate is not tried after that.
    std::fprintf(stderr, "voqtool %s: cannot start %s: %s\n", command, path.c_str(), std::strerror(errno));
    return 1;
  }
  std::fprintf(stderr, "voqtool %s: the %s program %s is not installed beside voqtool (%s or %s)\n", command, what,
               program, candidates[0].c_str(), candidates[1].c_str());
  return 1;
}

}  // namespace voqtool
