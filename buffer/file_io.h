// Loading and saving the command buffer: a VOQ file is the buffer's bytes, nothing more.
#pragma once

namespace voqbrush {

// Asks for a file name on the console and loads the file into the command buffer.
void read_file();
// Asks for a file name on the console and saves the bytes in use of the command buffer.
void write_file();

// The two operations with the name already given (read_file and write_file ask for it and
// call these).
void load_named_file(const char* name);
void save_named_file(const char* name);

}  // namespace voqbrush
