// Never losing the picture: what the command buffer held when it was last saved or loaded,
// and the recovery file that the close path writes when the buffer differs from it.
#pragma once
#include <string>

namespace voqbrush {

// The buffer's bytes are now those of a file (a Load, a Save, the file named at start).
void note_buffer_in_file();

// The buffer holds bytes that differ from the last file saved or loaded (an empty buffer
// holds nothing to lose).
bool buffer_unsaved();

// When the buffer is unsaved, writes it to voqbrush-recovered.voq in the current directory
// (voqbrush-recovered-2.voq, -3, ... when that name is taken: nothing is overwritten) and
// names the file in one line on standard error. Where the current directory takes no file,
// the same in $HOME, then in $TMPDIR (or /tmp). Returns the name written, or "" for none.
std::string write_recovery_file();

// At start: one line on standard error for each recovery file in the current directory other
// than `opened` (the file named on the command line, or null), saying how to open it.
void report_recovery_files(const char* opened);

}  // namespace voqbrush
