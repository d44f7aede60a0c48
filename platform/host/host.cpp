// Choosing the host back end, the close hook, the polling gate between the program's polls
// and the host, and the picture the monitor shows.
#include "platform/host/host.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "platform/graphics/display.h"
#include "platform/machine/dos.h"
#include "platform/host/host_backends.h"
#include "platform/machine/machine_parts.h"
#include "platform/machine/mouse_driver.h"

namespace pc {

// The back end in use.
static std::unique_ptr<HostBackend> backend = make_headless_backend();
// What closing the window does; empty means the default (end the process with status 0).
static std::function<void()> close_hook;
// Steady-clock time (ns) of the last pump in real time.
static int64_t last_pump_ns = 0;
// While set, every poll pumps and may sleep: the program has only polled for a while.
static bool idle_mode = false;
// Drawing count and cursor generation the last pump saw.
static uint64_t seen_display = 0, seen_cursor = 0;
// The program did something visible since the last pump.
static bool activity = false;

constexpr int64_t kPumpIntervalNs = 1000000;

HostBackend& host() { return *backend; }

// The back end of a kind; the SDL window exists in the native build, the page in the web one.
static std::unique_ptr<HostBackend> make_backend(Backend kind) {
#if PC_WEB_HOST
  if (kind == Backend::Web) return make_web_backend();
#else
  if (kind == Backend::Window) return make_window_backend();
#endif
  return make_headless_backend();
}

void host_select(Backend kind) {
  backend.reset();
  backend = make_backend(kind);
  idle_mode = false;
  last_pump_ns = 0;
  activity = false;
}

void host_set_close_hook(std::function<void()> hook) { close_hook = std::move(hook); }

void host_close_requested() {
  if (close_hook) close_hook();
  else dos_exit(0);
}

void host_note_activity() { activity = true; }

static int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void host_poll(bool real) {
  if (!real) {
    backend->pump(false);
    return;
  }
  int64_t now = steady_ns();
  if (!idle_mode && now - last_pump_ns < kPumpIntervalNs) return;
  host_pump_now();
}

void host_pump_now() {
  uint64_t disp = display().drawing + display().generation, cur = mouse_cursor_generation();
  bool idle = !activity && disp == seen_display && cur == seen_cursor;
  activity = false;
  bool arrived = backend->pump(idle);
  seen_display = display().drawing + display().generation;
  seen_cursor = mouse_cursor_generation();
  idle_mode = idle && !arrived;
  last_pump_ns = steady_ns();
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

void host_compose_picture(uint32_t* rgb, int width, int height) {
  const Display& d = display();
  uint32_t pal[16];
  for (int i = 0; i < 16; ++i) pal[i] = ega_to_rgb(d.palette[i] & 63);
  const uint8_t* page = d.visual_page < kMaxPages ? d.page_memory[d.visual_page] : nullptr;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t c = (page && y < d.height && x < d.width) ? page[static_cast<size_t>(y) * d.width + x] : 0;
      rgb[static_cast<size_t>(y) * width + x] = pal[c & 15];
    }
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
