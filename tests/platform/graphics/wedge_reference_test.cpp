// Elliptical arcs and sectors against a plain reference: the points of the whole outline kept
// by their angle from atan2, and the interior pixels kept by their sides against the two end
// directions. The cases put outline points and pixels exactly on the ends (the axes, and the
// diagonals of circles), reverse the angles, sweep nothing or everything, and flatten the
// ellipse to a line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/graphics/display.h"
#include "platform/graphics/graphics.h"
#include "tests/platform/graphics/graphics_start.h"

using namespace pc;

namespace {

struct WedgeCase {
  const char* name;
  int stangle, endangle, rx, ry;
};
void PrintTo(const WedgeCase& c, std::ostream* os) { *os << c.name; }

constexpr int kCx = 320, kCy = 240;

std::vector<uint8_t> screen() {
  const uint8_t* p = page_pixels(0);
  return std::vector<uint8_t>(p, p + 640 * 480);
}

// The sweep as the library takes it: start in 0..359, sweep 0..360 anticlockwise.
void sweep_of(int st, int en, int* start, int* sweep) {
  *start = ((st % 360) + 360) % 360;
  *sweep = en - st >= 360 ? 360 : (((en - st) % 360) + 360) % 360;
}

// Whether the outline point at offset (dx, dy down) lies in the sweep: its parametric angle,
// counted from the start, is at most the sweep (to within rounding).
bool on_arc(const WedgeCase& c, int dx, int dy) {
  int start, sweep;
  sweep_of(c.stangle, c.endangle, &start, &sweep);
  if (sweep >= 360) return true;
  const double a = std::atan2(-double(dy) * std::max(c.rx, 1), double(dx) * std::max(c.ry, 1)) * 180 / M_PI;
  const double d = std::fmod(a - start + 720, 360);
  return d <= sweep + 1e-9 || d >= 360 - 1e-9;
}

// Whether the pixel at offset (dx, dy down) is inside the wedge: on the inner side of both end
// directions (of either, for a sweep over 180 degrees); the centre always is.
bool in_wedge(const WedgeCase& c, int dx, int dy) {
  int start, sweep;
  sweep_of(c.stangle, c.endangle, &start, &sweep);
  if (sweep >= 360 || (dx == 0 && dy == 0)) return true;
  const double sa = start * M_PI / 180, ea = (start + sweep) * M_PI / 180;
  const double px = dx * double(std::max(c.ry, 1)), py = -dy * double(std::max(c.rx, 1));
  const double cs = std::cos(sa) * py - std::sin(sa) * px, ce = px * std::sin(ea) - py * std::cos(ea);
  return sweep > 180 ? !(cs < 0 && ce < 0) : (cs >= 0 && ce >= 0);
}

class WedgeReference : public testing::TestWithParam<WedgeCase> {};

TEST_P(WedgeReference, ArcsAndSectorsKeepExactlyThePointsInTheirSweep) {
  const WedgeCase& c = GetParam();
  // The whole outline, and the widest outline offset of every row.
  start(VGAHI);
  ellipse(kCx, kCy, 0, 360, c.rx, c.ry);
  const std::vector<uint8_t> outline = screen();
  std::map<int, int> extent;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (outline[size_t(y * 640 + x)]) extent[y - kCy] = std::max(extent[y - kCy], std::abs(x - kCx));

  // The arc: the outline points in the sweep.
  std::vector<uint8_t> arc_want(outline.size(), 0);
  for (size_t i = 0; i < outline.size(); ++i)
    if (outline[i] && on_arc(c, int(i % 640) - kCx, int(i / 640) - kCy)) arc_want[i] = 15;
  start(VGAHI);
  ellipse(kCx, kCy, c.stangle, c.endangle, c.rx, c.ry);
  EXPECT_EQ(screen(), arc_want) << "arc";
  arccoordstype ends;
  getarccoords(&ends);

  // The sector: the interior in the fill colour, then the arc and the two radii over it. The
  // radii leave out their first pixel, so the centre shows the interior.
  const unsigned radii_style = 0x7FFF;
  std::vector<uint8_t> sector_want = arc_want;
  for (auto [dy, e] : extent)
    for (int dx = -e; dx <= e; ++dx) {
      uint8_t& p = sector_want[size_t((kCy + dy) * 640 + kCx + dx)];
      if (!p && in_wedge(c, dx, dy)) p = 4;
    }
  int start_angle, sweep;
  sweep_of(c.stangle, c.endangle, &start_angle, &sweep);
  if (sweep < 360) {
    start(VGAHI);
    setlinestyle(USERBIT_LINE, radii_style, NORM_WIDTH);
    line(kCx, kCy, ends.xstart, ends.ystart);
    line(kCx, kCy, ends.xend, ends.yend);
    const std::vector<uint8_t> radii = screen();
    for (size_t i = 0; i < radii.size(); ++i)
      if (radii[i]) sector_want[i] = 15;
  }
  start(VGAHI);
  setlinestyle(USERBIT_LINE, radii_style, NORM_WIDTH);
  setfillstyle(SOLID_FILL, 4);
  sector(kCx, kCy, c.stangle, c.endangle, c.rx, c.ry);
  const std::vector<uint8_t> got = screen();
  const size_t wrong = size_t(std::mismatch(got.begin(), got.end(), sector_want.begin()).first - got.begin());
  EXPECT_EQ(wrong, got.size()) << "sector: first wrong pixel at offset " << int(wrong % 640) - kCx << ","
                               << int(wrong / 640) - kCy;
}

INSTANTIATE_TEST_SUITE_P(
    Angles, WedgeReference,
    testing::Values(WedgeCase{"QuarterFrom0", 0, 90, 120, 80}, WedgeCase{"QuarterTo360", 270, 360, 120, 80},
                    WedgeCase{"HalfFrom90", 90, 270, 100, 100}, WedgeCase{"HalfFrom180", 180, 360, 100, 100},
                    WedgeCase{"ThroughZero", 270, 90, 120, 80}, WedgeCase{"ReversedNarrowGap", 100, 80, 90, 90},
                    WedgeCase{"FullTurn", 0, 360, 90, 60}, WedgeCase{"FullTurnFrom90", 90, 450, 90, 60},
                    WedgeCase{"NoSweepOnADiagonal", 45, 45, 100, 100}, WedgeCase{"Diagonals", 45, 225, 100, 100},
                    WedgeCase{"OtherDiagonals", 135, 315, 70, 70}, WedgeCase{"NegativeStart", -90, 0, 100, 50},
                    WedgeCase{"Past360", 350, 370, 100, 50}, WedgeCase{"TwoDegrees", 89, 91, 150, 150},
                    WedgeCase{"AllButTwenty", 10, 350, 100, 40}, WedgeCase{"Flat", 30, 150, 150, 2},
                    WedgeCase{"NoWidth", 0, 180, 0, 60}, WedgeCase{"NoHeight", 200, 340, 80, 0}),
    [](const testing::TestParamInfo<WedgeCase>& info) { return std::string(info.param.name); });

}  // namespace
