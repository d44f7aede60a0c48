// Loading and saving the command buffer's bytes.
#include "buffer/file_io.h"

#include <cstdio>
#include <cstring>

#include "buffer/cmd_buffer.h"

namespace voqbrush {

// The bytes of a load until the whole file has been read: a read that fails part-way leaves
// the command buffer as it was.
static unsigned char load_staging[kFileBufferSize];

long load_buffer_bytes(const char* name) {
  FILE* f = std::fopen(name, "rb");
  if (!f) return -1;
  size_t n = std::fread(load_staging, 1, kFileBufferSize, f);
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return -2;
  return load_buffer_memory(load_staging, n);
}

long load_buffer_memory(const unsigned char* data, size_t n) {
  if (n > kFileBufferSize) n = kFileBufferSize;
  std::memcpy(filebuffer, data, n);
  end_of_buffer = static_cast<uint32_t>(n);
  return static_cast<long>(n);
}

long load_buffer_file(const char* name) {
  const long n = load_buffer_bytes(name);
  // A file whose last line the recorder did not close (with a command's ':' or a text's '@')
  // has no group open that the next command could continue: it opens a new line.
  if (n == 0 || (n > 0 && filebuffer[n - 1] != ':' && filebuffer[n - 1] != '@')) cmd_count = 0;
  return n;
}

pc::FileWriteResult save_buffer_bytes(const char* name) {
  // The bytes go to a new file beside the target, which replaces the target only once every
  // byte is written: a failed save leaves the file that was there as it was.
  return pc::write_whole_file(name, filebuffer, end_of_buffer);
}

}  // namespace voqbrush
