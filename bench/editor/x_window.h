// The editor's window seen from outside through Xlib, for the probes that time what a person
// sees: the window found by its name, and where a point of the 640x350 picture lies in it.
#pragma once
#include <X11/Xlib.h>

#include <cstring>

namespace xprobe {

// The window under w whose name is name (0: none).
inline Window find_named(Display* d, Window w, const char* name) {
  char* n = nullptr;
  if (XFetchName(d, w, &n) && n) {
    bool hit = !std::strcmp(n, name);
    XFree(n);
    if (hit) return w;
  }
  Window root, parent, *kids = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, w, &root, &parent, &kids, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) found = find_named(d, kids[i], name);
  if (kids) XFree(kids);
  return found;
}

// The 640x350 picture, 4:3, centred in the window as large as fits, and the window point that
// the mouse driver reads back as a picture point.
struct Picture {
  int x = 0, y = 0, w = 0, h = 0;
  explicit Picture(const XWindowAttributes& a) : w(a.width), h(a.width * 3 / 4) {
    if (h > a.height) {
      h = a.height;
      w = a.height * 4 / 3;
    }
    x = (a.width - w) / 2;
    y = (a.height - h) / 2;
  }
  int wx(int px) const { return x + (px * w + 639) / 640; }
  int wy(int py) const { return y + (py * h + 349) / 350; }
};

}  // namespace xprobe
