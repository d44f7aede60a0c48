// The window system on SDL: its window back end and sound device, installed as the program
// starts in every program that links it.
#include <SDL.h>

#include "platform/host/host_audio_sdl.h"
#include "platform/host/host_backends.h"
#include "platform/host/host_x11.h"
#include "platform/host/window_system.h"

namespace pc {
namespace {

// SDL would turn the close signals into a quit event of its own.
void leave_signals_alone() { SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); }

void quit() {
  if (SDL_WasInit(0)) SDL_Quit();
}

constexpr WindowSystem kSdl{make_window_backend, sdl_audio_open, sdl_audio_run, sdl_audio_close,
                            leave_signals_alone, x11_closing_for_exit, quit};

// Installs it before main runs (and before any machine is reset).
const bool installed = (host_install_window_system(&kSdl), true);

}  // namespace
}  // namespace pc
