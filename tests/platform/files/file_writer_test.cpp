// The file writer: a target is replaced whole or left as it was, whatever stops the write.
#include "platform/files/file_writer.h"
#include "platform/host/host.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The uid and gid of "nobody", for the cases that need a user who is refused things.
constexpr uid_t kNobody = 65534;

class FileWriter : public testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/file_writer_test_XXXXXX";
    dir = mkdtemp(templ);
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
  }
  std::string path(const std::string& name) const { return dir + "/" + name; }
  static void put(const std::string& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
  static std::string get(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The names in the scratch directory.
  std::set<std::string> names() const {
    std::set<std::string> s;
    for (const auto& e : fs::directory_iterator(dir)) s.insert(e.path().filename().string());
    return s;
  }
  // Runs f in a child process (as "nobody" when the tests run as root, so that permissions
  // count) and returns its exit status.
  template <typename F>
  static int in_child(F f, bool as_nobody = false) {
    pid_t pid = fork();
    if (pid == 0) {
      if (as_nobody && getuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(99);
      _exit(f());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::string dir;
};

TEST_F(FileWriter, NewAndReplacedFilesHoldEveryByteAndNoTemporaryFileStays) {
  std::string bytes(100000, 0);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  pc::FileWriteResult r = pc::write_whole_file(path("out.bin"), bytes.data(), bytes.size());
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.written, bytes.size());
  EXPECT_EQ(get(path("out.bin")), bytes);
  EXPECT_EQ(names(), std::set<std::string>{"out.bin"});
  // A new file gets 0666 less the umask; a replaced one keeps its own permissions.
  mode_t mask = umask(022);
  umask(mask);
  EXPECT_EQ(fs::status(path("out.bin")).permissions(), static_cast<fs::perms>(0666 & ~mask));
  chmod(path("out.bin").c_str(), 0640);
  ASSERT_TRUE(pc::write_whole_file(path("out.bin"), "short", 5).ok());
  EXPECT_EQ(get(path("out.bin")), "short");
  EXPECT_EQ(fs::status(path("out.bin")).permissions(), static_cast<fs::perms>(0640));
  // An empty content is a file of 0 bytes.
  ASSERT_TRUE(pc::write_whole_file(path("out.bin"), nullptr, 0).ok());
  EXPECT_EQ(fs::file_size(path("out.bin")), 0u);
  EXPECT_EQ(names(), std::set<std::string>{"out.bin"});
}

TEST_F(FileWriter, ASymbolicLinkIsFollowedAndStaysALink) {
  fs::create_directory(path("real"));
  put(path("real/target"), "old");
  fs::create_symlink("real/target", path("link"));
  fs::create_symlink("link", path("link2"));
  ASSERT_TRUE(pc::write_whole_file(path("link2"), "new", 3).ok());
  EXPECT_TRUE(fs::is_symlink(path("link")));
  EXPECT_TRUE(fs::is_symlink(path("link2")));
  EXPECT_EQ(get(path("real/target")), "new");
  // A link to a file not there yet makes that file.
  fs::create_symlink(path("real/made"), path("dangling"));
  ASSERT_TRUE(pc::write_whole_file(path("dangling"), "made", 4).ok());
  EXPECT_TRUE(fs::is_symlink(path("dangling")));
  EXPECT_EQ(get(path("real/made")), "made");
  EXPECT_EQ(names(), (std::set<std::string>{"real", "link", "link2", "dangling"}));
}

TEST_F(FileWriter, FailuresKeepTheOldFileAndSayWhy) {
  put(path("keep"), "old content");
  fs::create_directory(path("adir"));
  struct Case {
    const char* name;
    std::string target;
    int error;
    bool opened;
  };
  const Case cases[] = {
      {"directory", path("adir"), EISDIR, false},
      {"missing directory", path("nowhere/file"), ENOENT, false},
      {"empty name", "", ENOENT, false},
      {"full device", "/dev/full", ENOSPC, true},
  };
  std::string bytes(70000, 'x');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pc::FileWriteResult r = pc::write_whole_file(c.target, bytes.data(), bytes.size());
    EXPECT_EQ(r.error, c.error) << std::strerror(r.error);
    EXPECT_EQ(r.opened, c.opened);
  }
  EXPECT_TRUE(fs::is_directory(path("adir")));
  EXPECT_EQ(get(path("keep")), "old content");
  EXPECT_EQ(names(), (std::set<std::string>{"keep", "adir"}));
}

TEST_F(FileWriter, AFileSizeLimitStopsTheWriteAndTheOldFileStays) {
  put(path("keep"), "old content");
  int status = in_child([&] {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &lim);
    std::string bytes(10000, 'y');
    pc::FileWriteResult r = pc::write_whole_file(path("keep"), bytes.data(), bytes.size());
    if (r.error != EFBIG || !r.opened || r.written != 4096) return 1;
    // The same through a stream.
    int error = 0;
    pc::FileWrite* w = pc::file_write_begin(path("keep"), &error);
    if (!w) return 2;
    std::fwrite(bytes.data(), 1, bytes.size(), pc::file_write_stream(w));
    return pc::file_write_finish(w) == EFBIG ? 0 : 3;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(get(path("keep")), "old content");
  EXPECT_EQ(names(), std::set<std::string>{"keep"});
}

TEST_F(FileWriter, ADirectoryThatTakesNoNewFileIsWrittenInPlace) {
  chmod(dir.c_str(), 0755);
  fs::create_directory(path("ro"));
  put(path("ro/open"), "old old old");
  put(path("ro/shut"), "shut");
  chmod(path("ro/open").c_str(), 0666);
  chmod(path("ro/shut").c_str(), 0444);
  chmod(path("ro").c_str(), 0555);
  int status = in_child(
      [&] {
        if (!pc::write_whole_file(path("ro/open"), "new", 3).ok()) return 1;
        if (pc::file_write_check(path("ro/open")) != 0) return 2;
        // Neither a new file nor the old one can be written: the directory's refusal is said.
        if (pc::write_whole_file(path("ro/shut"), "x", 1).error != EACCES) return 3;
        if (pc::write_whole_file(path("ro/new"), "x", 1).error != EACCES) return 4;
        return pc::file_write_check(path("ro/new")) == EACCES ? 0 : 5;
      },
      true);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(get(path("ro/open")), "new");
  EXPECT_EQ(get(path("ro/shut")), "shut");
  EXPECT_FALSE(fs::exists(path("ro/new")));
}

// A file the user may not write is refused as cp refuses it, whoever owns the directory: the
// file keeps its bytes and its owner. Root may replace it, as with cp.
TEST_F(FileWriter, AFileTheUserMayNotWriteIsNotReplaced) {
  chmod(dir.c_str(), 0777);  // a shared folder: anyone may make files in it
  struct Case {
    const char* name;
    mode_t mode;
  };
  const Case cases[] = {{"read-only for everyone", 0444}, {"another user's file", 0644}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(path("p.png"), "KEEP");
    chmod(path("p.png").c_str(), c.mode);
    struct stat before;
    ASSERT_EQ(stat(path("p.png").c_str(), &before), 0);
    if (getuid() != 0 && before.st_uid == getuid() && (c.mode & 0200)) continue;  // the user's own file
    const int status = in_child(
        [&] {
          if (pc::file_write_check(path("p.png")) != EACCES) return 1;
          if (pc::write_whole_file(path("p.png"), "NEW", 3).error != EACCES) return 2;
          int error = 0;
          if (pc::file_write_begin(path("p.png"), &error) != nullptr || error != EACCES) return 3;
          return 0;
        },
        true);
    EXPECT_EQ(status, 0);
    struct stat after;
    ASSERT_EQ(stat(path("p.png").c_str(), &after), 0);
    EXPECT_EQ(get(path("p.png")), "KEEP");
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(names(), std::set<std::string>{"p.png"});
  }
  if (getuid() == 0) {
    chmod(path("p.png").c_str(), 0444);
    EXPECT_TRUE(pc::write_whole_file(path("p.png"), "ROOT", 4).ok());
    EXPECT_EQ(get(path("p.png")), "ROOT");
  }
}

// In a file system that takes no new file (no inode left) the old file is written over in
// place; when the new bytes cannot fit there, nothing is touched. The small file system is a
// tmpfs in a mount namespace of the child's own.
TEST_F(FileWriter, AWriteInPlaceThatCannotFitKeepsTheOldBytes) {
  const std::string small = path("small");
  fs::create_directory(small);
  const int status = in_child([&] {
    if (unshare(CLONE_NEWNS) != 0) return 77;
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
    // 16 pages; the root directory and one file are all the inodes it has.
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k,nr_inodes=2") != 0) return 77;
    const std::string file = small + "/old.png";
    const std::string old(40000, 'o');
    put(file, old);
    if (get(file) != old) return 78;
    // Too big for the whole file system: refused, the old bytes kept.
    const std::string huge(100000, 'h');
    pc::FileWriteResult r = pc::write_whole_file(file, huge.data(), huge.size());
    if (r.error != ENOSPC) return 1;
    if (get(file) != old) return 2;
    // Bigger than the old file but within what its space and the free space hold: written.
    const std::string bigger(60000, 'b');
    r = pc::write_whole_file(file, bigger.data(), bigger.size());
    if (!r.ok()) return 3;
    if (get(file) != bigger) return 4;
    return 0;
  });
  if (status == 77) GTEST_SKIP() << "no mount namespace with a small tmpfs here (it needs root)";
  EXPECT_EQ(status, 0);
}

TEST_F(FileWriter, AnAbandonedOrInterruptedWriteLeavesNothingBehind) {
  put(path("keep"), "old content");
  int error = 0;
  pc::FileWrite* w = pc::file_write_begin(path("keep"), &error);
  ASSERT_NE(w, nullptr);
  std::fputs("partial", pc::file_write_stream(w));
  std::fflush(pc::file_write_stream(w));
  // While it is under way the temporary file is hidden beside the target.
  std::set<std::string> during = names();
  ASSERT_EQ(during.size(), 2u);
  during.erase("keep");
  ASSERT_EQ(during.size(), 1u);
  EXPECT_EQ(during.begin()->front(), '.') << *during.begin();
  // A child forked meanwhile that exits leaves the parent's write alone.
  EXPECT_EQ(in_child([]() -> int { std::exit(0); }), 0);
  EXPECT_EQ(names().size(), 2u);
  pc::file_write_abandon(w);
  EXPECT_EQ(names(), std::set<std::string>{"keep"});
  // A program that is stopped part way (its close path, or exit()) takes the file away too.
  for (bool by_exit : {false, true}) {
    int status = in_child([&] {
      int e = 0;
      pc::FileWrite* half = pc::file_write_begin(path("keep"), &e);
      if (!half) return 1;
      std::fputs("half", pc::file_write_stream(half));
      if (!by_exit) {
        pc::file_write_abandon_all();
        return pc::file_write_finish(half) != 0 ? 0 : 2;  // nothing is left to put in place
      }
      std::exit(0);
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(get(path("keep")), "old content");
    EXPECT_EQ(names(), std::set<std::string>{"keep"});
  }
  // A second signal that comes while the first is not yet acted on (the program is busy where
  // it does not poll, say finishing a long video) ends it at once, without its temporary files.
  int killed = in_child([&] {
    pc::host_select(pc::Backend::Headless);
    int e = 0;
    pc::FileWrite* half = pc::file_write_begin(path("keep"), &e);
    if (!half) return 1;
    std::fputs("half", pc::file_write_stream(half));
    std::fflush(pc::file_write_stream(half));
    std::raise(SIGINT);
    std::raise(SIGINT);
    return 2;
  });
  EXPECT_EQ(killed, 128 + SIGINT);
  EXPECT_EQ(get(path("keep")), "old content");
  EXPECT_EQ(names(), std::set<std::string>{"keep"});
}

// A pipe is written as it is, whatever name leads to it: /dev/stdout and /proc/self/fd/N go
// through links that end in "pipe:[...]", which names no file.
TEST_F(FileWriter, APipeIsWrittenThroughTheNamesThatLeadToIt) {
  for (const char* name : {"/dev/stdout", "/proc/self/fd/1"}) {
    SCOPED_TRACE(name);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const int status = in_child([&] {
      close(fds[0]);
      if (dup2(fds[1], 1) < 0) return 1;
      if (pc::file_write_check(name) != 0) return 2;
      return pc::write_whole_file(name, "through the pipe", 16).ok() ? 0 : 3;
    });
    close(fds[1]);
    char got[64] = {};
    const ssize_t n = read(fds[0], got, sizeof got);
    close(fds[0]);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::string(got, n > 0 ? static_cast<size_t>(n) : 0), "through the pipe");
  }
}

TEST_F(FileWriter, CheckingAPathWritesNothing) {
  put(path("keep"), "old");
  fs::create_directory(path("adir"));
  EXPECT_EQ(pc::file_write_check(path("keep")), 0);
  EXPECT_EQ(pc::file_write_check(path("new")), 0);
  EXPECT_EQ(pc::file_write_check(path("adir")), EISDIR);
  EXPECT_EQ(pc::file_write_check(path("none/new")), ENOENT);
  EXPECT_EQ(pc::file_write_check("/dev/null"), 0);
  EXPECT_EQ(get(path("keep")), "old");
  EXPECT_EQ(names(), (std::set<std::string>{"keep", "adir"}));
}

TEST_F(FileWriter, SameFileWhateverTheSpelling) {
  fs::create_directory(path("sub"));
  put(path("a"), "a");
  put(path("b"), "a");
  fs::create_hard_link(path("a"), path("hard"));
  fs::create_symlink("a", path("soft"));
  struct Case {
    std::string x, y;
    bool same;
  };
  const Case cases[] = {
      {path("a"), path("a"), true},
      {path("a"), dir + "/./a", true},
      {path("a"), path("sub/../a"), true},
      {path("a"), path("hard"), true},
      {path("a"), path("soft"), true},
      {path("a"), path("b"), false},
      {path("a"), path("missing"), false},
      {path("missing"), path("missing"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(pc::same_file(c.x, c.y), c.same) << c.x << " " << c.y;
  EXPECT_EQ(pc::regular_file_size(path("a")), 1);
  EXPECT_EQ(pc::regular_file_size(path("sub")), -1);
  EXPECT_EQ(pc::regular_file_size(path("missing")), -1);
}

// A new file under a free name: nothing that is there is ever replaced, whatever it is.
TEST_F(FileWriter, ANewFileNeverReplacesWhatIsThere) {
  put(path("file"), "old");
  fs::create_directory(path("adir"));
  fs::create_symlink(path("nowhere"), path("dangling"));
  fs::create_symlink("file", path("link"));
  for (const char* name : {"file", "adir", "dangling", "link"}) {
    const pc::FileWriteResult r = pc::write_new_file(path(name), "new", 3);
    EXPECT_EQ(r.error, EEXIST) << name;
  }
  EXPECT_EQ(get(path("file")), "old");
  EXPECT_FALSE(fs::exists(path("nowhere")));
  EXPECT_EQ(names(), (std::set<std::string>{"file", "adir", "dangling", "link"}));
  // A free name gets every byte, with 0666 less the umask, and no temporary file stays.
  std::string bytes(50000, 0);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13);
  const pc::FileWriteResult r = pc::write_new_file(path("free"), bytes.data(), bytes.size());
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.written, bytes.size());
  EXPECT_EQ(get(path("free")), bytes);
  mode_t mask = umask(022);
  umask(mask);
  EXPECT_EQ(fs::status(path("free")).permissions(), static_cast<fs::perms>(0666 & ~mask));
  EXPECT_EQ(names(), (std::set<std::string>{"file", "adir", "dangling", "link", "free"}));
  // A directory that takes no file says why.
  EXPECT_EQ(pc::write_new_file(path("no/such/dir"), "x", 1).error, ENOENT);
}

// Writers that claim one name at the same moment: one gets it, whole; the others are told the
// name is taken, and leave nothing.
TEST_F(FileWriter, OfWritersClaimingOneNameAtOnceOneGetsIt) {
  constexpr int kWriters = 12;
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> children;
  for (int k = 0; k < kWriters; ++k) {
    const pid_t pid = fork();
    if (pid == 0) {
      close(go[1]);
      char c;
      if (read(go[0], &c, 1) != 0) _exit(98);  // all start when the pipe is closed
      const std::string bytes(20000, static_cast<char>('a' + k));
      const pc::FileWriteResult r = pc::write_new_file(path("claimed"), bytes.data(), bytes.size());
      _exit(r.ok() ? 0 : r.error == EEXIST ? 1 : 2);
    }
    children.push_back(pid);
  }
  close(go[0]);
  close(go[1]);
  int got = 0, taken = 0;
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 0) ++got;
    if (WEXITSTATUS(status) == 1) ++taken;
  }
  EXPECT_EQ(got, 1);
  EXPECT_EQ(taken, kWriters - 1);
  const std::string content = get(path("claimed"));
  ASSERT_EQ(content.size(), 20000u);
  EXPECT_EQ(content, std::string(20000, content[0]));
  EXPECT_EQ(names(), std::set<std::string>{"claimed"});
}

}  // namespace
