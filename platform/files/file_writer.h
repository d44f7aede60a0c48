// The one way every program writes a file: the bytes go to a new file beside the target under a
// hidden temporary name (".NAME.XXXXXX~"), every write and the final flush are checked, and only
// then is the new file renamed onto the target. A failed write removes the temporary file and
// leaves the old target exactly as it was.
//
// - A target that is a symbolic link is followed: the file it points at is replaced, the link
//   stays a link.
// - A file the user may not write (its permissions, as cp and the shell see them) is not
//   replaced: the write is refused with the system's reason. Root may replace it, as with cp.
// - Where no new file can be made beside the target (a directory that takes no new files) but
//   the target itself can be written, the bytes are written into the target in place (and a
//   failure part-way then leaves it partly rewritten: there was no other way to write it).
//   When the size of the new content is known and the file system cannot hold it, the write
//   in place is refused before anything is touched (ENOSPC), and the old bytes stay.
// - A replaced file keeps its permission bits; a new one gets the usual 0666 less the umask.
// - Temporary files still open when the process ends through exit(), or when the program's
//   close path calls file_write_abandon_all (a signal, a closed window), are removed.
//
// Results carry the errno that stopped the write, so that a caller can say why.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

namespace pc {

// What came of a write.
struct FileWriteResult {
  int error = 0;         // 0: the target now holds every byte; else the errno that stopped it
  bool opened = false;   // a file to write to was made (so the failure came while writing)
  size_t written = 0;    // bytes that reached the file before the failure
  bool ok() const { return error == 0; }
};

// Writes size bytes from data as the whole new content of path.
FileWriteResult write_whole_file(const std::string& path, const void* data, size_t size);

// Writes size bytes from data as a new file under path, never replacing anything: the bytes
// go to a hidden temporary file beside it, which is linked to path once every byte is written
// (where the file system makes no hard links, path is created exclusively and written). Of
// several writers that claim one name at once, one gets it; the others get EEXIST, as when the
// name (a file, a link, anything) is taken before, and nothing of theirs is left.
FileWriteResult write_new_file(const std::string& path, const void* data, size_t size);

// The same in steps, for output that is made a piece at a time (a WAV file as it renders).
struct FileWrite;
// Starts a write of path: a stream to write the content to (it may seek), or nullptr with
// *error set when no file to write to can be made. size: the length the whole content will
// have, when it is known in advance (-1: not known).
FileWrite* file_write_begin(const std::string& path, int* error, long long size = -1);
FILE* file_write_stream(FileWrite* w);
// Flushes and checks the stream, then puts the new file in place of the target; 0 or the errno
// that stopped it (the target then stays as it was). Frees w in either case.
int file_write_finish(FileWrite* w);
// Gives the write up: the temporary file goes, the target stays as it was. Frees w.
void file_write_abandon(FileWrite* w);
// Gives up every write still under way (for the close path of a program that is stopped).
void file_write_abandon_all();
// Removes the temporary files of the writes under way and nothing else; safe in a signal
// handler (for a process about to be killed where it does not poll).
void file_write_remove_temporaries();

// Whether path could be written now, without touching it: 0 when a new file can be made beside
// the target (or the target written in place), else the errno that would stop the write.
int file_write_check(const std::string& path);

// True when the two names are the same existing file (same device and inode), whatever the
// spelling: "./a", "dir/../a", a hard link or a symbolic link to it.
bool same_file(const std::string& a, const std::string& b);

// The size of the regular file at path, -1 when there is none (missing, or not a regular file).
long long regular_file_size(const std::string& path);

}  // namespace pc
