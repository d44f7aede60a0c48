// Runs a program of ours as a user would: in a directory, with standard input from a string,
// its output and error output caught, optionally under a file-size limit (a disk that fills up;
// SIGXFSZ is left as a shell leaves it, so the program must not die of it), as an unprivileged
// user, or sent a signal part way.
#pragma once
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testrun {

struct Result {
  int status = -1;  // exit status, or 128 + the signal that ended it
  std::string out, err;
  long max_rss_kb = 0;  // the most memory the program held at once (its peak resident set)
};

struct Options {
  std::string dir = ".";        // working directory
  std::string input;            // standard input
  long file_size_limit = -1;    // RLIMIT_FSIZE in bytes, or -1 for none
  std::vector<std::string> env; // NAME=VALUE added to the environment
  bool unprivileged = false;    // run as "nobody" when the tests run as root (see below)
  int signal = 0;               // a signal sent once the program has its own handler for it
  int signal_after_ms = 0;      // in place and signal_after_ms more have passed (0: none)
};

// The user an unprivileged run takes when the tests run as root: "nobody", whose files in dir
// (the whole tree) are made its own first. 0 when the tests already run as an ordinary user
// (permissions count as they are), -1 when no such user can be had.
inline uid_t unprivileged_user() {
  if (getuid() != 0) return 0;
  const struct passwd* pw = getpwnam("nobody");
  return pw && pw->pw_uid != 0 ? pw->pw_uid : static_cast<uid_t>(-1);
}

// Gives the tree at dir to the unprivileged user (links themselves, not what they point at),
// except the names in keep, which stay root's.
inline void give_to_unprivileged(const std::string& dir, const std::vector<std::string>& keep = {}) {
  const uid_t uid = unprivileged_user();
  if (uid == 0 || uid == static_cast<uid_t>(-1)) return;
  const struct passwd* pw = getpwuid(uid);
  const gid_t gid = pw ? pw->pw_gid : static_cast<gid_t>(uid);
  auto give = [&](const std::filesystem::path& p) {
    const std::string rel = p.lexically_relative(dir).string();
    for (const std::string& k : keep)
      if (rel == k) return;
    if (lchown(p.c_str(), uid, gid) != 0) return;
  };
  give(dir);
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) give(e.path());
}

// True when the process's executable `now` is the program, or a program of its own beside it
// that it hands a command to by becoming it (voqtool's voqtool-record).
inline bool is_program(const std::filesystem::path& now, const std::filesystem::path& program) {
  if (now == program) return true;
  const std::string own = program.filename().string() + "-";
  return now.parent_path() == program.parent_path() && now.filename().string().rfind(own, 0) == 0;
}

// Waits (a minute at the most) until the process has become the program at exe and has a
// handler of its own for sig (its bit in the SigCgt mask of /proc/PID/status), or has ended: a
// signal sent sooner would meet the default action, however long the program took to start.
inline void wait_until_caught(pid_t pid, const std::string& exe, int sig) {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::canonical(exe, ec);
  const std::string proc = "/proc/" + std::to_string(pid);
  for (int i = 0; i < 1200; ++i) {
    std::ifstream status(proc + "/status");
    if (!status) return;
    unsigned long long caught = 0;
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("State:", 0) == 0 && line.find("Z (") != std::string::npos) return;
      if (line.rfind("SigCgt:", 0) == 0) caught = std::strtoull(line.c_str() + 7, nullptr, 16);
    }
    if (is_program(std::filesystem::read_symlink(proc + "/exe", ec), program) && ((caught >> (sig - 1)) & 1)) return;
    usleep(50000);
  }
}

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline Result run(const std::vector<std::string>& argv, const Options& opt = Options{}) {
  char templ[] = "/tmp/run_program_XXXXXX";
  std::string io = mkdtemp(templ);
  {
    std::ofstream(io + "/in", std::ios::binary) << opt.input;
  }
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(opt.dir.c_str()) != 0) _exit(120);
    int in = open((io + "/in").c_str(), O_RDONLY);
    int out = open((io + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open((io + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(121);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // A test runner may have been started with the signal ignored: the program is to meet it
    // as it would from a shell.
    signal(SIGXFSZ, SIG_DFL);
    if (opt.unprivileged) {
      const uid_t uid = unprivileged_user();
      if (uid == static_cast<uid_t>(-1)) _exit(123);
      if (uid != 0) {
        const struct passwd* pw = getpwuid(uid);
        const gid_t gid = pw ? pw->pw_gid : static_cast<gid_t>(uid);
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(123);
      }
    }
    if (opt.file_size_limit >= 0) {
      // The limit applies to the program's own files; the caught output is already open, and
      // a write to it past the limit would fail too, so keep the caught text short.
      struct rlimit lim = {static_cast<rlim_t>(opt.file_size_limit), static_cast<rlim_t>(opt.file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &lim);
    }
    for (const std::string& e : opt.env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(122);
  }
  Result r;
  int status = 0;
  if (opt.signal) {
    wait_until_caught(pid, argv[0], opt.signal);
    usleep(static_cast<useconds_t>(opt.signal_after_ms) * 1000);
    kill(pid, opt.signal);
  }
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  r.max_rss_kb = usage.ru_maxrss;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = slurp(io + "/out");
  r.err = slurp(io + "/err");
  std::remove((io + "/in").c_str());
  std::remove((io + "/out").c_str());
  std::remove((io + "/err").c_str());
  rmdir(io.c_str());
  return r;
}

}  // namespace testrun
