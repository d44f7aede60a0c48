// The one file writer: a hidden temporary file beside the target, checked writes, a rename at
// the end; in place where the directory takes no new files.
#include "platform/files/file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <random>
#include <vector>

namespace pc {

struct FileWrite {
  std::string target;    // the file that is replaced (symbolic links followed)
  std::string temp;      // the temporary file beside it; empty when writing in place
  int fd = -1;
  FILE* stream = nullptr;
  int error = 0;         // the first error met while writing
  pid_t owner = 0;       // the process that made it (a forked child leaves it alone)
  bool claim = false;    // the target is a name to take, never a file to replace
  int slot = -1;         // its entry in temporary_names, -1: none
};

namespace {

// Writes under way, so that a program that is stopped can take their temporary files away.
std::vector<FileWrite*> open_writes;
// Guards open_writes: exit() may run the clean-up on another thread than the one writing.
std::mutex open_writes_lock;
// Whether the clean-up at exit() is registered.
bool cleanup_registered = false;

// The temporary files under way, kept where a signal handler may read them without a lock or
// an allocation: a program killed by a second signal, where it was not polling, still takes
// them away. A name is written before its entry is marked used, and the entry is released only
// once the file has its final name or is gone.
struct TemporaryName {
  volatile sig_atomic_t used = 0;
  pid_t owner = 0;
  char name[PATH_MAX] = {};
};
TemporaryName temporary_names[16];

// Links followed at most, as the kernel does before it reports ELOOP.
constexpr int kMaxLinks = 40;

// The file a name stands for once symbolic links in its last component are followed (a link to
// a file that does not exist yet gives the name the file is to be made under).
std::string follow_links(const std::string& path) {
  // A name for a device or a pipe is kept as it is, and the system follows its links when it
  // is opened: /dev/stdout leads through /proc/self/fd/1 to "pipe:[...]", which is no name.
  struct stat at;
  if (stat(path.c_str(), &at) == 0 && !S_ISREG(at.st_mode) && !S_ISDIR(at.st_mode)) return path;
  std::string p = path;
  for (int i = 0; i < kMaxLinks; ++i) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    ssize_t n = readlink(p.c_str(), buf.data(), buf.size());
    if (n < 0 || static_cast<size_t>(n) >= buf.size()) return p;
    std::string link(buf.data(), static_cast<size_t>(n));
    size_t slash = p.find_last_of('/');
    p = (link[0] == '/' || slash == std::string::npos) ? link : p.substr(0, slash + 1) + link;
  }
  return p;
}

// A new, hidden name in the target's directory: ".NAME.XXXXXX~".
std::string temp_name_for(const std::string& target, unsigned long n) {
  size_t slash = target.find_last_of('/');
  std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  if (base.size() > 200) base.resize(200);  // the name must stay within NAME_MAX
  static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string tag;
  for (int i = 0; i < 6; ++i, n /= 36) tag += digits[n % 36];
  return dir + "." + base + "." + tag + "~";
}

// Makes the temporary file: its descriptor, or -1 with errno set.
int create_temp(const std::string& target, const struct stat* old, std::string* temp) {
  static std::mt19937_64 rng{std::random_device{}() ^ static_cast<uint64_t>(getpid())};
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp = temp_name_for(target, static_cast<unsigned long>(rng()));
    int fd = open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, old ? 0600 : 0666);
    if (fd >= 0) {
      if (old) {
        // The new file takes the old one's place: its permissions and, where allowed, owner.
        // A user other than the owner may not give the file away; it is then the writer's.
        if (fchown(fd, old->st_uid, old->st_gid) != 0) errno = 0;
        if (fchmod(fd, old->st_mode & 07777) != 0) errno = 0;
      }
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

// Notes a write under way, for the clean-up of a program that is stopped.
void remember(FileWrite* w) {
  std::lock_guard<std::mutex> hold(open_writes_lock);
  if (!cleanup_registered) {
    cleanup_registered = true;
    std::atexit(file_write_abandon_all);
  }
  open_writes.push_back(w);
  if (w->temp.empty() || w->temp.size() >= sizeof temporary_names[0].name) return;
  for (int i = 0; i < static_cast<int>(std::size(temporary_names)); ++i) {
    TemporaryName& t = temporary_names[i];
    if (t.used) continue;
    std::memcpy(t.name, w->temp.c_str(), w->temp.size() + 1);
    t.owner = w->owner;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    t.used = 1;
    w->slot = i;
    return;
  }
}

// Gives up the write's entry among the temporary names (its file is in place or gone).
void release_name(FileWrite* w) {
  if (w->slot < 0) return;
  std::lock_guard<std::mutex> hold(open_writes_lock);
  temporary_names[w->slot].used = 0;
  w->slot = -1;
}

void forget(FileWrite* w) {
  std::lock_guard<std::mutex> hold(open_writes_lock);
  open_writes.erase(std::remove(open_writes.begin(), open_writes.end(), w), open_writes.end());
}

// Closes what is open and removes the temporary file.
void discard(FileWrite* w) {
  if (w->stream) std::fclose(w->stream);
  else if (w->fd >= 0) close(w->fd);
  w->stream = nullptr;
  w->fd = -1;
  if (!w->temp.empty()) unlink(w->temp.c_str());
}

// Writes every byte to fd, as far as the system takes them; 0 or the errno that stopped it.
int write_all(int fd, const uint8_t* data, size_t size, size_t* written) {
  *written = 0;
  while (*written < size) {
    ssize_t n = write(fd, data + *written, size - *written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    *written += static_cast<size_t>(n);
  }
  return 0;
}

// Whether the user may write the existing file at target, as cp and the shell ask before they
// write over a file: 0, or the errno that refuses it (root may write any file, as with cp).
int may_replace(const std::string& target) {
  return faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// Opens the existing file for writing it over in place, its old bytes still there; -1 with
// errno set. When the new content's size is known and the file system cannot hold it once the
// old bytes are gone, the write is refused (ENOSPC) and the old bytes stay; else the file is
// emptied, ready for the new content.
int open_in_place(const std::string& target, const struct stat& old, long long size) {
  int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct statvfs vfs;
  if (size >= 0 && fstatvfs(fd, &vfs) == 0 && vfs.f_frsize > 0) {
    const unsigned long long block = vfs.f_frsize;
    const unsigned long long needed = (static_cast<unsigned long long>(size) + block - 1) / block;
    const unsigned long long freed = static_cast<unsigned long long>(old.st_blocks) * 512 / block;
    if (needed > static_cast<unsigned long long>(vfs.f_bavail) + freed) {
      close(fd);
      errno = ENOSPC;
      return -1;
    }
  }
  if (ftruncate(fd, 0) != 0) {
    int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

}  // namespace

FileWrite* file_write_begin(const std::string& path, int* error, long long size) {
  *error = 0;
  if (path.empty()) {
    *error = ENOENT;
    return nullptr;
  }
  auto* w = new FileWrite;
  w->owner = getpid();
  w->target = follow_links(path);
  struct stat st;
  bool exists = stat(w->target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    *error = EISDIR;
    delete w;
    return nullptr;
  }
  if (exists && S_ISREG(st.st_mode) && (*error = may_replace(w->target)) != 0) {
    delete w;
    return nullptr;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or a pipe (/dev/null, /dev/stdout) is written as it is: renaming a new file onto
    // it would replace the device itself.
    w->fd = open(w->target.c_str(), O_WRONLY | O_CLOEXEC);
  } else {
    w->fd = create_temp(w->target, exists ? &st : nullptr, &w->temp);
    if (w->fd < 0) {
      int temp_error = errno;
      w->temp.clear();
      // The directory takes no new file, but the file itself may be writable.
      if (exists) {
        w->fd = open_in_place(w->target, st, size);
        if (w->fd < 0 && errno == ENOSPC) temp_error = ENOSPC;
      }
      if (w->fd < 0) errno = temp_error;
    }
  }
  if (w->fd < 0) {
    *error = errno;
    delete w;
    return nullptr;
  }
  remember(w);
  return w;
}

FILE* file_write_stream(FileWrite* w) {
  if (!w->stream && w->fd >= 0) {
    w->stream = fdopen(w->fd, "wb");
    if (!w->stream && !w->error) w->error = errno;
  }
  return w->stream;
}

int file_write_finish(FileWrite* w) {
  forget(w);
  int error = w->error;
  if (w->stream) {
    if (std::fflush(w->stream) != 0 && !error) error = errno ? errno : EIO;
    if (std::ferror(w->stream) && !error) error = errno ? errno : EIO;
  }
  // A device or a pipe cannot be synced (EINVAL, EROFS); a file must reach the disk before it
  // takes the old file's place.
  if (!error && w->fd >= 0 && fsync(w->fd) != 0 && errno != EINVAL && errno != EROFS) error = errno;
  int closed = w->stream ? std::fclose(w->stream) : close(w->fd);
  if (closed != 0 && !error) error = errno ? errno : EIO;
  w->stream = nullptr;
  w->fd = -1;
  if (!error && !w->temp.empty()) {
    // A claim links the finished file to its name: link(2) fails where the name is taken,
    // where rename would replace what is there. The temporary name then goes.
    if (w->claim ? link(w->temp.c_str(), w->target.c_str()) != 0 : rename(w->temp.c_str(), w->target.c_str()) != 0)
      error = errno;
    else if (w->claim)
      unlink(w->temp.c_str());
  }
  if (error && !w->temp.empty()) unlink(w->temp.c_str());
  release_name(w);
  delete w;
  return error;
}

void file_write_abandon(FileWrite* w) {
  forget(w);
  discard(w);
  release_name(w);
  delete w;
}

void file_write_remove_temporaries() {
  const pid_t self = getpid();
  for (const TemporaryName& t : temporary_names)
    if (t.used && t.owner == self) unlink(t.name);
}

void file_write_abandon_all() {
  std::lock_guard<std::mutex> hold(open_writes_lock);
  // The records themselves are left to the writer that owns them (it may still finish or
  // abandon them); only the files go.
  pid_t self = getpid();
  for (FileWrite* w : open_writes)
    if (!w->temp.empty() && w->owner == self) unlink(w->temp.c_str());
}

FileWriteResult write_whole_file(const std::string& path, const void* data, size_t size) {
  FileWriteResult result;
  FileWrite* w = file_write_begin(path, &result.error, static_cast<long long>(size));
  if (!w) return result;
  result.opened = true;
  w->error = write_all(w->fd, static_cast<const uint8_t*>(data), size, &result.written);
  result.error = file_write_finish(w);
  return result;
}

// Writes the bytes into a file made under path by an exclusive create, for a file system
// without hard links; the file goes again if the write fails (this call made it).
static FileWriteResult create_exclusively(const std::string& path, const void* data, size_t size) {
  FileWriteResult result;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    result.error = errno;
    return result;
  }
  result.opened = true;
  result.error = write_all(fd, static_cast<const uint8_t*>(data), size, &result.written);
  if (!result.error && fsync(fd) != 0 && errno != EINVAL) result.error = errno;
  if (close(fd) != 0 && !result.error) result.error = errno;
  if (result.error) unlink(path.c_str());
  return result;
}

FileWriteResult write_new_file(const std::string& path, const void* data, size_t size) {
  FileWriteResult result;
  if (path.empty()) {
    result.error = ENOENT;
    return result;
  }
  auto* w = new FileWrite;
  w->owner = getpid();
  w->target = path;  // a link under the name is a taken name: it is not followed
  w->claim = true;
  w->fd = create_temp(path, nullptr, &w->temp);
  if (w->fd < 0) {
    result.error = errno;
    delete w;
    return result;
  }
  remember(w);
  result.opened = true;
  w->error = write_all(w->fd, static_cast<const uint8_t*>(data), size, &result.written);
  result.error = file_write_finish(w);
  // The file system makes no hard links (FAT, some network shares).
  if (result.error == EPERM || result.error == EOPNOTSUPP || result.error == ENOSYS)
    return create_exclusively(path, data, size);
  return result;
}

int file_write_check(const std::string& path) {
  if (path.empty()) return ENOENT;
  std::string target = follow_links(path);
  struct stat st;
  bool exists = stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return EISDIR;
  if (exists && !S_ISREG(st.st_mode)) return access(target.c_str(), W_OK) == 0 ? 0 : errno;
  if (exists) {
    if (int refused = may_replace(target)) return refused;
  }
  std::string temp;
  int fd = create_temp(target, exists ? &st : nullptr, &temp);
  if (fd >= 0) {
    close(fd);
    unlink(temp.c_str());
    return 0;
  }
  int temp_error = errno;
  if (exists) {
    fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
      close(fd);
      return 0;
    }
  }
  return temp_error;
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

long long regular_file_size(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long long>(st.st_size);
}

}  // namespace pc
