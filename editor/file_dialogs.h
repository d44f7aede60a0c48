// The Load and Save items: the prompt for a file name and the messages of a load or a save on
// the console of the graphics screen. The bytes themselves are read and written by
// buffer/file_io.h.
#pragma once

namespace voqbrush {

// Asks for a file name on the console and loads the file into the command buffer; true when
// the buffer now holds the file's bytes (also an empty or an over-long file's).
bool read_file();
// Asks for a file name on the console and saves the bytes in use of the command buffer; true
// when the file now holds them all.
bool write_file();

// The two operations with the name already given (read_file and write_file ask for it and
// call these), with the same results and messages.
bool load_named_file(const char* name);
bool save_named_file(const char* name);

}  // namespace voqbrush
