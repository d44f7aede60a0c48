// The X11 side of the window, for what SDL leaves to Xlib's defaults: Xlib ends the process
// from inside its own calls when a request fails (the window destroyed from outside) or when
// the connection to the display breaks. Here both are noted, and the window back end asks the
// program to close instead.
#pragma once
#include <SDL.h>

namespace pc {

// Replaces Xlib's error handlers and asks SDL for the window system's own events. Called
// before the window is made, so that a window destroyed (or a display lost) the moment it
// appears is already noted here rather than ending the process inside Xlib.
void x11_prepare();
// Starts watching an SDL window; does nothing for a window that is not on X11.
void x11_watch_window(SDL_Window* window);
// The event is the X server's notice that the watched window has been destroyed.
bool x11_event_destroys_window(const SDL_Event& event);
// A request on the watched window failed because the window is gone.
bool x11_window_gone();
// The connection to the display broke: nothing may call into X any more.
bool x11_connection_broken();
// The window is being closed as the process ends with `status`: a connection that breaks
// meanwhile (the display going away with the program, as at a logout) ends the process at
// once with that status, instead of inside Xlib's teardown.
void x11_closing_for_exit(int status);
// Waits up to ms milliseconds for input from the display of the watched window without
// asking SDL (whose every look at the display costs a dozen reads of its connection): 1 when
// some has come (or the wait was interrupted by a signal), 0 when the time passed quietly, -1
// when there is no watched X11 window (the caller waits through SDL). may_have_read: a call
// since the last wait may have read events from the connection into Xlib's queues without
// handing them on (a wait for a reply does); they are looked for first. A close signal (the
// host's signal pipe) ends the wait as input does.
int x11_wait_for_input(int ms, bool may_have_read);
// The same for up to ns nanoseconds.
int x11_wait_for_input_ns(int64_t ns, bool may_have_read);
// The watched window's display has no window manager to carry out a request for full screen
// (false when there is no watched X11 window).
bool x11_without_window_manager();

}  // namespace pc
