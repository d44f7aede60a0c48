// Choosing the host back end, closing (the close hook, close requests, the signals that ask
// for one), the polling gate between the program's polls and the host, and the picture the
// monitor shows.
#include "platform/host/host.h"

#include <fcntl.h>
#if !PC_WEB_HOST
#include <poll.h>
#endif
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/graphics/display.h"
#include "platform/machine/dos.h"
#include "platform/host/host_backends.h"
#include "platform/files/file_writer.h"
#include "platform/host/terminal.h"
#if !PC_WEB_HOST
#include "platform/host/window_system.h"
#endif
#include "platform/machine/machine_parts.h"
#include "platform/machine/mouse_driver.h"
#include "platform/machine/ports.h"

namespace pc {

// The back end in use.
static std::unique_ptr<HostBackend> backend = make_headless_backend();
// The program's close action; empty means the default.
static CloseHook close_hook;
// A close asked for by a back end and not yet acted on.
static bool close_requested = false;
static CloseRequest requested_close;
// The close action is running (a close asked for meanwhile waits until it has returned).
static bool closing = false;
// The display's connection broke: SDL's video part must not be called, not even to end it.
static bool display_broken = false;
// The status the process is about to end with (0 until dos_exit says otherwise).
static int exit_status = 0;
// A failure on the side was noted: a status of 0 becomes 1.
static bool failure_noted = false;
// Steady-clock time (ns) of the last pump in real time.
static int64_t last_pump_ns = 0;
// While set, every poll pumps and may sleep: the program has only polled for a while.
static bool idle_mode = false;
// Drawing count and cursor generation the last pump saw.
static uint64_t seen_display = 0, seen_cursor = 0;
// The program did something visible since the last pump.
static bool activity = false;

constexpr int64_t kPumpIntervalNs = 1000000;
// What the program's polls last saw of the picture (drawing count, cursor generation), and
// since when; and how long polls must see it unchanged before the program counts as done.
static uint64_t polled_display = 0, polled_cursor = 0;
static int64_t polled_same_since = 0;
constexpr int64_t kSettledNs = 300000;

static void install_signal_handlers();

HostBackend& host() { return *backend; }

// The back end of a kind; the SDL window exists in the native build, the page in the web one.
static std::unique_ptr<HostBackend> make_backend(Backend kind) {
#if PC_WEB_HOST
  if (kind == Backend::Web) return make_web_backend();
#else
  if (kind == Backend::Window) {
    if (const WindowSystem* system = host_window_system()) return system->make_backend();
    // Only a program that links the window system asks for its window.
    std::fprintf(stderr, "this program is built without a window system: it cannot open a window\n");
    std::abort();
  }
#endif
  return make_headless_backend();
}

void host_select(Backend kind) {
  install_signal_handlers();
  backend.reset();
  backend = make_backend(kind);
  idle_mode = false;
  last_pump_ns = 0;
  activity = false;
  close_requested = false;
}

void host_shutdown() {
  if (display_broken) {
    // Closing the window would talk to a display that is gone: the process ends without it.
    (void)backend.release();
    backend = make_headless_backend();
    return;
  }
#if !PC_WEB_HOST
  const WindowSystem* system = host_window_system();
  if (system) system->closing_for_exit(exit_status);
#endif
  backend = make_headless_backend();
#if !PC_WEB_HOST
  if (system) system->quit();
#endif
}

void host_note_exit_status(int status) { exit_status = status; }

void host_note_failure() { failure_noted = true; }

int host_exit_status_for(int status) { return status == 0 && failure_noted ? 1 : status; }

void host_note_display_broken() { display_broken = true; }

// ---- Closing ----

void host_set_close_hook(CloseHook hook) { close_hook = std::move(hook); }
void host_set_close_hook(std::function<void()> hook) {
  if (!hook) close_hook = nullptr;
  else close_hook = [hook = std::move(hook)](const CloseRequest&) { hook(); };
}
void host_set_close_hook(std::nullptr_t) { close_hook = nullptr; }

void host_default_close(const CloseRequest& request) {
  switch (request.reason) {
    case CloseReason::WindowClosed:
    case CloseReason::ScriptEnded: dos_exit(0);
    case CloseReason::DisplayLost:
      std::fprintf(stderr, "the window is gone (destroyed from outside, or its display lost)\n");
      dos_exit(1);
    case CloseReason::Signal: dos_exit(128 + request.signal);
  }
  dos_exit(1);
}

void host_request_close(const CloseRequest& request) {
  // A lost display outweighs a closed window: nothing more can be shown.
  if (close_requested && requested_close.reason == CloseReason::DisplayLost) return;
  close_requested = true;
  requested_close = request;
}

// ---- Signals ----

// The pipe the signal handler writes a byte to, read end first (-1: none).
static int signal_pipe[2] = {-1, -1};
// The signal the handler noted, not yet acted on (0: none).
static volatile sig_atomic_t pending_signal = 0;

#if !PC_WEB_HOST  // a page has no signals
static void on_close_signal(int sig) {
  if (pending_signal != 0) {
    // The first one was never acted on: the program is caught where it does not poll. It ends
    // as the signal asks, leaving no temporary file of an output behind.
    file_write_remove_temporaries();
    terminal_restore();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    return;
  }
  pending_signal = sig;
  int saved = errno;
  char byte = 1;
  if (signal_pipe[1] >= 0) (void)!write(signal_pipe[1], &byte, 1);
  errno = saved;
}
#endif

static void install_signal_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
#if PC_WEB_HOST
  return;  // a page has no signals
#else
  if (const WindowSystem* system = host_window_system()) system->leave_signals_alone();
  if (pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) signal_pipe[0] = signal_pipe[1] = -1;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    // A signal the process was started with ignored (nohup, a background job) stays ignored.
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = on_close_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a blocking read of the terminal returns
    sigaction(sig, &action, nullptr);
  }
