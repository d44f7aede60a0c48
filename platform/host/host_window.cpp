// The window back end: an SDL window showing the visual page through the palette (with the
// mouse cursor over it) as a 4:3 picture, and the host keyboard and mouse feeding the machine.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/graphics/display.h"
#include "platform/machine/dos.h"
#include "platform/host/host_backends.h"
#include "platform/host/host_x11.h"
#include "platform/host/sdl_keys.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/machine/mouse_driver.h"

namespace pc {

namespace {

// The picture is presented at most this often.
constexpr int64_t kFrameNs = 1000000000 / 60;
// An idle wait lets SDL read the window system at least this often, input or not (its own
// timed work); seldom enough that a program at rest wakes fewer than 10 times a second.
constexpr int64_t kSdlPumpNs = 250000000;
// How long a program has only polled before its idle pumps sleep 5 ms, 20 ms, and 125 ms (at
// rest: at most 10 wake-ups a second; input still ends every sleep at once).
constexpr int64_t kShortIdleNs = 20000000;
constexpr int64_t kLongIdleNs = 500000000;
constexpr int64_t kRestNs = 2000000000;

int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A person must see the window: without a display SDL would fall back to a driver that shows
// nothing (offscreen, dummy), where a program would wait for ever for input nobody can give.
// Only the drivers that show a window are tried, unless the user named one.
void choose_video_drivers() {
#if defined(__linux__)
  if (std::getenv("SDL_VIDEODRIVER")) return;
  std::string drivers;
  if (std::getenv("DISPLAY")) drivers += "x11,";
  if (std::getenv("WAYLAND_DISPLAY")) drivers += "wayland,";
  drivers += "KMSDRM";  // the console's own screen, where there is no window system
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
#endif
}

class WindowBackend : public HostBackend {
 public:
  WindowBackend() {
    choose_video_drivers();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) no_display();
    // On X11 the window's own surface goes to the window system directly (a shared-memory
    // image) rather than through a renderer's texture; other drivers keep SDL's choice (some
    // have only the texture).
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::string(driver) == "x11") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // As large as fits, in whole multiples of the picture, so that every pixel stays sharp.
    int scale = 1;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) scale = window_scale_for_desktop(usable.w, usable.h);
    if (driver && std::string(driver) == "x11") x11_prepare();
    window_ = SDL_CreateWindow("voqbrush", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale, 480 * scale,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) no_window();
    x11_watch_window(window_);
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
  }

  ~WindowBackend() override {
    if (staging_) SDL_FreeSurface(staging_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool pump(bool idle) override {
    if (gone_ || check_window()) return false;
    if (!idle) {
      // A program at work shows what it draws once its first unshown change has waited a
      // frame, so a burst shorter than a frame is presented once, at its end, and a longer one
      // at the frame rate.
      idle_since_ = 0;
      const bool arrived = take_events(0);
      if (!check_window()) present_if_due(false);
      return arrived;
    }
    // A program that only polls has finished what it drew: it is shown now. Then the pump
    // sleeps until an event comes: a millisecond at first, longer the longer the program stays
    // idle (an event still wakes it at once), and never past the moment a change not yet
    // shown is due. A program that polls while it waits for the clock sees the clock late by
    // the sleep, so the long sleeps come only after a while at rest: 5 ms after 20 ms, 20 ms
    // after half a second, 125 ms after two seconds (a menu or a tool waiting for the user):
    // each wake costs a context switch, and input still ends the sleep at once.
    present_if_due(true);
    const int64_t now = now_ns();
    if (idle_since_ == 0) idle_since_ = now;
    const int64_t idle_for = now - idle_since_;
    int wait_ms = idle_for >= kRestNs ? 125 : idle_for >= kLongIdleNs ? 20 : idle_for >= kShortIdleNs ? 5 : 1;
    wait_ms = std::min(wait_ms, ms_until_present_due());
    const bool arrived = take_events(wait_ms);
    if (arrived) idle_since_ = 0;
    if (check_window()) return arrived;
    if (!arrived) present_if_due(true);
    return arrived;
  }

  void wait_for_input() override {
    if (gone_) return;
    present_if_due(true);
    // Input comes only through the window's events (a close signal ends the wait too), so the
    // wait lasts until one comes, a change not yet shown is due, or SDL's own timed look is.
    const int64_t sdl_due = last_sdl_pump_ + kSdlPumpNs - now_ns();
    const int wait_ms = std::min(std::max(static_cast<int>(sdl_due / 1000000), 1), ms_until_present_due());
    int waited = SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) ? 1 : x11_wait_for_input(wait_ms, sdl_used_x_);
    sdl_used_x_ = false;
    if (waited < 0) {
      SDL_WaitEventTimeout(nullptr, wait_ms);
      sdl_used_x_ = true;
    }
    check_window();
  }

  bool wait_for_events(int64_t ns) override {
    if (gone_) return HostBackend::wait_for_events(ns);
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
    int waited = x11_wait_for_input_ns(ns, sdl_used_x_);
    sdl_used_x_ = false;
    if (waited < 0) {
      // Not on X11: SDL waits (a signal is then seen when the wait ends).
      waited = SDL_WaitEventTimeout(nullptr, static_cast<int>((ns + 999999) / 1000000));
      sdl_used_x_ = true;
    }
    return waited > 0;
  }

  int64_t ns_until_pump_due() override {
    if (gone_) return INT64_MAX;
    const int64_t now = now_ns();
    int64_t due = last_sdl_pump_ + kSdlPumpNs - now;
    if (changed()) due = std::min(due, std::max(last_present_, unshown_since_) + kFrameNs - now);
    return std::max<int64_t>(due, 0);
  }

  void mouse_moved_by_program(int x, int y) override {
    if (gone_) return;
    SDL_Rect r = picture_rect();
    const Display& d = display();
    int wx = r.x + (x * r.w + r.w / 2) / d.width;
    int wy = r.y + (y * r.h + r.h / 2) / d.height;
    // Window coordinates are in points, the picture rectangle in pixels.
    int ww, wh, pw, ph;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetWindowSizeInPixels(window_, &pw, &ph);
    if (pw <= 0 || ph <= 0) return;
    warp_x_ = wx * ww / pw;
    warp_y_ = wy * wh / ph;
    warp_pending_ = true;
    sdl_used_x_ = true;
    SDL_WarpMouseInWindow(window_, warp_x_, warp_y_);
  }

 private:
  // A program made for a window can do nothing without one (its reads of the keyboard and
  // mouse would wait for ever): it ends with status 1.
  [[noreturn]] static void no_window(const char* why = nullptr) {
    std::fprintf(stderr, "cannot open a window: %s\n", why ? why : SDL_GetError());
    dos_exit(1);
  }

  // Why SDL's video part did not start, in the user's terms.
  static void no_display() {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (std::getenv("SDL_VIDEODRIVER")) no_window();
    std::string why = !display && !wayland ? "there is no display (DISPLAY is not set)"
                    : "the display " + std::string(display ? display : wayland) + " cannot be reached (" + SDL_GetError() + ")";
    no_window(why.c_str());
  }

  // Where the 4:3 picture lies in the window's drawable area.
  SDL_Rect picture_rect() const {
    int w = 640, h = 480;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    PictureRect r = picture_rect_in(w, h);
    return SDL_Rect{r.x, r.y, r.w, r.h};
  }

  // Hands on the events that have come, waiting up to wait_ms for the first; returns whether
  // input or a change of the window arrived. On X11 the display's connection is looked at
  // directly and SDL reads it only when something has come (and at least every kSdlPumpNs for
  // its own timed work): each of SDL's looks costs a dozen reads of the connection.
  bool take_events(int wait_ms) {
    int ready = -1;  // -1: SDL looks and waits itself
    if (!SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) && now_ns() - last_sdl_pump_ < kSdlPumpNs)
      ready = x11_wait_for_input(wait_ms, sdl_used_x_);
    sdl_used_x_ = false;
    if (ready == 0) return false;
    sdl_used_x_ = true;
    bool arrived = false;
    SDL_Event ev;
    if (ready > 0 || wait_ms == 0 ? SDL_PollEvent(&ev) : SDL_WaitEventTimeout(&ev, wait_ms)) {
      arrived = handle(ev);
      while (SDL_PollEvent(&ev)) arrived |= handle(ev);
    }
    last_sdl_pump_ = now_ns();
    return arrived;
  }

  // Whether the window is gone (destroyed from outside, or its display's connection broken):
  // the program is then asked to close, and SDL's video part is not called any more.
  bool check_window() {
    if (gone_) return true;
    if (!x11_connection_broken() && !x11_window_gone() && !destroyed_) return false;
    // Closing a window that is gone would fail inside Xlib, whose default then ends the process.
    host_note_display_broken();
    gone_ = true;
    host_request_close(CloseRequest{CloseReason::DisplayLost, 0});
    return true;
  }

  // Hands one event on; returns whether it was input or a change of the window.
  bool handle(const SDL_Event& ev) {
    switch (ev.type) {
      case SDL_SYSWMEVENT:
        // The window system's own events come only to tell the window's destruction.
        if (x11_event_destroys_window(ev)) destroyed_ = true;
        return false;
      case SDL_QUIT: host_request_close(CloseRequest{CloseReason::WindowClosed, 0}); break;
      case SDL_KEYDOWN:
        if (ev.key.keysym.sym == SDLK_RETURN && (ev.key.keysym.mod & KMOD_ALT)) {
          toggle_full_screen();
          force_ = true;
          break;
        }
        keyboard_key_down(sdl_key_press(ev.key.keysym.sym, ev.key.keysym.mod));
        break;
      case SDL_TEXTINPUT: keyboard_text(ev.text.text); break;
      case SDL_MOUSEMOTION:
        if (warp_pending_ && ev.motion.x == warp_x_ && ev.motion.y == warp_y_) {
          // The motion of the program's own move: the driver keeps the position it was given.
          warp_pending_ = false;
          int x, y;
          if (to_mode(ev.motion.x, ev.motion.y, &x, &y)) mouse_host_place(x, y);
          break;
        }
        pointer(ev.motion.x, ev.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        pointer(ev.button.x, ev.button.y);
        int b = ev.button.button == SDL_BUTTON_LEFT ? 0 : ev.button.button == SDL_BUTTON_RIGHT ? 1
              : ev.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
        if (b >= 0) mouse_host_button(b, ev.type == SDL_MOUSEBUTTONDOWN);
        break;
      }
      case SDL_WINDOWEVENT: force_ = true; break;
      default: break;
    }
    return true;
  }

  // Alt+Enter: the window fills the screen, or goes back to the size and place it had. Without
  // a window manager nobody carries out SDL's request for full screen: the window would keep
  // its size while SDL took it for the screen's, and the picture and the pointer would follow
  // the screen's size. The window is then moved and sized to the screen here.
  void toggle_full_screen() {
    fullscreen_ = !fullscreen_;
    if (!x11_without_window_manager()) {
      SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
      return;
    }
    if (!fullscreen_) {
      SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
      SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
      return;
    }
    SDL_Rect screen;
    if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &screen) != 0) {
      fullscreen_ = false;
      return;
    }
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    SDL_SetWindowPosition(window_, screen.x, screen.y);
    SDL_SetWindowSize(window_, screen.w, screen.h);
  }

  // A pointer position in window points, in pixels of the current mode; false while the
  // window has no size.
  bool to_mode(int wx, int wy, int* x, int* y) const {
    int ww, wh, pw, ph;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetWindowSizeInPixels(window_, &pw, &ph);
    if (ww <= 0 || wh <= 0) return false;
    int px = wx * pw / ww, py = wy * ph / wh;
    SDL_Rect r = picture_rect();
    if (r.w <= 0 || r.h <= 0) return false;
    const Display& d = display();
    picture_point(PictureRect{r.x, r.y, r.w, r.h}, px, py, d.width, d.height, x, y);
    return true;
  }

  // The hand moved the pointer to window point (wx, wy).
  void pointer(int wx, int wy) {
    int x, y;
    if (to_mode(wx, wy, &x, &y)) mouse_host_move(x, y);
  }

  // Whether the picture differs from what the window shows; notes when it started to.
  bool changed() {
    bool c = force_ || display().generation != shown_display_ || mouse_cursor_generation() != shown_cursor_;
    if (c && unshown_since_ == 0) unshown_since_ = now_ns();
    return c;
  }

  // Presents a change when it is due: at once for a program that waits (idle), once a frame
  // has passed since the last present; for a program at work, once the change has waited a
  // frame itself.
  void present_if_due(bool idle) {
    if (!changed()) return;
    int64_t now = now_ns();
    if (now - last_present_ < kFrameNs) return;
    if (!idle && now - unshown_since_ < kFrameNs) return;
    last_present_ = now;
    const bool full = force_;
    force_ = false;
    shown_display_ = display().generation;
    shown_cursor_ = mouse_cursor_generation();
    unshown_since_ = 0;
    sdl_used_x_ = true;
    present(full);
  }

  // How long an idle wait may last before a change not yet shown is due (a long time when
  // there is none).
  int ms_until_present_due() {
    if (!changed()) return 1000;
    int64_t left = last_present_ + kFrameNs - now_ns();
    return left <= 0 ? 0 : static_cast<int>((left + 999999) / 1000000);
  }

  // The picture is drawn by our own scaler straight into the window's surface, and only the
  // rows that changed are sent to the window system: a renderer would redraw and scale the
  // whole window on every present, which on a software-only display costs more than a frame.
  void present(bool full) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || surface->w <= 0 || surface->h <= 0) return;
    const Display& d = display();
    const int w = d.width, h = d.height;
    pixels_.resize(static_cast<size_t>(w) * h);
    host_compose_picture(pixels_.data(), w, h);

    // A surface laid out other than 0x00RRGGBB gets the picture through a converting copy.
    const SDL_PixelFormat* f = surface->format;
    SDL_Surface* target = surface;
    if (f->BytesPerPixel != 4 || f->Rmask != 0xFF0000 || f->Gmask != 0xFF00 || f->Bmask != 0xFF) {
      if (!staging_ || staging_->w != surface->w || staging_->h != surface->h) {
        if (staging_) SDL_FreeSurface(staging_);
        staging_ = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_XRGB8888);
        full = true;
      }
      if (!staging_) return;
      target = staging_;
    }
    full = full || surface != drawn_on_ || surface->w != drawn_w_ || surface->h != drawn_h_ ||
           f->format != drawn_format_ || w != shown_w_ || h != shown_h_;

    // The mode's rows that differ from what the window shows.
    int top = 0, bottom = h - 1;
    if (!full) {
      top = h;
      bottom = -1;
      for (int y = 0; y < h; ++y) {
        const size_t at = static_cast<size_t>(y) * w;
        if (std::memcmp(&pixels_[at], &shown_pixels_[at], static_cast<size_t>(w) * 4) != 0) {
          top = std::min(top, y);
          bottom = y;
        }
      }
      if (bottom < 0) return;
    }

    const PictureRect pr = picture_rect_in(surface->w, surface->h);
    const SDL_Rect r{pr.x, pr.y, pr.w, pr.h};
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
    if (full) SDL_FillRect(target, nullptr, 0);
    int first = 0, last = -1;  // the picture's window rows redrawn
    if (r.w > 0 && r.h > 0) {
      if (r.x != taps_rect_.x || r.y != taps_rect_.y || r.w != taps_rect_.w || r.h != taps_rect_.h || w != taps_w_ ||
          h != taps_h_)
        make_taps(r, w, h);
      // Each changed mode row to the picture's width, then every window row that reads one.
      for (int y = top; y <= bottom; ++y) {
        const uint32_t* src = &pixels_[static_cast<size_t>(y) * w];
        uint32_t* out = &wide_rows_[static_cast<size_t>(y) * r.w];
        if (whole_columns_) {
          // A whole multiple of the mode's width: every window column is a copy of one.
          for (int x = 0; x < r.w; ++x) out[x] = src[col_taps_[x].a];
          continue;
        }
        for (int x = 0; x < r.w; ++x) {
          const ScaleTap& t = col_taps_[x];
          out[x] = t.weight ? picture_blend(src[t.a], src[t.b], t.weight) : src[t.a];
        }
      }
      for (int y = 0; y < r.h; ++y) {
        const ScaleTap& t = row_taps_[y];
        if (t.b < top || t.a > bottom) continue;
        if (last < 0) first = y;
        last = y;
        uint32_t* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target->pixels) +
                                                    static_cast<size_t>(r.y + y) * target->pitch) + r.x;
        const uint32_t* a = &wide_rows_[static_cast<size_t>(t.a) * r.w];
        if (!t.weight) {
          std::memcpy(out, a, static_cast<size_t>(r.w) * 4);
          continue;
        }
        const uint32_t* b = &wide_rows_[static_cast<size_t>(t.b) * r.w];
        picture_blend_row(out, a, b, r.w, t.weight);
      }
    }
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);

    SDL_Rect changed = full ? SDL_Rect{0, 0, surface->w, surface->h} : SDL_Rect{r.x, r.y + first, r.w, last - first + 1};
    if (target != surface) SDL_BlitSurface(staging_, &changed, surface, &changed);
    if (full) SDL_UpdateWindowSurface(window_);
    else if (last >= first) SDL_UpdateWindowSurfaceRects(window_, &changed, 1);

    std::swap(pixels_, shown_pixels_);
    shown_w_ = w;
    shown_h_ = h;
    if (full) {
      drawn_on_ = surface;
      drawn_w_ = surface->w;
      drawn_h_ = surface->h;
      drawn_format_ = f->format;
    }
  }


  // The scaling of a w x h picture to rectangle r, as a monitor-like picture: every pixel
  // repeated the largest whole number of times that fits (sharp pixels), then that image
  // scaled smoothly (linearly, between pixel centres) to the rest of the way.
  void make_taps(const SDL_Rect& r, int w, int h) {
    int ix, iy;
    picture_integer_scale(PictureRect{r.x, r.y, r.w, r.h}, w, h, &ix, &iy);
    col_taps_ = picture_scale_taps(r.w, w, ix);
    row_taps_ = picture_scale_taps(r.h, h, iy);
    whole_columns_ = std::all_of(col_taps_.begin(), col_taps_.end(), [](const ScaleTap& t) { return t.weight == 0; });
    wide_rows_.assign(static_cast<size_t>(h) * r.w, 0);
    taps_rect_ = r;
    taps_w_ = w;
    taps_h_ = h;
  }

  SDL_Window* window_ = nullptr;
  // The picture in the mode's pixels as last presented (cursor included), and as composed now.
  std::vector<uint32_t> shown_pixels_, pixels_;
  int shown_w_ = 0, shown_h_ = 0;
  // The scaling from the mode's pixels to the picture rectangle, for the geometry it was made
  // for: each window column (row) of the picture as two source columns (rows) and the weight
  // of the second (0..256).
  std::vector<ScaleTap> col_taps_, row_taps_;
  // No column tap mixes two columns (the picture's width is a whole multiple of the mode's).
  bool whole_columns_ = false;
  SDL_Rect taps_rect_{0, 0, 0, 0};
  int taps_w_ = 0, taps_h_ = 0;
  // Every mode row scaled to the picture's width.
  std::vector<uint32_t> wide_rows_;
  // Where the picture is drawn when the window's surface is not laid out as 0x00RRGGBB.
  SDL_Surface* staging_ = nullptr;
  // The window surface (its size and layout) the picture was last drawn on in full.
  SDL_Surface* drawn_on_ = nullptr;
  int drawn_w_ = 0, drawn_h_ = 0;
  uint32_t drawn_format_ = 0;
  bool fullscreen_ = false;
  // The window's place and size before it was made to fill the screen without a window manager.
  SDL_Rect windowed_{0, 0, 640, 480};
  int64_t idle_since_ = 0;  // when the program began to do nothing but poll (0: it works)
  // The window point the pointer was warped to for the program's own move, until its motion
  // event has come.
  bool warp_pending_ = false;
  int warp_x_ = 0, warp_y_ = 0;
  bool force_ = true;
  // The X server said the window was destroyed; the window is gone (for whatever cause).
  bool destroyed_ = false;
  bool gone_ = false;
  uint64_t shown_display_ = ~0ull, shown_cursor_ = ~0ull;
  int64_t last_present_ = 0;
  // Steady-clock time (ns) at which the picture first differed from what the window shows (0:
  // it does not).
  int64_t unshown_since_ = 0;
  // Steady-clock time (ns) SDL last read the window system's events in an idle wait.
  int64_t last_sdl_pump_ = 0;
  // SDL has talked to the window system since the last idle wait looked at its connection.
  bool sdl_used_x_ = true;
};

}  // namespace

std::unique_ptr<HostBackend> make_window_backend() { return std::make_unique<WindowBackend>(); }

}  // namespace pc
