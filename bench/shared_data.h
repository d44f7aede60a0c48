// Where a benchmark finds the project's shared data (reference streams, corpus songs): the
// folder named by --shared-dir=DIR, else by the environment variable VOQ_SHARED_DIR, else the
// folder "shared" beside the current directory or beside the nearest of its parents that has
// one (a checkout's ../shared, from the checkout or from its build folder).
#pragma once
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace bench {

// The folder given on the command line, if any.
inline std::string& shared_dir_flag() {
  static std::string dir;
  return dir;
}

// Takes --shared-dir=DIR out of the arguments (call after benchmark::Initialize).
inline void take_shared_dir_flag(int* argc, char** argv) {
  constexpr const char* kFlag = "--shared-dir=";
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp(argv[i], kFlag, std::strlen(kFlag)) == 0) shared_dir_flag() = argv[i] + std::strlen(kFlag);
    else argv[kept++] = argv[i];
  }
  *argc = kept;
}

inline std::string shared_dir() {
  if (!shared_dir_flag().empty()) return shared_dir_flag();
  if (const char* env = std::getenv("VOQ_SHARED_DIR"); env && *env) return env;
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path at = fs::current_path(ec);
  if (ec) return "../shared";
  for (fs::path dir = at; dir.has_parent_path() && dir != dir.parent_path(); dir = dir.parent_path()) {
    std::error_code missing;
    if (fs::is_directory(dir.parent_path() / "shared", missing)) return (dir.parent_path() / "shared").string();
  }
  return "../shared";
}

}  // namespace bench
