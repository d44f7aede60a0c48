// Which window system the program has (see window_system.h), and the sound device's calls,
// which go to it: a program without one opens no device and plays nothing aloud.
#include "platform/host/window_system.h"

namespace pc {

// The window system the program links, or nullptr (set before main, read from then on).
static const WindowSystem* installed = nullptr;

void host_install_window_system(const WindowSystem* system) { installed = system; }

const WindowSystem* host_window_system() { return installed; }

bool host_has_window_system() { return installed != nullptr; }

HostAudioDevice host_audio_open(uint32_t rate, int buffer_samples, AudioFill fill) {
  return installed ? installed->audio_open(rate, buffer_samples, fill) : HostAudioDevice{};
}

void host_audio_run(bool running) {
  if (installed) installed->audio_run(running);
}

void host_audio_close() {
  if (installed) installed->audio_close();
}

}  // namespace pc
