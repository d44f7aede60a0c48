// Loading and saving the command buffer: a VOQ file is the buffer's bytes, nothing more. The
// prompts and messages of Load and Save are the editor's (editor/file_dialogs.h).
#pragma once

#include <cstddef>

#include "platform/files/file_writer.h"

namespace voqbrush {

// Reads the file `name` into the command buffer (at most its 32,929 bytes) and returns the
// number of bytes read, which is then end_of_buffer; -1 if the file cannot be opened, -2 if it
// cannot be read (a directory, an input error), and then the buffer is unchanged.
long load_buffer_bytes(const char* name);

// The same load from memory: the first n bytes of `data` (at most the buffer's 32,929) become
// the command buffer's; returns how many, which is then end_of_buffer.
long load_buffer_memory(const unsigned char* data, size_t n);

// The same load for the editor's own buffer: when the loaded text does not end with a
// command the recorder closed (a command's ':' or a text's '@'), the recorder's line is
// closed too, so that the next command opens a new line.
long load_buffer_file(const char* name);

// Writes the bytes in use of the command buffer to the file `name` (through a new file
// beside it, which replaces it only once every byte is written) and returns the writer's
// result.
pc::FileWriteResult save_buffer_bytes(const char* name);

}  // namespace voqbrush
