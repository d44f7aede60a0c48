// The editor's twenty PC-speaker effects, each a fixed program of tones and waits.
#pragma once
#include <cstdint>

namespace voqbrush {

// Plays effect n (0..19) to its end at the standard clock rate; other numbers play nothing.
// The speaker is silent afterwards.
void snd_effect(int16_t n);

// The recorder's signal for a full command buffer: effects 2, 6, 0, 1 and 0.
void snd_buffer_full();

}  // namespace voqbrush
