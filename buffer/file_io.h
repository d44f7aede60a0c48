// Loading and saving the command buffer: a VOQ file is the buffer's bytes, nothing more.
#pragma once

namespace voqbrush {

// Asks for a file name on the console and loads the file into the command buffer; true when
// the buffer now holds the file's bytes (also an empty or an over-long file's).
bool read_file();
// Asks for a file name on the console and saves the bytes in use of the command buffer; true
// when the file now holds them all.
bool write_file();

// Reads the file `name` into the command buffer (at most its 32,929 bytes) and returns the
// number of bytes read, which is then end_of_buffer; -1 if the file cannot be opened, -2 if it
// cannot be read (a directory, an input error), and then the buffer is unchanged. No messages.
long load_buffer_bytes(const char* name);

// The two operations with the name already given (read_file and write_file ask for it and
// call these), with the same results.
bool load_named_file(const char* name);
bool save_named_file(const char* name);

}  // namespace voqbrush
