// Input, settings and query commands: '<' (keyboard or click-zone input), 'X' (nine settings
// and effects), '?' (version and abilities). What they keep across groups is the input part
// of the language's state (voq/state.h).
#pragma once
#include <cstdint>

namespace voqbrush {

// Writes the input collected by the group's last '<' if it is to be written (end of a group).
void send_typed_input();

}  // namespace voqbrush
