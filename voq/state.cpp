// The language's state.
#include "voq/state.h"

namespace voqbrush {

constinit voq_state voq;

// The screen part at start-up on the display `now` describes: its driver, the resolution
// code of its mode and its image buffer.
static voq_screen display_kept(const voq_screen& now) {
  voq_screen kept;
  kept.graphdriver = now.graphdriver;
  kept.VOQ_rez = now.VOQ_rez;
  kept.blitbuff = now.blitbuff;
  return kept;
}

void voq_reset_state() {
  voq = voq_state{voq_reader{}, voq_loops{}, voq_drawing{}, voq_input{}, display_kept(voq.screen)};
}

}  // namespace voqbrush
