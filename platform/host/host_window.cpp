// The window back end: an SDL window showing the visual page through the palette (with the
// mouse cursor over it) as a 4:3 picture, and the host keyboard and mouse feeding the machine.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/graphics/display.h"
#include "platform/machine/dos.h"
#include "platform/host/host_backends.h"
#include "platform/host/host_x11.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/machine/mouse_driver.h"

namespace pc {

namespace {

// The picture is presented at most this often.
constexpr int64_t kFrameNs = 1000000000 / 60;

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
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // As large as fits, in whole multiples of the picture, so that every pixel stays sharp.
    int scale = 1;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) scale = window_scale_for_desktop(usable.w, usable.h);
    window_ = SDL_CreateWindow("voqbrush", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale, 480 * scale,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) no_window();
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) no_window();
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
    x11_watch_window(window_);
  }

  ~WindowBackend() override {
    if (scaled_) SDL_DestroyTexture(scaled_);
    if (frame_) SDL_DestroyTexture(frame_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool pump(bool idle) override {
    if (gone_) return false;
    bool arrived = false;
    SDL_Event ev;
    // Sleep until an event comes when the program only polls: a millisecond at first, longer
    // the longer it stays idle (an event still wakes it at once).
    idle_pumps_ = idle ? idle_pumps_ + 1 : 0;
    int wait_ms = idle_pumps_ > 200 ? 10 : idle_pumps_ > 20 ? 5 : 1;
    if (idle && SDL_WaitEventTimeout(&ev, wait_ms)) arrived |= handle(ev);
    while (SDL_PollEvent(&ev)) arrived |= handle(ev);
    if (!check_window()) present_if_due();
    check_window();
    return arrived;
  }

  void wait_for_input() override {
    if (gone_) return;
    present_if_due();
    SDL_WaitEventTimeout(nullptr, 5);
    check_window();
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
    SDL_GetRendererOutputSize(renderer_, &pw, &ph);
    if (pw <= 0 || ph <= 0) return;
    warp_x_ = wx * ww / pw;
    warp_y_ = wy * wh / ph;
    warp_pending_ = true;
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
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    PictureRect r = picture_rect_in(w, h);
    return SDL_Rect{r.x, r.y, r.w, r.h};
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
          fullscreen_ = !fullscreen_;
          SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
          force_ = true;
          break;
        }
        keyboard_key_down(ev.key.keysym.sym, ev.key.keysym.mod);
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

  // A pointer position in window points, in pixels of the current mode; false while the
  // window has no size.
  bool to_mode(int wx, int wy, int* x, int* y) const {
    int ww, wh, pw, ph;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &pw, &ph);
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

  void present_if_due() {
    uint64_t disp = display().generation, cur = mouse_cursor_generation();
    bool changed = force_ || disp != shown_display_ || cur != shown_cursor_;
    if (!changed) return;
    int64_t now = now_ns();
    if (now - last_present_ < kFrameNs) return;
    last_present_ = now;
    force_ = false;
    shown_display_ = disp;
    shown_cursor_ = cur;
    present();
  }

  void present() {
    const Display& d = display();
    int w = d.width, h = d.height;
    if (!frame_ || w != frame_w_ || h != frame_h_) {
      if (frame_) SDL_DestroyTexture(frame_);
      frame_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
      SDL_SetTextureScaleMode(frame_, SDL_ScaleModeNearest);
      frame_w_ = w;
      frame_h_ = h;
      pixels_.assign(static_cast<size_t>(w) * h, 0);
    }
    host_compose_picture(pixels_.data(), w, h);
    SDL_UpdateTexture(frame_, nullptr, pixels_.data(), w * 4);

    SDL_Rect dst = picture_rect();
    // Integer scaling first (sharp pixels), then smooth scaling for the remaining fraction.
    int ix, iy;
    picture_integer_scale(PictureRect{dst.x, dst.y, dst.w, dst.h}, w, h, &ix, &iy);
    if (!scaled_ || ix * w != scaled_w_ || iy * h != scaled_h_) {
      if (scaled_) SDL_DestroyTexture(scaled_);
      scaled_w_ = ix * w;
      scaled_h_ = iy * h;
      scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, scaled_w_, scaled_h_);
      if (scaled_) SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    if (scaled_ && SDL_SetRenderTarget(renderer_, scaled_) == 0) {
      SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_RenderClear(renderer_);
      SDL_RenderCopy(renderer_, scaled_, nullptr, &dst);
    } else {
      SDL_RenderClear(renderer_);
      SDL_RenderCopy(renderer_, frame_, nullptr, &dst);
    }
    SDL_RenderPresent(renderer_);
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frame_ = nullptr;   // the mode's pixels
  SDL_Texture* scaled_ = nullptr;  // the pixels at an integer scale
  int frame_w_ = 0, frame_h_ = 0, scaled_w_ = 0, scaled_h_ = 0;
  std::vector<uint32_t> pixels_;
  bool fullscreen_ = false;
  int idle_pumps_ = 0;  // consecutive pumps while the program only polled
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
};

}  // namespace

std::unique_ptr<HostBackend> make_window_backend() { return std::make_unique<WindowBackend>(); }

}  // namespace pc
