// A written account of a replay, one line per event, as `voqtool trace` prints it:
//   out HEX      bytes written to the console since the previous line (two lowercase hex
//                digits each)
//   cmd K ARGS   after each execution of a command: K the letter (0x21-0x7e as it is, any
//                other byte as \xHH); ARGS in reading order, separated by spaces: numbers as
//                `value` returned them, texts as "..." (0x20-0x7e except " and \ as they are,
//                other bytes \xHH), and each uninterrupted run of bytes the command read
//                itself as raw:HEX.
#pragma once
#include <string>

namespace voqbrush {

// Installs the trace hooks and starts an empty account.
void trace_log_begin();
// Removes the hooks and returns the account (every line ends in '\n').
std::string trace_log_end();

}  // namespace voqbrush
