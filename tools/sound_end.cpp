// The end of a replay's sound, for the subcommands that capture it.
#include "tools/sound_end.h"

#include <cstddef>

#include "platform/audio/audio.h"
#include "platform/audio/speaker.h"
#include "platform/machine/machine.h"
#include "sound/player.h"

namespace voqtool {

// Time after the music has ended that the chip's sound is given to die away (a note held by a
// stream that was cut short would otherwise sound for ever).
constexpr uint64_t kChipTailCycles = pc::kPitHz * 10;
// A speaker tone left on by the file sounds this long after its last change.
constexpr uint64_t kToneLeftOnCycles = pc::kPitHz;
// The chip counts as silent once its last 100 ms stay below this level.
constexpr int kSilence = 16;
constexpr size_t kSilenceSamples = pc::kAudioRate / 10;
// The step the wait goes in: 10 ms.
constexpr uint64_t kStep = pc::kPitHz / 100;

bool sound_step_and_check_end(uint64_t* music_end) {
  pc::machine_wait_cycles(kStep);
  const uint64_t now = pc::machine_cycles();
  pc::audio_advance(now, true);
  if (voqbrush::msRunning) return false;
  if (!*music_end) *music_end = now;
  const bool speaker_done = !pc::speaker_sounding() || now >= pc::speaker_last_change() + kToneLeftOnCycles;
  const bool quiet = pc::audio_recent_peak(kSilenceSamples) <= kSilence && now >= *music_end + kStep * 10;
  return speaker_done && (quiet || now >= *music_end + kChipTailCycles);
}

}  // namespace voqtool
