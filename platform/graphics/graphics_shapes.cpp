// Round shapes, bars and polygons: outlines in the drawing colour, interiors in the fill
// pattern. The outlines of circles, arcs and ellipses follow the write mode (the editor's
// rubber bands draw them twice in XOR to erase them); filled shapes always draw in copy mode.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/graphics/graphics_state.h"

namespace pc {
namespace gfx {

// One quadrant of an ellipse outline: (x, y) offsets from the centre, x >= 0, y >= 0 (y down
// from the centre in the lower quadrants), in order from the top (0, ry) to the side (rx, 0).
static std::vector<int> quad_x, quad_y;
// For each row offset 0..ry, the widest x offset of the outline on that row.
static std::vector<int> row_extent;

// Walks one quadrant of the outline with the midpoint algorithm (exact integer arithmetic,
// values scaled by 4), calling emit(x, y) for each point in order.
template <class Emit>
static void walk_quadrant(int rx, int ry, Emit&& emit) {
  rx = std::abs(rx);
  ry = std::abs(ry);
  if (rx == 0 || ry == 0) {
    if (ry == 0)
      for (int x = 0; x <= rx; ++x) emit(x, 0);
    else
      for (int y = ry; y >= 0; --y) emit(0, y);
    return;
  }
  const int64_t a2 = int64_t(rx) * rx, b2 = int64_t(ry) * ry;
  int x = 0, y = ry;
  // Region 1: slope above -1, step in x.
  int64_t d = 4 * b2 - 4 * a2 * ry + a2;
  while (b2 * x < a2 * y) {
    emit(x, y);
    if (d >= 0) {
      --y;
      d -= 8 * a2 * y;
    }
    ++x;
    d += 4 * b2 * (2 * x + 1);
  }
  // Region 2: step in y.
  d = b2 * (2 * x + 1) * (2 * x + 1) + 4 * a2 * int64_t(y - 1) * (y - 1) - 4 * a2 * b2;
  while (y >= 0) {
    emit(x, y);
    if (d <= 0) {
      ++x;
      d += 8 * b2 * x;
    }
    --y;
    d += 4 * a2 * (-2 * y + 1);
  }
}

static void ellipse_quadrant(int rx, int ry) {
  quad_x.clear();
  quad_y.clear();
  walk_quadrant(rx, ry, [](int x, int y) {
    quad_x.push_back(x);
    quad_y.push_back(y);
  });
  row_extent.assign(size_t(std::abs(ry)) + 1, 0);
  for (size_t i = 0; i < quad_x.size(); ++i)
    row_extent[size_t(quad_y[i])] = std::max(row_extent[size_t(quad_y[i])], quad_x[i]);
}

// Angle range: start in [0, 360), sweep in [0, 360] degrees counter-clockwise.
struct Sweep {
  double start, sweep;
  bool full() const { return sweep >= 360; }
};

static Sweep make_sweep(int stangle, int endangle) {
  int s = ((stangle % 360) + 360) % 360;
  int sweep = endangle - stangle;
  if (sweep >= 360)
    sweep = 360;
  else if (sweep < 0)
    sweep = ((sweep % 360) + 360) % 360;  // an end below the start goes on through 360
  return {double(s), double(sweep)};
}

// Whether the outline offset (dx, dy down) of an ellipse with radii rx, ry lies in the range;
// the angle is the parametric one, so the ends meet the points given by getarccoords.
static bool in_sweep(const Sweep& w, int dx, int dy, int rx, int ry) {
  if (w.full()) return true;
  double a = std::atan2(-double(dy) * std::max(rx, 1), double(dx) * std::max(ry, 1)) * 180.0 / M_PI;
  double d = a - w.start;
  d -= 360.0 * std::floor(d / 360.0);
  return d <= w.sweep + 1e-9 || d >= 360.0 - 1e-9;
}

// The same test as in_sweep without trigonometry for the points that are clearly inside or
// outside: the sides of the point against the start and end directions, from cross products
// in the same scaled coordinates. A point within 1e-7 radians of either end's line (far more
// than the rounding of either way, far less than a pixel) is left to in_sweep itself, so
// exactly the same points are chosen.
struct SweepTest {
  Sweep w;
  int rx, ry;
  double kx, ky;          // scales of x and y offsets, as in_sweep uses them
  double sx, sy, ex, ey;  // start and end directions
  bool wide;              // a sweep of more than 180 degrees

