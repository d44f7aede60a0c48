// voqtool record in voqtool itself: the video encoders (FFmpeg's libraries and the hundred-odd
// libraries they load) live in a program of their own, voqtool-record, so that every other
// command starts without loading them. The command hands its whole command line to that
// program, which takes the place of this process (same process, same signals, same status).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/record_help.h"
#include "tools/subcommand.h"

namespace voqtool {
namespace {

// The record program's name, beside voqtool in the build folder and under lib/voqbrush of the
// prefix voqtool is installed in.
constexpr const char* kRecordProgram = "voqtool-record";

// The folder voqtool runs from ("" when the system does not say).
std::string own_folder() {
  std::vector<char> path(4096);
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return "";
  std::string self(path.data(), static_cast<size_t>(n));
  const size_t slash = self.rfind('/');
  return slash == std::string::npos ? "" : self.substr(0, slash);
}

int launch_record(const Args& args) {
  const std::string folder = own_folder();
  const std::string candidates[] = {folder + "/" + kRecordProgram, folder + "/../lib/voqbrush/" + kRecordProgram};
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("voqtool"));
  argv.push_back(const_cast<char*>("record"));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& program : candidates) {
    if (folder.empty() || access(program.c_str(), X_OK) != 0) continue;
    execv(program.c_str(), argv.data());
    std::fprintf(stderr, "voqtool record: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    return 1;
  }
  std::fprintf(stderr, "voqtool record: the video encoder program %s is not installed beside voqtool (%s or %s)\n",
               kRecordProgram, candidates[0].c_str(), candidates[1].c_str());
  return 1;
}

const Registration reg({"record", kRecordUsage, launch_record, record_help});

}  // namespace
}  // namespace voqtool