#endif
}

int host_signal_fd() { return signal_pipe[0]; }

bool HostBackend::wait_for_events(int64_t ns) {
  if (ns <= 0) return false;
  timespec t{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
#if !PC_WEB_HOST
  if (signal_pipe[0] >= 0) {
    pollfd p{signal_pipe[0], POLLIN, 0};
    return ppoll(&p, 1, &t, nullptr) != 0;
  }
#endif
  nanosleep(&t, nullptr);
  return false;
}
int host_pending_signal() { return pending_signal; }

bool host_serve_close() {
  // Never inside an interrupt handler (which runs with the flag cleared), nor on another thread.
  if (!machine_on_program_thread() || closing || (!pending_signal && !close_requested) || !interrupts_enabled())
    return false;
  CloseRequest request;
  if (pending_signal) {
    request.reason = CloseReason::Signal;
    request.signal = pending_signal;
    char drain[16];
    while (signal_pipe[0] >= 0 && read(signal_pipe[0], drain, sizeof drain) > 0) {
    }
    pending_signal = 0;
  } else {
    request = requested_close;
    close_requested = false;
  }
  // Cleared however the action leaves (a test's hook may throw to end a scripted session).
  struct Closing {
    Closing() { closing = true; }
    ~Closing() { closing = false; }
  } in_action;
  if (close_hook) close_hook(request);
  else host_default_close(request);
  if (request.reason == CloseReason::DisplayLost) dos_exit(1);
  return true;
}

void host_note_activity() { activity = true; }

static int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Pumps; settled: the program's polls have seen the picture at rest for a while, so it has
// finished what it drew even if the last pump saw it drawing.
static void pump_now(bool settled) {
  uint64_t disp = display().drawing + display().generation, cur = mouse_cursor_generation();
  bool idle = !activity && (settled || (disp == seen_display && cur == seen_cursor));
  activity = false;
  bool arrived = backend->pump(idle);
  seen_display = display().drawing + display().generation;
  seen_cursor = mouse_cursor_generation();
  idle_mode = idle && !arrived;
  last_pump_ns = steady_ns();
}

void host_pump_now() { pump_now(false); }

void host_poll(bool real) {
  if (!real) {
    backend->pump(false);
    return;
  }
  const int64_t now = steady_ns();
  const uint64_t disp = display().drawing + display().generation, cur = mouse_cursor_generation();
  if (activity || disp != polled_display || cur != polled_cursor) {
    polled_display = disp;
    polled_cursor = cur;
    polled_same_since = now;
  }
  // A program that drew and now only polls is shown as soon as its polls have seen the
  // picture at rest for a moment, rather than at the second pump after its last drawing.
  const bool settled = !activity && (disp != seen_display || cur != seen_cursor) && now - polled_same_since >= kSettledNs;
  if (!idle_mode && !settled && now - last_pump_ns < kPumpIntervalNs) return;
  pump_now(settled);
}

void host_pump_while_waiting() { backend->pump(false); }

PictureRect picture_rect_in(int out_w, int out_h) {
  int pw = out_w, ph = out_w * 3 / 4;
  if (ph > out_h) {
    ph = out_h;
    pw = out_h * 4 / 3;
  }
  return PictureRect{(out_w - pw) / 2, (out_h - ph) / 2, pw, ph};
}

void picture_point(const PictureRect& r, int px, int py, int mode_w, int mode_h, int* x, int* y) {
  auto scale = [](int v, int size, int to) {
    // Floor division, so points left of or above the picture come out negative.
    long long n = static_cast<long long>(v) * to;
    return static_cast<int>(n >= 0 ? n / size : -((-n + size - 1) / size));
  };
  *x = r.w > 0 ? scale(px - r.x, r.w, mode_w) : 0;
  *y = r.h > 0 ? scale(py - r.y, r.h, mode_h) : 0;
}

void picture_integer_scale(const PictureRect& r, int mode_w, int mode_h, int* sx, int* sy) {
  *sx = std::max(1, r.w / mode_w);
  *sy = std::max(1, r.h / mode_h);
}

std::vector<ScaleTap> picture_scale_taps(int out, int size, int whole) {
  std::vector<ScaleTap> taps(static_cast<size_t>(std::max(out, 0)));
  const int64_t big = static_cast<int64_t>(size) * whole;  // pixels of the sharp image
  if (big <= 0) return std::vector<ScaleTap>(taps.size(), ScaleTap{0, 0, 0});
  for (int i = 0; i < out; ++i) {
    // Where window pixel i's centre falls in the sharp image, in 1/256 of its pixels, from the
    // centre of its first pixel.
    int64_t u = ((2 * i + 1) * big * 256) / (2 * static_cast<int64_t>(out)) - 128;
    if (u < 0) u = 0;
    const int64_t i0 = u >> 8, i1 = std::min<int64_t>(i0 + 1, big - 1);
    const int a = static_cast<int>(i0 / whole), b = static_cast<int>(i1 / whole);
    taps[static_cast<size_t>(i)] = ScaleTap{a, b, a == b ? 0 : static_cast<int>(u & 255)};
  }
  return taps;
}

uint32_t picture_blend(uint32_t a, uint32_t b, int weight) {
  const uint32_t wb = static_cast<uint32_t>(weight), wa = 256 - wb;
  const uint32_t rb = (((a & 0xFF00FF) * wa + (b & 0xFF00FF) * wb) >> 8) & 0xFF00FF;
  const uint32_t g = (((a & 0xFF00) * wa + (b & 0xFF00) * wb) >> 8) & 0xFF00;
  return rb | g;
}

void picture_blend_row(uint32_t* out, const uint32_t* a, const uint32_t* b, int n, int weight) {
  // A byte at a time (each channel on its own; the unused top byte of 0x00RRGGBB stays 0), in
  // 16-bit lanes, whose a * (256 - weight) + b * weight cannot pass 255 * 256: sixteen bytes at
  // once, where the pixel at a time took most of the window's present.
  using Bytes = uint8_t __attribute__((vector_size(16)));
  using Lanes = uint16_t __attribute__((vector_size(32)));
  const uint16_t wb = static_cast<uint16_t>(weight), wa = static_cast<uint16_t>(256 - weight);
  const auto* pa = reinterpret_cast<const uint8_t*>(a);
  const auto* pb = reinterpret_cast<const uint8_t*>(b);
  auto* po = reinterpret_cast<uint8_t*>(out);
  const size_t bytes = static_cast<size_t>(std::max(n, 0)) * 4;
  size_t i = 0;
  for (; i + 16 <= bytes; i += 16) {
    Bytes x, y;
    std::memcpy(&x, pa + i, 16);
    std::memcpy(&y, pb + i, 16);
    const Lanes mixed = (__builtin_convertvector(x, Lanes) * wa + __builtin_convertvector(y, Lanes) * wb) >> 8;
    const Bytes o = __builtin_convertvector(mixed, Bytes);
    std::memcpy(po + i, &o, 16);
  }
  for (size_t k = i / 4; k < bytes / 4; ++k) out[k] = picture_blend(a[k], b[k], weight);
}

int window_scale_for_desktop(int w, int h) {
  constexpr int kTitleBar = 32;
  return std::max(1, std::min(w / 640, (h - kTitleBar) / 480));
}

void host_compose_picture(uint32_t* rgb, int width, int height) {
  const Display& d = display();
  uint32_t pal[16];
  for (int i = 0; i < 16; ++i) pal[i] = ega_to_rgb(d.palette[i] & 63);
  const uint8_t* page = d.visual_page < kMaxPages ? d.page_memory[d.visual_page] : nullptr;
  // Outside the mode's page (or without one) the picture shows colour 0.
  for (int y = 0; y < height; ++y) {
    uint32_t* out = rgb + static_cast<size_t>(y) * width;
    int x = 0;
    if (page && y < d.height) {
      const uint8_t* row = page + static_cast<size_t>(y) * d.width;
      for (const int shown = std::min(width, d.width); x < shown; ++x) out[x] = pal[row[x] & 15];
    }
    for (; x < width; ++x) out[x] = pal[0];
  }
  MouseCursorView v = mouse_cursor_view();
  if (!v.visible) return;
  // The cursor's two masks work on the colour index, as the driver does on the adapter: AND
  // with the screen mask, then XOR with the cursor mask (a set bit inverts to white).
  for (int r = 0; r < 16; ++r) {
    int y = v.y - v.hot_y + r;
    if (y < 0 || y >= height || !page || y >= d.height) continue;
    for (int c = 0; c < 16; ++c) {
      int x = v.x - v.hot_x + c;
      if (x < 0 || x >= width || x >= d.width) continue;
      uint16_t bit = static_cast<uint16_t>(0x8000 >> c);
      uint8_t idx = page[static_cast<size_t>(y) * d.width + x] & 15;
      if (!(v.screen_mask[r] & bit)) idx = 0;
      if (v.cursor_mask[r] & bit) idx ^= 15;
      rgb[static_cast<size_t>(y) * width + x] = pal[idx];
    }
  }
}

}  // namespace pc
