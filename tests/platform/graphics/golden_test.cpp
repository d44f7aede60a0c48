// Golden pictures: a few scenes rendered and compared pixel for pixel (through the palette)
// with the PNGs in tests/graphics/golden.
//
// To regenerate them after a deliberate change of the drawing, run
//   VOQ_UPDATE_GOLDEN=1 ./graphics_tests --gtest_filter='GraphicsGolden.*'
// from the build directory, look at the new pictures, and commit them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "platform/graphics/display.h"
#include "platform/graphics/graphics.h"
#include "tests/platform/graphics/graphics_start.h"

using namespace pc;

namespace {

// Either rewrites the golden picture or compares against it. A failed ASSERT leaves only this
// helper, so a caller that loops over several pictures still goes on to the next one.
void expect_golden(const std::string& name) {
  const std::string path = std::string(GOLDEN_DIR) + "/" + name + ".png";
  // Only the presence of the variable counts: even an empty value or 0 rewrites the picture and
  // skips the comparison.
  if (std::getenv("VOQ_UPDATE_GOLDEN")) {
    ASSERT_TRUE(write_visual_page_png(path)) << path;
    return;
  }
  int w = 0, h = 0, n = 0;
  // The last argument forces three bytes per pixel whatever the PNG holds, so the buffer has the
  // same layout as the RGB page below.
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 3);
  ASSERT_NE(data, nullptr) << "missing golden picture " << path;
  std::vector<uint8_t> golden(data, data + size_t(w) * h * 3);
  stbi_image_free(data);
  // Both sizes must match before the loop, which indexes the golden bytes by the size of the
  // rendered page.
  ASSERT_EQ(w, display().width);
  ASSERT_EQ(h, display().height);
  std::vector<uint8_t> got = visual_page_rgb();
  size_t differ = 0, first = 0;
  for (size_t i = 0; i < got.size(); i += 3)
    if (got[i] != golden[i] || got[i + 1] != golden[i + 1] || got[i + 2] != golden[i + 2]) {
      if (!differ) first = i / 3;
      ++differ;
    }
  // The pixel index turns back into coordinates: at width 640, index 1930 gives (10, 3).
  EXPECT_EQ(differ, 0u) << name << ": first difference at (" << first % size_t(w) << ", "
                        << first / size_t(w) << ")";
}

}  // namespace

TEST(GraphicsGolden, Primitives) {
  start(VGAMED);
  setcolor(10);
  rectangle(10, 10, 110, 60);
  line(10, 70, 200, 120);
  line(200, 70, 10, 120);
  setcolor(12);
  circle(260, 60, 50);
  setcolor(13);
  arc(380, 60, 45, 225, 40);
  setcolor(14);
  ellipse(500, 60, 90, 360, 60, 30);
  setfillstyle(SOLID_FILL, 1);
  setcolor(15);
  fillellipse(80, 200, 60, 40);
  setfillstyle(SOLID_FILL, 4);
  pieslice(230, 200, 20, 340, 60);
  setfillstyle(HATCH_FILL, 2);
  // The end angle is below the start, so the sector runs through 360 and covers 180 degrees.
  sector(380, 200, 300, 120, 70, 40);
  setfillstyle(INTERLEAVE_FILL, 3);
  setcolor(11);
  bar3d(470, 160, 560, 240, 20, 1);
  const int tri[] = {20, 340, 120, 270, 180, 340};
  setfillstyle(SOLID_FILL, 5);
  setcolor(15);
  fillpoly(3, tri);
  setcolor(15);
  rectangle(220, 270, 320, 340);
  setcolor(4);
  line(220, 270, 320, 340);
  setfillstyle(XHATCH_FILL, 6);
  // Only colour 15 stops the fill, so it crosses the diagonal in colour 4 and paints over it.
  floodfill(300, 280, 15);
  for (int i = 0; i < 16; ++i) putpixel(400 + i * 4, 300, i);
  expect_golden("primitives");
}

TEST(GraphicsGolden, StylesAndPatterns) {
  start(VGAMED);
  for (int thick = 0; thick < 2; ++thick)
    for (int style = 0; style <= USERBIT_LINE; ++style) {
      setlinestyle(style, 0xE4E4, thick ? THICK_WIDTH : NORM_WIDTH);
      // Thin lines take rows 10 to 50 and thick ones 60 to 100, so no two share a row.
      int y = 10 + (thick * 5 + style) * 10;
      line(10, y, 300, y);
      line(320 + style * 12 + thick * 60, 10, 330 + style * 12 + thick * 60, 100);
    }
  // Line settings persist, so without this the first XOR rectangle would be drawn in the last
  // thick user pattern.
  setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
  for (int p = 0; p < 12; ++p) {
    setfillstyle(p, 1 + p);
    bar(10 + p * 52, 130, 55 + p * 52, 200);
  }
  const char user[8] = {0x3C, 0x42, char(0x81), char(0x99), char(0x99), char(0x81), 0x42, 0x3C};
  setfillpattern(user, 14);
  bar(10, 220, 200, 300);
  setwritemode(XOR_MODE);
  setcolor(9);
  rectangle(100, 200, 300, 330);
  setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
  // Where this outline crosses the first one, on empty background, 9 XOR 9 gives 0 and the
  // crossing shows black.
  rectangle(150, 250, 350, 340);
  expect_golden("styles");
}

TEST(GraphicsGolden, Fonts) {
  start(VGAMED);
  int y = 5;
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
  outtextxy(5, y, "Font 0: The quick brown fox 0123456789 \x80\x82\x8E\xA4\xC9\xCD\xBB\xB1\xE3");
  y += 12;
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);
  outtextxy(5, y, "Size 2 text");
  y += 20;
  for (int font = 1; font <= 4; ++font) {
    int x = 5;
    for (int size : {1, 3, 5}) {
      settextstyle(font, HORIZ_DIR, size);
      setcolor(8 + font + size % 3);
      outtextxy(x, y, "Hershey Ag");
      // The width depends on the current style, so it must be read before the next size is set.
      x += textwidth("Hershey Ag") + 10;
    }
    settextstyle(font, HORIZ_DIR, 5);
    // The row advances by the height at size 5, the largest of the three, to keep the fonts apart.
    y += textheight("H");
  }
  settextstyle(TRIPLEX_FONT, VERT_DIR, 2);
  setcolor(14);
  outtextxy(600, 10, "Upward");
  settextstyle(DEFAULT_FONT, VERT_DIR, 1);
  outtextxy(585, 10, "Vertical 8x8");
  expect_golden("fonts");
}

TEST(GraphicsGolden, AspectCorrectedCircles) {
  // The same circles in each mode: round on the monitor, so squashed in pixels.
  for (int mode : {VGALO, VGAMED, VGAHI}) {
    start(mode);
    for (int r = 10; r <= 90; r += 20) circle(100 + r * 2, getmaxy() / 2, r);
    setfillstyle(WIDE_DOT_FILL, 12);
    pieslice(500, getmaxy() / 2, 45, 315, 80);
    // Each mode has its own picture because the page heights differ.
    expect_golden("circles_mode" + std::to_string(mode));
  }
}
