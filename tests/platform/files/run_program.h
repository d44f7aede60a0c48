// Runs a program of ours as a user would: in a directory, with standard input from a string,
// its output and error output caught, optionally under a file-size limit (a disk that fills up)
// with SIGXFSZ ignored so that the write fails instead of killing the program.
#pragma once
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
};

struct Options {
  std::string dir = ".";        // working directory
  std::string input;            // standard input
  long file_size_limit = -1;    // RLIMIT_FSIZE in bytes, or -1 for none
  std::vector<std::string> env; // NAME=VALUE added to the environment
};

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
    if (opt.file_size_limit >= 0) {
      // The limit applies to the program's own files; the caught output is already open, and
      // a write to it past the limit would fail too, so keep the caught text short.
      signal(SIGXFSZ, SIG_IGN);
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
  waitpid(pid, &status, 0);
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
