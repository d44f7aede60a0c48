// When a replay's sound is over: the music has ended, a speaker tone left on has sounded its
// last second and the chip has died away (or had ten seconds to). voqtool wav ends its capture
// there, and voqtool record its sound.
#pragma once
#include <cstdint>

namespace voqtool {

// Lets 10 ms of virtual time pass, with a capture flushed up to it; true once the sound is
// over. `music_end` (0 at first) keeps the time the music was seen ending.
bool sound_step_and_check_end(uint64_t* music_end);

}  // namespace voqtool