  SweepTest(const Sweep& sweep, int rx_, int ry_)
      : w(sweep), rx(rx_), ry(ry_), kx(std::max(ry_, 1)), ky(std::max(rx_, 1)), wide(sweep.sweep > 180) {
    const double sa = w.start * M_PI / 180.0, ea = (w.start + w.sweep) * M_PI / 180.0;
    sx = std::cos(sa);
    sy = std::sin(sa);
    ex = std::cos(ea);
    ey = std::sin(ea);
  }
  bool operator()(int dx, int dy) const {
    if (w.full()) return true;
    const double px = dx * kx, py = -double(dy) * ky;
    const double cs = sx * py - sy * px;  // s x p: positive when p is anticlockwise of s
    const double ce = px * ey - py * ex;  // p x e: positive when p is clockwise of e
    const double margin = 1e-7 * (std::abs(px) + std::abs(py));
    if (std::abs(cs) <= margin || std::abs(ce) <= margin) return in_sweep(w, dx, dy, rx, ry);
    return wide ? (cs > 0 || ce > 0) : (cs > 0 && ce > 0);
  }
};

// How a quadrant of the ellipse (q = 0..3: from 90q to 90q + 90 degrees anticlockwise) lies
// in the sweep: wholly inside or wholly outside it, a degree or more from either end, so that
// none of its points needs the test; or across an end.
enum class QuadrantSide { kAcross, kInside, kOutside };

static QuadrantSide quadrant_side(const Sweep& w, int q) {
  if (w.full()) return QuadrantSide::kInside;
  const int sweep = int(w.sweep);
  const int from = ((90 * q - int(w.start)) % 360 + 360) % 360;  // counted from the start
  if (from > 0 && from + 90 < sweep) return QuadrantSide::kInside;
  if (from > sweep && from + 90 < 360) return QuadrantSide::kOutside;
  return QuadrantSide::kAcross;
}

// End point of an angle on the ellipse, absolute.
static void angle_point(int cx, int cy, int angle, int rx, int ry, int* x, int* y) {
  if (angle % 90 == 0) {
    // The axis points, exactly and without trigonometry (whole circles end here).
    static const int kCos[4] = {1, 0, -1, 0}, kSin[4] = {0, 1, 0, -1};
    const int q = ((angle / 90) % 4 + 4) % 4;
    *x = cx + kCos[q] * rx;
    *y = cy - kSin[q] * ry;
    return;
  }
  double r = angle * M_PI / 180.0;
  *x = cx + int(std::lround(rx * std::cos(r)));
  *y = cy - int(std::lround(ry * std::sin(r)));
}

// Outline of an ellipse or elliptical arc, absolute centre, in the drawing colour.
static void ellipse_outline(Figure& f, int cx, int cy, int stangle, int endangle, int rx, int ry) {
  const State& s = state();
  rx = std::abs(rx);
  ry = std::abs(ry);
  Sweep w = make_sweep(stangle, endangle);
  const int thick = s.thickness;
  if (w.full() && thick == NORM_WIDTH && !f.xor_mode() && cx - rx >= s.clip_left && cx + rx <= s.clip_right &&
      cy - ry >= s.clip_top && cy + ry <= s.clip_bottom) {
    // Whole thin outline inside the clip rectangle: written straight into the page.
    uint8_t* const centre = active_pixels() + cy * kScreenWidth + cx;
    const uint8_t c = uint8_t(s.color & 15);
    walk_quadrant(rx, ry, [&](int x, int y) {
      uint8_t* up = centre - y * kScreenWidth;
      uint8_t* down = centre + y * kScreenWidth;
      up[x] = c;
      up[-x] = c;
      down[x] = c;
      down[-x] = c;
    });
    touch_rows(cy - ry, cy + ry);
  } else if (w.full() && thick == NORM_WIDTH && !f.xor_mode()) {
    // Whole thin outline crossing the clip rectangle: the same, each point tested.
    uint8_t* const pix = active_pixels();
    const uint8_t c = uint8_t(s.color & 15);
    const int l = s.clip_left, r = s.clip_right, t = s.clip_top, b = s.clip_bottom;
    walk_quadrant(rx, ry, [&](int x, int y) {
      const int xs[2] = {cx + x, cx - x}, ys[2] = {cy - y, cy + y};
      for (int i = 0; i < (y ? 2 : 1); ++i) {
        if (ys[i] < t || ys[i] > b) continue;
        uint8_t* row = pix + ys[i] * kScreenWidth;
        if (xs[0] >= l && xs[0] <= r) row[xs[0]] = c;
        if (x && xs[1] >= l && xs[1] <= r) row[xs[1]] = c;
      }
    });
    touch_rows(cy - ry, cy + ry);
  } else if (w.full() && thick == NORM_WIDTH) {
    // Whole thin outline: mirror each point into the four quadrants as it is found; points
    // on an axis are shared by two quadrants and plotted once.
    walk_quadrant(rx, ry, [&](int x, int y) {
      f.plot(cx + x, cy - y);
      if (x) f.plot(cx - x, cy - y);
      if (y) {
        f.plot(cx + x, cy + y);
        if (x) f.plot(cx - x, cy + y);
      }
    });
  } else {
    ellipse_quadrant(rx, ry);
    const SweepTest in_range(w, rx, ry);
    // Quadrant by quadrant (the order of the points does not matter: a figure sets, or in XOR
    // flips, each of its pixels once). Quadrants 0-3: up right, up left, down left, down
    // right (y down); a point on an axis belongs to the quadrant anticlockwise of it.
    const size_t n = quad_x.size();
    for (int q = 0; q < 4; ++q) {
      const QuadrantSide side = quadrant_side(w, q);
      if (side == QuadrantSide::kOutside) continue;
      const int mx = q == 0 || q == 3 ? 1 : -1, my = q < 2 ? -1 : 1;
      const bool skip_x0 = q == 1 || q == 2, skip_y0 = q >= 2;
      for (size_t i = 0; i < n; ++i) {
        const int x = quad_x[i], y = quad_y[i];
        if ((skip_x0 && x == 0) || (skip_y0 && y == 0)) continue;
        if (side == QuadrantSide::kAcross && !in_range(mx * x, my * y)) continue;
        plot_outline(f, cx + mx * x, cy + my * y, thick);
      }
    }
  }
  State& ms = state();
  ms.arc.x = cx - ms.vp_left;
  ms.arc.y = cy - ms.vp_top;
  int x0, y0, x1, y1;
  angle_point(cx, cy, stangle, rx, ry, &x0, &y0);
  angle_point(cx, cy, endangle, rx, ry, &x1, &y1);
  ms.arc.xstart = x0 - ms.vp_left;
  ms.arc.ystart = y0 - ms.vp_top;
  ms.arc.xend = x1 - ms.vp_left;
  ms.arc.yend = y1 - ms.vp_top;
}

// The whole numbers a..b (empty when a > b).
struct Interval {
  int a, b;
  bool empty() const { return a > b; }
  Interval meet(const Interval& o) const { return {std::max(a, o.a), std::min(b, o.b)}; }
  // The rest of lo..hi, for an interval that is empty or reaches one end of lo..hi.
  Interval outside(int lo, int hi) const {
    if (empty()) return {lo, hi};
    if (a > lo) return {lo, a - 1};
    return {b + 1, hi};
  }
};

// Where a test that changes at most once along lo..hi (lo <= hi) holds: an interval that is
// empty or reaches one end. guess is about where it changes (any value will do, a close one
// saves steps).
template <class Test>
static Interval holds_on(int lo, int hi, double guess, Test&& test) {
  const bool at_lo = test(lo), at_hi = test(hi);
  if (at_lo == at_hi) return at_lo ? Interval{lo, hi} : Interval{1, 0};
  // The last place l with test(l) == at_lo: from the guess, a step at a time, as far as the
  // bracket left by bisection.
  int l = lo, h = hi;  // test(l) == at_lo, test(h) == at_hi
  if (guess >= lo && guess < hi) {
    const int g = int(std::floor(guess));
    if (test(g) == at_lo) {
      l = g;
      if (l + 1 < h && test(l + 1) != at_lo) h = l + 1;
    } else {
      h = g;
      if (h - 1 > l && test(h - 1) == at_lo) l = h - 1;
    }
  }
  while (h - l > 1) {
    const int m = l + (h - l) / 2;
    (test(m) == at_lo ? l : h) = m;
  }
  return at_lo ? Interval{lo, l} : Interval{h, hi};
}

// Interior of an ellipse, or of the wedge of it between two angles, in the fill pattern.
// Uses row_extent of the outline just computed, so the fill meets the outline exactly.
static void ellipse_interior(int cx, int cy, int stangle, int endangle, int rx, int ry, bool wedge) {
  rx = std::abs(rx);
  ry = std::abs(ry);
  ellipse_quadrant(rx, ry);
  Sweep w = make_sweep(stangle, endangle);
  if (!wedge || w.full()) {
    const State& s = state();
    const int dy0 = std::max(-ry, s.clip_top - cy), dy1 = std::min(ry, s.clip_bottom - cy);
    for (int dy = dy0; dy <= dy1; ++dy) {
      int e = row_extent[size_t(std::abs(dy))];
      fill_span(cy + dy, cx - e, cx + e);
    }
    touch_rows(cy - ry, cy + ry);
    return;
  }
  // The wedge in the ellipse's own (circular) coordinates: a point p is inside when it is
  // within the sweep from the start direction s to the end direction e.
  const double sa = w.start * M_PI / 180.0, ea = (w.start + w.sweep) * M_PI / 180.0;
  const double sx = std::cos(sa), sy = std::sin(sa), ex = std::cos(ea), ey = std::sin(ea);
  const bool wide = w.sweep > 180;
  const double kx = std::max(ry, 1), ky = std::max(rx, 1);
  // Only the part inside the clip rectangle is looked at, so huge radii cost no more than the
  // screen.
  const State& s = state();
  const int dy0 = std::max(-ry, s.clip_top - cy), dy1 = std::min(ry, s.clip_bottom - cy);
  // The two sides of p as computed: each is monotonic along a row (px grows with dx, and
  // rounding keeps order), so each test holds on one end of the row's part, found by bisection.
  auto start_side = [&](int dx, int dy) {
    const double px = dx * kx, py = -dy * ky;
    return sx * py - sy * px >= 0;  // s x p
  };
  auto end_side = [&](int dx, int dy) {
    const double px = dx * kx, py = -dy * ky;
    return px * ey - py * ex >= 0;  // p x e
  };
  for (int dy = dy0; dy <= dy1; ++dy) {
    const int e = row_extent[size_t(std::abs(dy))];
    const int dx0 = std::max(-e, s.clip_left - cx), dx1 = std::min(e, s.clip_right - cx);
    if (dx0 > dx1) continue;
    // Where each product is zero along the row (inf or NaN where it never is: ignored).
    const double py = -dy * ky;
    const Interval cs = holds_on(dx0, dx1, sx * py / (sy * kx), [&](int dx) { return start_side(dx, dy); });
    const Interval ce = holds_on(dx0, dx1, ex * py / (ey * kx), [&](int dx) { return end_side(dx, dy); });
    // Inside: both sides hold, or for a wide wedge either does (not both fail).
    Interval runs[2] = {{1, 0}, {1, 0}};
    if (!wide) {
      runs[0] = {std::max(cs.a, ce.a), std::min(cs.b, ce.b)};
    } else {
      const Interval out = cs.outside(dx0, dx1).meet(ce.outside(dx0, dx1));
      if (out.empty()) {
        runs[0] = {dx0, dx1};
      } else {
        runs[0] = {dx0, out.a - 1};
        runs[1] = {out.b + 1, dx1};
      }
    }
    // (The centre is always inside: both products vanish there.)
    for (const Interval& run : runs)
      if (!run.empty()) fill_span(cy + dy, cx + run.a, cx + run.b);
  }
  touch_rows(cy - ry, cy + ry);
}

static int aspect_radius(int r) {
  const State& s = state();
  return int((int64_t(r) * s.xasp + s.yasp / 2) / s.yasp);
}

// A filled wedge: interior first, then arc and the two radii in the drawing colour.
static void wedge(int x, int y, int stangle, int endangle, int rx, int ry) {
  const State& s = state();
  int cx = x + s.vp_left, cy = y + s.vp_top;
  ellipse_interior(cx, cy, stangle, endangle, rx, ry, true);
  Figure f(s.color, false);
  ellipse_outline(f, cx, cy, stangle, endangle, rx, ry);
  if (make_sweep(stangle, endangle).full()) return;
  int x0, y0, x1, y1;
  angle_point(cx, cy, stangle, std::abs(rx), std::abs(ry), &x0, &y0);
  angle_point(cx, cy, endangle, std::abs(rx), std::abs(ry), &x1, &y1);
  styled_line(f, cx, cy, x0, y0);
  styled_line(f, cx, cy, x1, y1);
}

}  // namespace gfx

using namespace gfx;

void circle(int x, int y, int radius) {
  const State& s = state();
  Figure f(s.color, s.writemode == XOR_MODE);
  ellipse_outline(f, x + s.vp_left, y + s.vp_top, 0, 360, radius, aspect_radius(radius));
}

void arc(int x, int y, int stangle, int endangle, int radius) {
  const State& s = state();
  Figure f(s.color, s.writemode == XOR_MODE);
  ellipse_outline(f, x + s.vp_left, y + s.vp_top, stangle, endangle, radius, aspect_radius(radius));
}

void getarccoords(arccoordstype* ac) { *ac = state().arc; }

void ellipse(int x, int y, int stangle, int endangle, int xradius, int yradius) {
  const State& s = state();
  Figure f(s.color, s.writemode == XOR_MODE);
  ellipse_outline(f, x + s.vp_left, y + s.vp_top, stangle, endangle, xradius, yradius);
}

void fillellipse(int x, int y, int xradius, int yradius) {
  const State& s = state();
  int cx = x + s.vp_left, cy = y + s.vp_top;
  ellipse_interior(cx, cy, 0, 360, xradius, yradius, false);
  Figure f(s.color, false);
  ellipse_outline(f, cx, cy, 0, 360, xradius, yradius);
}

void pieslice(int x, int y, int stangle, int endangle, int radius) {
  wedge(x, y, stangle, endangle, radius, aspect_radius(radius));
}

void sector(int x, int y, int stangle, int endangle, int xradius, int yradius) {
  wedge(x, y, stangle, endangle, xradius, yradius);
}

void bar(int left, int top, int right, int bottom) {
  const State& s = state();
  int l = std::min(left, right) + s.vp_left, r = std::max(left, right) + s.vp_left;
  int t = std::min(top, bottom) + s.vp_top, b = std::max(top, bottom) + s.vp_top;
  int y0 = std::max(t, s.clip_top), y1 = std::min(b, s.clip_bottom);
  for (int y = y0; y <= y1; ++y) fill_span(y, l, r);
  touch_rows(y0, y1);
}

// The side and top are offset right by depth and up by depth * 3 / 4 (rounded down), a slant
// that looks about 45 degrees at the usual 640x350 pixel shape.
void bar3d(int left, int top, int right, int bottom, int depth, int topflag) {
  const State& s = state();
  bar(left, top, right, bottom);
  int l = std::min(left, right) + s.vp_left, r = std::max(left, right) + s.vp_left;
  int t = std::min(top, bottom) + s.vp_top, b = std::max(top, bottom) + s.vp_top;
  int up = depth * 3 / 4;
  Figure f(s.color, false);
  styled_line(f, l, t, r, t);
  styled_line(f, r, t, r, b);
  styled_line(f, r, b, l, b);
  styled_line(f, l, b, l, t);
  if (depth == 0) return;
  styled_line(f, r, b, r + depth, b - up);
  styled_line(f, r + depth, b - up, r + depth, t - up);
  if (topflag) {
    styled_line(f, r + depth, t - up, l + depth, t - up);
    styled_line(f, l + depth, t - up, l, t);
    styled_line(f, r, t, r + depth, t - up);
  }
}

void fillpoly(int numpoints, const int* polypoints) {
  if (numpoints < 2) return;
  const State& s = state();
  std::vector<int> px(static_cast<size_t>(numpoints)), py(static_cast<size_t>(numpoints));
  int ymin = 1 << 30, ymax = -(1 << 30);
  for (int i = 0; i < numpoints; ++i) {
    px[size_t(i)] = polypoints[2 * i] + s.vp_left;
    py[size_t(i)] = polypoints[2 * i + 1] + s.vp_top;
    ymin = std::min(ymin, py[size_t(i)]);
    ymax = std::max(ymax, py[size_t(i)]);
  }
  ymin = std::max(ymin, s.clip_top);
  ymax = std::min(ymax, s.clip_bottom);
  // Even-odd scanline fill, sampling each row at its pixel centre; the outline drawn after
  // covers the edge pixels.
  std::vector<double> xs;
  for (int y = ymin; y <= ymax; ++y) {
    xs.clear();
    const double yc = y + 0.5;
    for (int i = 0; i < numpoints; ++i) {
      int j = (i + 1) % numpoints;
      double y0 = py[size_t(i)], y1 = py[size_t(j)];
      if ((y0 <= yc && yc < y1) || (y1 <= yc && yc < y0)) {
        double t = (yc - y0) / (y1 - y0);
        xs.push_back(px[size_t(i)] + t * (px[size_t(j)] - px[size_t(i)]));
      }
    }
    std::sort(xs.begin(), xs.end());
    for (size_t k = 0; k + 1 < xs.size(); k += 2)
      fill_span(y, int(std::ceil(xs[k] - 0.5)), int(std::floor(xs[k + 1] - 0.5)));
  }
  touch_rows(ymin, ymax);
  Figure f(s.color, false);
  for (int i = 0; i < numpoints; ++i) {
    int j = (i + 1) % numpoints;
    styled_line(f, px[size_t(i)], py[size_t(i)], px[size_t(j)], py[size_t(j)]);
  }
}

}  // namespace pc
