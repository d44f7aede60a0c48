// "Draw screen" in a real window, seen from outside as a person sees it: presses the left
// button on the menu item through the X test extension, releases it, and times from the
// release until the window shows the replayed picture (a set of sample strips spread over it
// hold their final pixels). The editor runs with the full 32 KB picture loaded; the first
// round learns what the finished picture looks like at the strips.
// usage: draw_screen_latency ROUNDS   (DISPLAY set; the window named voqbrush)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "x_window.h"

namespace {

using Clock = std::chrono::steady_clock;

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "draw_screen_latency: no display\n");
    return 1;
  }
  int ev, er, major, minor;
  if (!XTestQueryExtension(d, &ev, &er, &major, &minor)) {
    std::fprintf(stderr, "draw_screen_latency: no X test extension\n");
    return 1;
  }
  Window w = xprobe::find_named(d, DefaultRootWindow(d), "voqbrush");
  if (!w) {
    std::fprintf(stderr, "draw_screen_latency: no voqbrush window\n");
    return 1;
  }
  XWindowAttributes a;
  XGetWindowAttributes(d, w, &a);
  const xprobe::Picture pic(a);
  // Sample strips on a 6 x 4 grid over the picture, each 48 window pixels wide, read through a
  // second connection (XCB) with every request sent before the first reply is awaited: one
  // round trip a sample, where Xlib's one at a time took 24 and made the probe itself the
  // slowest part of what it measured.
  xcb_connection_t* xc = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(xc)) {
    std::fprintf(stderr, "draw_screen_latency: no XCB connection\n");
    return 1;
  }
  auto sample = [&] {
    std::vector<xcb_get_image_cookie_t> asked;
    for (int j = 0; j < 4; ++j) {
      for (int i = 0; i < 6; ++i)
        asked.push_back(xcb_get_image(xc, XCB_IMAGE_FORMAT_Z_PIXMAP, static_cast<xcb_drawable_t>(w),
                                      static_cast<int16_t>(pic.wx(40 + 100 * i)), static_cast<int16_t>(pic.wy(40 + 85 * j)), 48, 1,
                                      ~0u));
    }
    std::vector<uint8_t> px;
    for (const xcb_get_image_cookie_t& c : asked) {
      xcb_get_image_reply_t* reply = xcb_get_image_reply(xc, c, nullptr);
      if (!reply) continue;
      const uint8_t* data = xcb_get_image_data(reply);
      px.insert(px.end(), data, data + xcb_get_image_data_length(reply));
      std::free(reply);
    }
    return px;
  };
  auto button = [&](bool down) {
    XTestFakeButtonEvent(d, 1, down ? True : False, CurrentTime);
    XFlush(d);
  };
  auto click = [&](int x, int y) {
    XWarpPointer(d, None, w, 0, 0, 0, 0, pic.wx(x), pic.wy(y));
    XFlush(d);
    sleep_ms(150);
    button(true);
    sleep_ms(80);
    button(false);
  };
  std::vector<uint8_t> finished;
  std::vector<double> ms;
  for (int k = 0; k <= rounds; ++k) {
    // "Draw screen" is the fifth row of the menu's first column.
    XWarpPointer(d, None, w, 0, 0, 0, 0, pic.wx(100), pic.wy(63));
    XFlush(d);
    sleep_ms(200);
    button(true);
    sleep_ms(150);  // the menu has cleared the screen and waits for the release
    const auto t0 = Clock::now();
    button(false);
    if (k == 0) {
      sleep_ms(2000);
      finished = sample();
    } else {
      double took = -1;
      while (Clock::now() - t0 < std::chrono::seconds(2)) {
        if (sample() == finished) {
          took = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
          break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(250));
      }
      if (took >= 0) ms.push_back(took);
      sleep_ms(300);
    }
    click(320, 175);  // back to the menu
    sleep_ms(600);
  }
  xcb_disconnect(xc);
  XCloseDisplay(d);
  if (ms.empty()) {
    std::printf("draw_screen_latency: the picture never showed\n");
    return 1;
  }
  std::sort(ms.begin(), ms.end());
  const double median = ms[ms.size() / 2], worst = ms.back();
  std::printf("Draw screen, release to the whole picture in the window: median %.1f ms, worst %.1f ms of %zu rounds "
              "(%d tried); goal 16 ms: ratio %.2f (worst %.2f)\n",
              median, worst, ms.size(), rounds, median / 16.0, worst / 16.0);
  return 0;
}
