// The editor's replay from the start-up state.
#include "editor/editor_replay.h"

#include "voq/replay.h"
#include "voq/state.h"

namespace voqbrush {

void editor_replay() {
  // The original replayed on top of whatever the last replay or dialog had left; every
  // replay here begins from the state the file itself begins with.
  voq_reset_state();
  display_file();
}

}  // namespace voqbrush
