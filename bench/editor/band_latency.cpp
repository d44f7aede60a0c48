// How long a rubber band takes to follow the pointer in a real window, seen from outside as
// a person sees it: moves the X pointer over the editor's window and times until the window's
// pixels where the new band must lie have changed. tool_idle_cpu.sh's window probe runs the
// rectangle tool over the full 32 KB picture with its first corner placed; this program then
// alternates the far corner between two places.
// usage: band_latency MOVES   (DISPLAY set; the window named voqbrush)
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "x_window.h"

namespace {

using Clock = std::chrono::steady_clock;

// The pixels of a small strip of the window.
std::vector<unsigned long> strip(Display* d, Window w, int x, int y, int width, int height) {
  std::vector<unsigned long> px;
  XImage* img = XGetImage(d, w, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!img) return px;
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) px.push_back(XGetPixel(img, i, j));
  XDestroyImage(img);
  return px;
}

}  // namespace

int main(int argc, char** argv) {
  const int moves = argc > 1 ? std::atoi(argv[1]) : 40;
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "band_latency: no display\n");
    return 1;
  }
  Window w = xprobe::find_named(d, DefaultRootWindow(d), "voqbrush");
  if (!w) {
    std::fprintf(stderr, "band_latency: no voqbrush window\n");
    return 1;
  }
  XWindowAttributes a;
  XGetWindowAttributes(d, w, &a);
  const xprobe::Picture pic(a);
  // The far corner alternates between (420, 260) and (500, 300): the new box's right edge is
  // sampled halfway down, where the old box had no edge.
  const int far[2][2] = {{420, 260}, {500, 300}};
  std::vector<double> ms;
  for (int k = 0; k < moves; ++k) {
    const int* to = far[k % 2];
    const int sx = pic.wx(to[0]) - 3, sy = pic.wy(200), sw = 7, sh = 3;
    const std::vector<unsigned long> before = strip(d, w, sx, sy, sw, sh);
    const auto t0 = Clock::now();
    XWarpPointer(d, None, w, 0, 0, 0, 0, pic.wx(to[0]), pic.wy(to[1]));
    XFlush(d);
    double took = -1;
    while (Clock::now() - t0 < std::chrono::milliseconds(500)) {
      if (strip(d, w, sx, sy, sw, sh) != before) {
        took = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        break;
      }
      // Looked at every quarter millisecond, leaving the server free to draw meanwhile.
      std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    if (took >= 0) ms.push_back(took);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
  }
  XCloseDisplay(d);
  if (ms.empty()) {
    std::printf("band_latency: the band never followed\n");
    return 1;
  }
  std::sort(ms.begin(), ms.end());
  const double median = ms[ms.size() / 2], worst = ms.back();
  std::printf("band follows the pointer: median %.1f ms, worst %.1f ms of %zu moves (%d seen); goal 16 ms: ratio %.2f (worst %.2f)\n",
              median, worst, ms.size(), moves, median / 16.0, worst / 16.0);
  return 0;
}
