// Watching an SDL window on X11: Xlib's error handlers replaced by ones that note what
// happened and return, so that the program is asked to close instead of ending inside Xlib.
#include "platform/host/host_x11.h"

#include "platform/host/host.h"  // before Xlib (by way of SDL_syswm.h), whose None clashes with its names

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11) && defined(VOQ_HAVE_XLIB)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <time.h>

#include <unistd.h>

#include <cstdio>

#include "platform/files/file_writer.h"
#include "platform/host/terminal.h"

namespace pc {

// The X window being watched (0: none), and its display's connection.
static Window watched = 0;
static Display* watched_display = nullptr;
// A request on it failed because it is gone.
static bool window_gone = false;
// The connection broke.
static bool connection_broken = false;

static int on_x_error(Display*, XErrorEvent* e) {
  if (e->resourceid == watched && (e->error_code == BadWindow || e->error_code == BadDrawable)) {
    window_gone = true;
    return 0;
  }
  // Another failed request is no reason to lose the program's work: said, and gone on from.
  std::fprintf(stderr, "X error %d on request %d\n", e->error_code, e->request_code);
  return 0;
}

// Set while the window is closed on the way out of the process, with the exit status.
static bool closing_for_exit = false;
static int exit_status = 0;

// Ends the process now, as its exit would, without the handlers that would call into X again.
[[noreturn]] static void end_without_display(int status) {
  std::fflush(nullptr);
  terminal_restore();
  file_write_abandon_all();
  _exit(status);
}

static int on_io_error(Display* display) {
  connection_broken = true;
  // Returning lets the failing call return where the display's exit handler is ours; the
  // watched connection has it. On the way out, or on another connection of SDL's (whose exit
  // handler is Xlib's own, which would end the process inside the call and run the exit
  // handlers, SDL's teardown on a half-closed display among them), the process is ended here:
  // a display lost while it runs is the close the program gets, and then the end.
  if (closing_for_exit) end_without_display(exit_status);
  if (display != watched_display) {
    host_note_display_broken();
    host_request_close(CloseRequest{CloseReason::DisplayLost, 0});
    host_serve_close();
    // Where the program's close could not run here (this is not its thread, or it is closing).
    host_default_close(CloseRequest{CloseReason::DisplayLost, 0});
  }
  return 0;
}

// Called by Xlib after on_io_error, where its default ends the process: returning lets the
// failing call return (every later call on the display returns at once).
static void on_io_error_exit(Display*, void*) { connection_broken = true; }

void x11_prepare() {
  window_gone = connection_broken = closing_for_exit = false;
  XSetErrorHandler(on_x_error);
  XSetIOErrorHandler(on_io_error);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void x11_watch_window(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  watched = info.info.x11.window;
  watched_display = info.info.x11.display;
  XSetIOErrorExitHandler(info.info.x11.display, on_io_error_exit, nullptr);
}

bool x11_event_destroys_window(const SDL_Event& ev) {
  if (ev.type != SDL_SYSWMEVENT || !ev.syswm.msg || ev.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& xe = ev.syswm.msg->msg.x11.event;
  return xe.type == DestroyNotify && watched != 0 && xe.xdestroywindow.window == watched;
}

bool x11_window_gone() { return window_gone; }
bool x11_connection_broken() { return connection_broken; }

void x11_closing_for_exit(int status) {
  closing_for_exit = true;
  exit_status = status;
}

int x11_wait_for_input_ns(int64_t ns, bool may_have_read) {
  if (!watched_display) return -1;
  if (connection_broken) return 1;
  XFlush(watched_display);
  // Events already read from the connection count as input.
  if (XEventsQueued(watched_display, may_have_read ? QueuedAfterReading : QueuedAlready) > 0 || connection_broken)
    return 1;
  pollfd p[2] = {{ConnectionNumber(watched_display), POLLIN, 0}, {host_signal_fd(), POLLIN, 0}};
  if (ns < 0) ns = 0;
  timespec t{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  return ppoll(p, p[1].fd >= 0 ? 2 : 1, &t, nullptr) == 0 ? 0 : 1;
}

int x11_wait_for_input(int ms, bool may_have_read) { return x11_wait_for_input_ns(int64_t{ms} * 1000000, may_have_read); }

bool x11_without_window_manager() {
  if (!watched_display || connection_broken) return false;
  // A window manager of today names its own window on the root (_NET_SUPPORTING_WM_CHECK).
  const Atom check = XInternAtom(watched_display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return true;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int got = XGetWindowProperty(watched_display, DefaultRootWindow(watched_display), check, 0, 1, False,
                                     XA_WINDOW, &type, &format, &count, &after, &data);
  if (data) XFree(data);
  return !(got == Success && type == XA_WINDOW && count == 1);
}

}  // namespace pc

#else

namespace pc {

void x11_prepare() {}
void x11_watch_window(SDL_Window*) {}
bool x11_event_destroys_window(const SDL_Event&) { return false; }
bool x11_window_gone() { return false; }
bool x11_connection_broken() { return false; }
void x11_closing_for_exit(int) {}
int x11_wait_for_input(int, bool) { return -1; }
int x11_wait_for_input_ns(int64_t, bool) { return -1; }
bool x11_without_window_manager() { return false; }

}  // namespace pc

#endif
