// The window system under the host: SDL's window, its input and the sound device. It is a part
// of its own, the pc_window_system library, which only the programs that show a window or play
// sound link (the editor, the converter, voqtool's window commands): the others start without
// loading SDL and the fifty-odd libraries it brings. A program that links it has it installed
// before main runs; host.cpp and the sound device's calls go through it.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/host/host.h"
#include "platform/host/host_audio.h"

namespace pc {

struct WindowSystem {
  // Makes the window back end (Backend::Window).
  std::unique_ptr<HostBackend> (*make_backend)();
  // The sound device: host_audio_open, host_audio_run and host_audio_close (host_audio.h).
  HostAudioDevice (*audio_open)(uint32_t rate, int buffer_samples, AudioFill fill);
  void (*audio_run)(bool running);
  void (*audio_close)();
  // Called before the close signals get their handlers: the window system leaves them alone.
  void (*leave_signals_alone)();
  // The window is about to be closed as the process ends with `status`.
  void (*closing_for_exit)(int status);
  // Ends the window system, if it was started.
  void (*quit)();
};

// Installs the window system (the pc_window_system library does it as the program starts).
void host_install_window_system(const WindowSystem* system);
// The window system installed, or nullptr in a program built without one.
const WindowSystem* host_window_system();

}  // namespace pc
