// Batch runs: one child process a file, so that each replay has the emulated machine to itself
// (the machine is one per process), and a failure or a crash in one file touches no other.
#include "tools/batch.h"

#include <poll.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

namespace voqtool {

std::string batch_help(bool outdir_needed) {
  return std::string("  --outdir DIR       with many files: write the outputs into DIR (made if missing), each\n"
                     "                     named after its input.") +
         (outdir_needed ? " Needed with many files.\n" : " Default: beside each input.\n") +
         "  -j N               with many files: do N files at once, each in a process of its own.\n"
         "                     Default: one per core. A progress bar shows on a terminal; each\n"
         "                     file that fails is reported with its name, the others are still\n"
         "                     done, and the status is 1 if any failed.\n";
}

// The largest -j taken.
constexpr int kMaxJobs = 1024;

static bool parse_jobs(const std::string& s, int* jobs) {
  // Four digits are enough for kMaxJobs and keep atoi far from overflow. Leading zeros pass within
  // that length: "0008" gives 8, while "00008" is refused.
  if (s.empty() || s.size() > 4 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  const int v = std::atoi(s.c_str());
  if (v < 1 || v > kMaxJobs) return false;
  *jobs = v;
  return true;
}

// Walks the arguments once and fills `split` as it goes, so after a false return it still holds
// whatever came before the bad value.
bool split_args(const Args& args, std::initializer_list<const char*> value_options, SplitArgs& split) {
  bool only_files = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An empty argument and a lone "-" count as files, and so does everything after "--", even a
    // name such as "-x.voq".
    if (only_files || a.empty() || a[0] != '-' || a == "-") {
      split.files.push_back(a);
      continue;
    }
    if (a == "--") {
      only_files = true;
      continue;
    }
    const bool has_value = i + 1 < args.size();
    if (a == "--outdir" || a == "-j") {
      if (!has_value) return false;
      // The next argument is taken as the value whatever it looks like: "--outdir -j" names a
      // folder "-j".
      const std::string& v = args[++i];
      if (a == "--outdir") {
        // An empty folder name is refused because an empty `outdir` means that none was given.
        if (v.empty()) return false;
        split.outdir = v;
      } else if (!parse_jobs(v, &split.jobs)) {
        return false;
      }
      split.batch_given = true;
      continue;
    }
    // Options are not checked here, so an unknown one is kept like a known one. With "-o" among
    // `value_options`, "-o x" adds "-o" and "x" to `options` and the pair ("-o", "x") to `named`;
    // a final "-o" with nothing after it is kept with the value "".
    split.options.push_back(a);
    split.named.emplace_back(a, "");
    for (const char* o : value_options)
      if (a == o && has_value) {
        split.options.push_back(args[++i]);
        split.named.back().second = args[i];
        break;
      }
  }
  return true;
}

int default_jobs() {
  cpu_set_t set;
  // The affinity mask counts only the cores this process may run on, which can be fewer than are
  // online. The online count serves when the mask cannot be read.
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

// With `outdir`, only the last part of the path is kept, so a/X.voq and b/X.voq get the same
// output there; run_batch refuses the second.
std::string batch_output(const std::string& input, const std::string& outdir, const char* ext) {
  const std::string beside = output_name(input, ext);
  if (outdir.empty()) return beside;
  const size_t slash = beside.find_last_of('/');
  const std::string name = slash == std::string::npos ? beside : beside.substr(slash + 1);
  return outdir + (outdir.back() == '/' ? "" : "/") + name;
}

namespace {

// A file being done: its child and the pipe its stderr comes through.
struct Running {
  size_t item;
  pid_t pid;
  int fd;
  // Gathered until the child ends and printed in one go, so that lines of files running side by
  // side do not mix.
  std::string said;
};

// The progress bar: on a terminal only, on stderr, redrawn in place.
struct Progress {
  bool shown;
  size_t total, done = 0;
  void clear() const {
    if (shown) std::fputs("\r\033[K", stderr);
  }
  void draw() const {
    if (!shown) return;
    constexpr size_t kWidth = 30;
    // Integer division rounds down: 3 of 8 done gives 90 / 8 = 11 marks and 19 dots, and the bar
    // is full only when all are done. A total of 0 shows a full bar instead of dividing by zero.
    const size_t filled = total ? done * kWidth / total : kWidth;
    std::fprintf(stderr, "\r[%s%s] %zu/%zu", std::string(filled, '#').c_str(),
                 std::string(kWidth - filled, '.').c_str(), done, total);
    std::fflush(stderr);
  }
};

// Passes on what a child said, each line naming the file: a line "voqtool COMMAND: text" that
// does not name it gets "FILE: " after its prefix.
void pass_on(const char* command, const std::string& file, const std::string& said) {
  const std::string prefix = std::string("voqtool ") + command + ": ";
  size_t at = 0;
  while (at < said.size()) {
    size_t end = said.find('\n', at);
    // A last line without a newline still counts; `at` then passes the end and the loop stops.
    if (end == std::string::npos) end = said.size();
    std::string line = said.substr(at, end - at);
    at = end + 1;
    if (line.find(file) == std::string::npos) {
      // rfind from position 0 matches only at the start of the line. For render and A.voq,
      // "voqtool render: bad data" becomes "voqtool render: A.voq: bad data", and a bare "bad
      // data" comes out the same.
      if (line.rfind(prefix, 0) == 0) line.insert(prefix.size(), file + ": ");
      else line = prefix + file + ": " + line;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

// What a child's end says when it said nothing itself: "" when it succeeded.
std::string ending(int status) {
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 0) return "";
    return "failed with status " + std::to_string(WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status)) return std::string("ended by signal ") + std::to_string(WTERMSIG(status)) + " (" +
                                  strsignal(WTERMSIG(status)) + ")";
  return "failed";
}

// Starts one item in a child whose stderr goes into a pipe; false (errno set) if it cannot.
bool start(const BatchItem& item, size_t index, const std::vector<Running>& running, int (*one)(const BatchItem&),
           Running& child) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  // Text still in the stdio buffers would be copied into the child by fork and written twice.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    // The close calls may change errno, which the caller prints.
    const int e = errno;
    close(fds[0]);
    close(fds[1]);
    errno = e;
    return false;
  }
  if (pid == 0) {
    // The fork copies the read ends of the other children's pipes too; only the parent reads
    // those.
    for (const Running& r : running) close(r.fd);
    close(fds[0]);
    dup2(fds[1], STDERR_FILENO);
    close(fds[1]);
    // From here the item runs in the child's own memory: only its exit status, its stderr and the
    // files it writes outlast it.
    const int status = one(item);
    std::fflush(nullptr);
    std::exit(status);
  }
  // The parent must give up its write end, or read would never report the end of the pipe and
  // run_batch would wait forever. It also keeps later children from inheriting it.
  close(fds[1]);
  child = {index, pid, fds[0], ""};
  return true;
}

}  // namespace

// Runs the items, up to `jobs` at a time.
static int run_batch(const char* command, const std::vector<BatchItem>& items, int jobs,
                     int (*one)(const BatchItem&)) {
  Progress progress{isatty(STDERR_FILENO) == 1, items.size()};
  bool any_failed = false;
  // For failures found by the parent itself. It wipes the bar first so that the message starts on
  // a clean line; the caller counts the item and redraws.
  auto fail = [&](const std::string& line) {
    progress.clear();
    std::fprintf(stderr, "voqtool %s: %s\n", command, line.c_str());
    any_failed = true;
  };
  // Outputs already taken, by the input that takes them.
  std::map<std::string, std::string> taken;
  std::vector<Running> running;
  size_t next = 0;
  progress.draw();
  while (next < items.size() || !running.empty()) {
    while (next < items.size() && running.size() < static_cast<size_t>(jobs)) {
      const BatchItem& item = items[next];
      const size_t index = next++;
      std::error_code ec;
      // Resolves the path even where the file does not exist yet, so that out/A.png and
      // out/../out/A.png are seen as one output. If that fails, the name is compared as written.
      const std::string key = std::filesystem::weakly_canonical(item.output, ec).string();
      // emplace leaves an existing entry alone, so `first` then shows the earlier input. Entries
      // stay after their file is done, so a later duplicate is refused even then.
      auto [first, fresh] = taken.emplace(ec ? item.output : key, item.input);
      if (!fresh) {
        fail("cannot write " + item.output + " for " + item.input + ": it is also the output of " + first->second);
        ++progress.done;
        progress.draw();
        continue;
      }
      Running child;
      if (!start(item, index, running, one, child)) {
        fail(item.input + ": cannot start: " + std::strerror(errno));
        ++progress.done;
        progress.draw();
        continue;
      }
      running.push_back(child);
    }
    // Nothing started and no items are left, so the outer loop ends; poll with no descriptors and
    // no timeout would never return.
    if (running.empty()) continue;
    std::vector<pollfd> fds;
    for (const Running& r : running) fds.push_back({r.fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      fail(std::string("cannot wait for the files: ") + std::strerror(errno));
      break;
    }
    // Goes backwards because erase shifts the later entries down. Those have been handled already,
    // so fds[i] still belongs to running[i].
    for (size_t i = running.size(); i-- > 0;) {
      // A closed pipe sets POLLHUP even with no data waiting, so any event leads to a read, which
      // then returns 0.
      if (!fds[i].revents) continue;
      Running& r = running[i];
      char buf[4096];
      // One read a round, which cannot block after poll's report; longer output is picked up in
      // the next rounds.
      const ssize_t n = read(r.fd, buf, sizeof buf);
      if (n > 0) {
        r.said.append(buf, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // The pipe has closed: the child has ended, or is ending.
      close(r.fd);
      int status = 0;
      // The pipe can close shortly before the process is gone, so this waits for the real end, and
      // again if a signal interrupts it.
      while (waitpid(r.pid, &status, 0) < 0 && errno == EINTR) {
      }
      const std::string& input = items[r.item].input;
      const std::string end = ending(status);
      progress.clear();
      // Passed on after a success as well, so warnings are not lost.
      if (!r.said.empty()) pass_on(command, input, r.said);
      if (!end.empty()) {
        any_failed = true;
        // Only a silent failure needs a line made from its status; otherwise the child's own words
        // have just been printed.
        if (r.said.empty()) std::fprintf(stderr, "voqtool %s: %s: %s\n", command, input.c_str(), end.c_str());
      }
      ++progress.done;
      progress.draw();
      running.erase(running.begin() + static_cast<long>(i));
    }
  }
  if (progress.shown) std::fputs("\n", stderr);
  return any_failed ? 1 : 0;
}

int run_many(const char* command, const SplitArgs& split, const char* ext, int (*one)(const BatchItem&)) {
  // Made once before any child starts, so that each of them finds it there. A folder that already
  // exists is no error.
  if (!split.outdir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(split.outdir, ec);
    if (ec) {
      std::fprintf(stderr, "voqtool %s: cannot make %s: %s\n", command, split.outdir.c_str(), ec.message().c_str());
      return 1;
    }
  }
  std::vector<BatchItem> items;
  for (const std::string& f : split.files) items.push_back({f, batch_output(f, split.outdir, ext), split.options});
  return run_batch(command, items, split.jobs ? split.jobs : default_jobs(), one);
}

}  // namespace voqtool
