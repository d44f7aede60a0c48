// The X11 side of the window, for what SDL leaves to Xlib's defaults: Xlib ends the process
// from inside its own calls when a request fails (the window destroyed from outside) or when
// the connection to the display breaks. Here both are noted, and the window back end asks the
// program to close instead.
#pragma once
#include <SDL.h>

namespace pc {

// Starts watching an SDL window; does nothing for a window that is not on X11.
void x11_watch_window(SDL_Window* window);
// The event is the X server's notice that the watched window has been destroyed.
bool x11_event_destroys_window(const SDL_Event& event);
// A request on the watched window failed because the window is gone.
bool x11_window_gone();
// The connection to the display broke: nothing may call into X any more.
bool x11_connection_broken();

}  // namespace pc
