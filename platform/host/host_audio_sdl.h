// The sound device on SDL: host_audio.h's calls, as the window system gives them.
#pragma once
#include "platform/host/host_audio.h"

namespace pc {

HostAudioDevice sdl_audio_open(uint32_t rate, int buffer_samples, AudioFill fill);
void sdl_audio_run(bool running);
void sdl_audio_close();

}  // namespace pc
