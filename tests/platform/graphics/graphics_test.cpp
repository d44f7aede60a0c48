// Properties of the graphics library: settings and modes, fill patterns, XOR drawing,
// clipping, flood fill, wedges over drawings, images, text placement, current position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "platform/graphics/display.h"
#include "platform/graphics/graphics.h"
#include "tests/platform/graphics/graphics_start.h"

using namespace pc;

namespace {

std::vector<uint8_t> page(int p = 0) {
  const Display& d = display();
  return std::vector<uint8_t>(page_pixels(p), page_pixels(p) + d.width * d.height);
}

uint8_t at(int x, int y, int p = 0) { return page_pixels(p)[y * kScreenWidth + x]; }

// Fills the active page with random colours (a busy picture to draw over).
void scribble(unsigned seed) {
  std::mt19937 rng(seed);
  uint8_t* pix = page_pixels(display().active_page);
  for (int i = 0; i < display().width * display().height; ++i) pix[i] = uint8_t(rng() & 15);
}

}  // namespace

TEST(GraphicsModes, DetectionFollowsTheAdapter) {
  struct Case {
    Adapter adapter;
    int driver, mode;
  } cases[] = {
      {Adapter::VGA, VGA, VGAHI},       {Adapter::EGA64, EGA, EGAHI},
      {Adapter::EGA128, EGA, EGAHI},    {Adapter::EGA256, EGA, EGAHI},
      {Adapter::EGAMono, EGAMONO, EGAMONOHI}, {Adapter::None, grNotDetected, -1},
  };
  for (const Case& c : cases) {
    graphics_reset(c.adapter);
    int d = -99, m = -1;
    detectgraph(&d, &m);
    EXPECT_EQ(d, c.driver);
    if (c.driver > 0) {
      EXPECT_EQ(m, c.mode);
    }
    graphresult();
    int drv = DETECT, mode = 0;
    initgraph(&drv, &mode, "");
    EXPECT_EQ(graphresult(), c.driver > 0 ? grOk : grNotDetected);
  }
}

TEST(GraphicsModes, TextModeAndBack) {
  graphics_reset(Adapter::VGA);
  setgraphmode(VGAMED);  // nothing initialised yet
  EXPECT_EQ(graphresult(), grNoInitGraph);
  int d = DETECT, m = 0;
  initgraph(&d, &m, "");
  EXPECT_EQ(d, VGA);
  EXPECT_EQ(m, VGAHI);
  EXPECT_EQ(getmaxy(), 479);
  bar(0, 0, 10, 10);
  restorecrtmode();
  setgraphmode(VGAMED);
  EXPECT_EQ(graphresult(), grOk);
  EXPECT_EQ(getgraphmode(), VGAMED);
  EXPECT_EQ(getmaxy(), 349);
  EXPECT_EQ(getpixel(5, 5), 0u);
  setgraphmode(7);
  EXPECT_EQ(graphresult(), grInvalidMode);
  closegraph();
  setgraphmode(VGAMED);
  EXPECT_EQ(graphresult(), grNoInitGraph);
}

TEST(GraphicsModes, ModesHaveTheirSizePagesAndAspect) {
  struct Case {
    int mode, maxy, pages, xasp;
  } cases[] = {{VGALO, 199, 4, 4500}, {VGAMED, 349, 2, 7750}, {VGAHI, 479, 1, 10000}};
  for (const Case& c : cases) {
    start(c.mode);
    EXPECT_EQ(getmaxx(), 639);
    EXPECT_EQ(getmaxy(), c.maxy);
    EXPECT_EQ(display().pages, c.pages);
    int xa, ya;
    getaspectratio(&xa, &ya);
    EXPECT_EQ(xa, c.xasp);
    EXPECT_EQ(ya, 10000);
  }
  // EGA has no 640x480.
  graphics_reset(Adapter::EGA256);
  int d = EGA, m = 2;
  initgraph(&d, &m, "");
  EXPECT_EQ(graphresult(), grInvalidMode);
}

TEST(GraphicsModes, EveryModeSwitchFindsAllItsPagesClear) {
  // Each mode draws over every page it has; the next mode, whatever pages the modes before it
  // had, starts with all of its own clear (more pages after fewer, and after more).
  const int modes[] = {VGALO, VGAHI, VGALO, VGAMED, VGALO, VGAHI, VGAMED, VGAHI, VGALO};
  start(modes[0]);
  for (size_t k = 0; k < std::size(modes); ++k) {
    if (k > 0) setgraphmode(modes[k]);
    for (int p = 0; p < display().pages; ++p) {
      std::vector<uint8_t> px = page(p);
      EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](uint8_t v) { return v == 0; })) << "step " << k << " page " << p;
      setactivepage(p);
      scribble(unsigned(k * 4 + p));
    }
  }
}

TEST(GraphicsModes, ModeSwitchClearsPagesAndResetsSettings) {
  start(VGAMED);
  setactivepage(1);
  scribble(1);
  setactivepage(0);
  scribble(2);
  setcolor(3);
  setbkcolor(2);
  setpalette(5, 9);
  setlinestyle(DASHED_LINE, 0, THICK_WIDTH);
  setfillstyle(HATCH_FILL, 4);
  setwritemode(XOR_MODE);
  settextstyle(GOTHIC_FONT, VERT_DIR, 5);
  setviewport(10, 10, 100, 100, 0);
  moveto(5, 6);
  setvisualpage(1);
  setgraphmode(VGALO);
  EXPECT_EQ(getmaxy(), 199);
  for (int p = 0; p < 4; ++p) {
    std::vector<uint8_t> px = page(p);
    EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](uint8_t v) { return v == 0; })) << p;
  }
  EXPECT_EQ(getcolor(), 15);
  EXPECT_EQ(getbkcolor(), 0);
  linesettingstype ls;
  getlinesettings(&ls);
  EXPECT_EQ(ls.linestyle, SOLID_LINE);
  EXPECT_EQ(ls.thickness, NORM_WIDTH);
  fillsettingstype fs;
  getfillsettings(&fs);
  EXPECT_EQ(fs.pattern, SOLID_FILL);
  EXPECT_EQ(fs.color, 15);
  char user[8];
  getfillpattern(user);
  for (char b : user) EXPECT_EQ(uint8_t(b), 0xFF);
  textsettingstype ts;
  gettextsettings(&ts);
  EXPECT_EQ(ts.font, DEFAULT_FONT);
  EXPECT_EQ(ts.direction, HORIZ_DIR);
  EXPECT_EQ(ts.charsize, 1);
  viewporttype vp;
  getviewsettings(&vp);
  EXPECT_EQ(vp.left, 0);
  EXPECT_EQ(vp.top, 0);
  EXPECT_EQ(vp.right, 639);
  EXPECT_EQ(vp.bottom, 199);
  EXPECT_EQ(vp.clip, 1);
  EXPECT_EQ(getx(), 0);
  EXPECT_EQ(gety(), 0);
  EXPECT_EQ(display().active_page, 0);
  EXPECT_EQ(display().visual_page, 0);
  palettetype pal;
  getpalette(&pal);
  const int standard[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(pal.colors[i], standard[i]);
  // Copy mode again: a line drawn twice stays.
  line(0, 0, 10, 0);
  line(0, 0, 10, 0);
  EXPECT_EQ(at(5, 0), 15);
}

TEST(GraphicsSettings, InvalidValuesLeaveSettingsAndReportAnError) {
  start(VGAMED);
  setlinestyle(DOTTED_LINE, 0, THICK_WIDTH);
  graphresult();
  setlinestyle(SOLID_LINE, 0, 2);
  EXPECT_EQ(graphresult(), grError);
  EXPECT_EQ(graphresult(), grOk);  // reading the result clears it
  linesettingstype ls;
  getlinesettings(&ls);
  EXPECT_EQ(ls.linestyle, DOTTED_LINE);
  EXPECT_EQ(ls.thickness, THICK_WIDTH);
  setviewport(10, 10, 700, 20, 1);
  EXPECT_EQ(graphresult(), grError);
  setpalette(3, 64);
  EXPECT_EQ(graphresult(), grError);
  EXPECT_LT(registerfarbgidriver(&triplex_font_far), 0);
  EXPECT_GE(registerfarbgidriver(&EGAVGA_driver_far), 0);
  for (const int* f : {&gothic_font_far, &small_font_far, &sansserif_font_far, &triplex_font_far})
    EXPECT_GE(registerfarbgifont(f), 0);
}

TEST(GraphicsPalette, EntriesMapToRgbAndShowAtOnce) {
  EXPECT_EQ(ega_to_rgb(0), 0x000000u);
  EXPECT_EQ(ega_to_rgb(1), 0x0000AAu);
  EXPECT_EQ(ega_to_rgb(20), 0xAA5500u);  // brown
  EXPECT_EQ(ega_to_rgb(7), 0xAAAAAAu);
  EXPECT_EQ(ega_to_rgb(56), 0x555555u);
  EXPECT_EQ(ega_to_rgb(63), 0xFFFFFFu);
  start(VGAMED);
  putpixel(0, 0, 5);
  uint64_t g = display().generation;
  setpalette(5, 60);  // light red
  EXPECT_GT(display().generation, g);
  std::vector<uint8_t> rgb = visual_page_rgb();
  EXPECT_EQ(rgb[0], 0xFF);
  EXPECT_EQ(rgb[1], 0x55);
  EXPECT_EQ(rgb[2], 0x55);
  // The background colour is entry 0 shown in a standard colour; pixels keep index 0.
  setbkcolor(6);
  EXPECT_EQ(display().palette[0], 20);
  EXPECT_EQ(at(1, 1), 0);
}

TEST(GraphicsFill, PredefinedPatternsAreTheClassicTablesAlignedToTheScreen) {
  const uint8_t tables[12][8] = {
      {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
      {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}, {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
      {0xE0, 0xC1, 0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70}, {0xF0, 0x78, 0x3C, 0x1E, 0x0F, 0x87, 0xC3, 0xE1},
      {0xA5, 0xD2, 0x69, 0xB4, 0x5A, 0x2D, 0x96, 0x4B}, {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},
      {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},
      {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00}, {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},
  };
  start(VGAMED);
  // A viewport at an odd offset: the pattern still follows absolute coordinates.
  setviewport(13, 21, 400, 300, 1);
  for (int p = 0; p < 12; ++p) {
    scribble(unsigned(p));
    setfillstyle(p, 9);
    bar(5, 7, 40, 30);
    for (int y = 21 + 7; y <= 21 + 30; ++y)
      for (int x = 13 + 5; x <= 13 + 40; ++x) {
        bool set = (tables[p][y & 7] >> (7 - (x & 7))) & 1;
        ASSERT_EQ(at(x, y), set ? 9 : 0) << "pattern " << p << " at " << x << "," << y;
      }
  }
  const char user[8] = {1, 2, 3, 4, 5, 6, 7, char(0x80)};
  setfillpattern(user, 12);
  bar(0, 0, 20, 20);
  for (int y = 21; y <= 41; ++y)
    for (int x = 13; x <= 33; ++x)
      ASSERT_EQ(at(x, y), ((uint8_t(user[y & 7]) >> (7 - (x & 7))) & 1) ? 12 : 0);
  fillsettingstype fs;
  getfillsettings(&fs);
  EXPECT_EQ(fs.pattern, USER_FILL);
}

TEST(GraphicsLines, StylesFollowTheirPatternsMostSignificantBitFirst) {
  struct Case {
    int style;
    unsigned user;
    uint16_t bits;
  } cases[] = {{SOLID_LINE, 0, 0xFFFF}, {DOTTED_LINE, 0, 0xCCCC}, {CENTER_LINE, 0, 0xFC78},
               {DASHED_LINE, 0, 0xF8F8}, {USERBIT_LINE, 0x8001, 0x8001}};
  for (const Case& c : cases) {
    start(VGAMED);
    setlinestyle(c.style, c.user, NORM_WIDTH);
    line(10, 5, 60, 5);
    for (int i = 0; i <= 50; ++i)
      EXPECT_EQ(at(10 + i, 5), (c.bits >> (15 - i % 16)) & 1 ? 15 : 0) << c.style << " " << i;
    // Thick: three parallel runs across the major axis.
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    line(100, 50, 100, 60);
    for (int x = 98; x <= 102; ++x) EXPECT_EQ(at(x, 55), x >= 99 && x <= 101 ? 15 : 0);
  }
}

TEST(GraphicsLines, TheRowsToRedrawAreThoseOfThePixelsDrawn) {
  // Patterns whose first or last pixels are clear, steep and flat lines, lines inside the clip
  // rectangle and partly outside it, in copy and XOR mode: the rows the host is told to redraw
  // are exactly the rows where pixels changed.
  struct Case {
    unsigned pattern;
    int x0, y0, x1, y1;
    bool xor_mode;
  } cases[] = {
      {0x0FF0, 10, 20, 200, 90, false},    // flat, the ends clear
      {0x00F0, 30, 10, 60, 300, false},    // steep, only one run of pixels set
      {0x0001, 300, 100, 300, 131, false}, // vertical, a pixel every 16 rows
      {0x0FF0, -40, -30, 100, 120, false}, // starting outside the screen
      {0x3C3C, 500, 340, 700, 200, false}, // ending outside the screen
      {0x0FF0, 10, 20, 200, 90, true},
      {0x00F0, -40, -30, 100, 300, true},
  };
  for (const Case& c : cases) {
    start(VGAMED);
    setlinestyle(USERBIT_LINE, c.pattern, NORM_WIDTH);
    setwritemode(c.xor_mode ? XOR_MODE : COPY_MODE);
    Display& d = display();
    d.dirty_top = 0;
    d.dirty_bottom = -1;
    line(c.x0, c.y0, c.x1, c.y1);
    int top = 350, bottom = -1;
    for (int y = 0; y < 350; ++y)
      for (int x = 0; x < 640; ++x)
        if (at(x, y)) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    ASSERT_LE(top, bottom) << c.pattern;
    EXPECT_EQ(d.dirty_top, top) << c.pattern << " from " << c.x0 << "," << c.y0;
    EXPECT_EQ(d.dirty_bottom, bottom) << c.pattern << " from " << c.x0 << "," << c.y0;
  }
}

TEST(GraphicsXor, DrawingTwiceRestoresTheScreen) {
  using Draw = void (*)();
  struct Case {
    const char* name;
    Draw draw;
  } cases[] = {
      {"line", [] { line(3, 4, 600, 300); }},
      {"thick dashed line", [] { setlinestyle(DASHED_LINE, 0, THICK_WIDTH); line(600, 10, 5, 200); }},
      {"rectangle", [] { rectangle(50, 50, 300, 200); }},
      {"thick rectangle", [] { setlinestyle(SOLID_LINE, 0, THICK_WIDTH); rectangle(50, 50, 52, 300); }},
      {"degenerate rectangle", [] { rectangle(70, 80, 70, 80); }},
      {"closed polyline", [] {
         const int pts[] = {10, 10, 200, 30, 100, 250, 10, 10};
         drawpoly(4, pts);
       }},
      {"thick polyline", [] {
         setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
         const int pts[] = {10, 10, 200, 12, 205, 250, 15, 240, 10, 10};
         drawpoly(5, pts);
       }},
      {"lineto and linerel", [] { moveto(20, 20); lineto(300, 40); linerel(-100, 200); }},
      {"stroked text", [] { settextstyle(TRIPLEX_FONT, HORIZ_DIR, 4); outtextxy(10, 100, "Xor @#8"); }},
      {"vertical gothic", [] { settextstyle(GOTHIC_FONT, VERT_DIR, 2); outtextxy(300, 10, "Wave"); }},
      {"clipped", [] { setviewport(100, 100, 200, 200, 1); rectangle(-50, 20, 150, 80); }},
      {"circle", [] { circle(320, 175, 100); }},
      {"thick circle", [] { setlinestyle(SOLID_LINE, 0, THICK_WIDTH); circle(320, 175, 3); }},
      {"thick ellipse", [] { setlinestyle(SOLID_LINE, 0, THICK_WIDTH); ellipse(300, 100, 0, 360, 80, 2); }},
      {"thick arc", [] { setlinestyle(SOLID_LINE, 0, THICK_WIDTH); arc(200, 200, 300, 45, 60); }},
      {"flat ellipse", [] { ellipse(300, 100, 0, 360, 0, 40); }},
  };
  for (const Case& c : cases) {
    start(VGAMED);
    scribble(7);
    std::vector<uint8_t> before = page();
    setwritemode(XOR_MODE);
    setcolor(13);
    c.draw();
    EXPECT_NE(page(), before) << c.name;
    c.draw();
    EXPECT_EQ(page(), before) << c.name;
  }
}

TEST(GraphicsXor, EachPixelOfAFigureIsFlippedOnce) {
  start(VGAMED);
  setwritemode(XOR_MODE);
  rectangle(10, 10, 20, 15);
  for (auto [x, y] : {std::pair{10, 10}, {20, 10}, {20, 15}, {10, 15}, {15, 10}, {10, 12}})
    EXPECT_EQ(at(x, y), 15) << x << "," << y;
  EXPECT_EQ(at(15, 12), 0);
  // Thick lines overlap at the rectangle's corners and still cover them solidly.
  setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
  rectangle(100, 100, 140, 130);
  for (int y = 99; y <= 101; ++y)
    for (int x = 99; x <= 101; ++x) EXPECT_EQ(at(x, y), 15) << x << "," << y;
}

TEST(GraphicsClip, NothingIsDrawnOutsideTheViewport) {
  using Draw = void (*)();
  Draw draws[] = {
      [] { line(-100, -50, 400, 300); },
      [] { setlinestyle(SOLID_LINE, 0, THICK_WIDTH); rectangle(-5, -5, 101, 51); },
      [] { circle(50, 25, 40); },
      [] { setlinestyle(SOLID_LINE, 0, THICK_WIDTH); arc(0, 0, 0, 270, 60); },
      [] { ellipse(100, 50, 0, 360, 120, 10); },
      [] { fillellipse(0, 50, 70, 40); },
      [] { pieslice(100, 0, 180, 360, 90); },
      [] { sector(50, 25, 0, 359, 300, 300); },
      [] { sector(50, 25, 10, 80, 30000, 30000); },  // huge radii cost only the clip area
      [] { settextstyle(TRIPLEX_FONT, HORIZ_DIR, USER_CHAR_SIZE); setusercharsize(40, 1, 40, 1); outtextxy(-200, -600, "-"); },
      [] { bar(-10, -10, 200, 200); },
      [] { bar3d(20, 10, 90, 45, 30, 1); },
      [] {
        const int pts[] = {-50, -50, 150, 10, 20, 120};
        fillpoly(3, pts);
      },
      [] { putpixel(-1, 0, 3); putpixel(101, 51, 3); putpixel(0, 0, 3); },
      [] { settextstyle(DEFAULT_FONT, HORIZ_DIR, 4); outtextxy(-10, -10, "ABCDEFG"); },
      [] { settextstyle(SANS_SERIF_FONT, VERT_DIR, 6); outtextxy(60, -40, "Clip"); },
      [] { floodfill(10, 10, 15); },
      [] {
        static std::vector<uint8_t> img(imagesize(0, 0, 300, 100));
        getimage(0, 0, 300, 100, img.data());
        putimage(-50, -20, img.data(), COPY_PUT);
        putimage(60, 30, img.data(), NOT_PUT);
      },
      [] { clearviewport(); },
  };
  int i = 0;
  for (Draw draw : draws) {
    start(VGAMED);
    scribble(3);
    std::vector<uint8_t> before = page();
    setviewport(200, 100, 300, 150, 1);
    setcolor(14);
    setfillstyle(SOLID_FILL, 2);
    draw();
    std::vector<uint8_t> after = page();
    bool drew_inside = false;
    for (int y = 0; y < 350; ++y)
      for (int x = 0; x < 640; ++x) {
        size_t k = size_t(y) * 640 + size_t(x);
        bool inside = x >= 200 && x <= 300 && y >= 100 && y <= 150;
        if (!inside) {
          ASSERT_EQ(after[k], before[k]) << "primitive " << i << " at " << x << "," << y;
        }
        if (inside && after[k] != before[k]) drew_inside = true;
      }
    EXPECT_TRUE(drew_inside) << "primitive " << i;
    ++i;
  }
}

// A closed shape for the flood fill tests: the outline of a 40x30 box in colour 15 with a
// few other colours inside it.
static void box_with_clutter() {
  setcolor(15);
  rectangle(100, 100, 140, 130);
  setcolor(4);
  line(105, 105, 135, 125);
  putpixel(120, 110, 9);
  putpixel(101, 101, 15 ^ 1);
}

TEST(GraphicsFloodFill, FillsUpToTheBorderAndPaintsOverOtherColours) {
  start(VGAMED);
  scribble(11);
  // Clear a margin so the box's outside is known, then draw the box.
  setfillstyle(EMPTY_FILL, 0);
  bar(90, 90, 150, 140);
  box_with_clutter();
  std::vector<uint8_t> before = page();
  setfillstyle(SOLID_FILL, 2);
  floodfill(110, 115, 15);
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x) {
      bool interior = x > 100 && x < 140 && y > 100 && y < 130;
      size_t k = size_t(y) * 640 + size_t(x);
      if (interior) {
        ASSERT_EQ(at(x, y), 2) << x << "," << y;
      } else {
        ASSERT_EQ(at(x, y), before[k]) << x << "," << y;
      }
    }
}

TEST(GraphicsFloodFill, DoesNotLeakThroughADiagonal) {
  start(VGAMED);
  // A diagonal line of the border colour from corner to corner of the screen splits it in two
  // 4-connected halves.
  setcolor(15);
  line(0, 0, 349, 349);
  line(349, 349, 639, 349);
  setfillstyle(SOLID_FILL, 3);
  floodfill(300, 20, 15);
  EXPECT_EQ(at(300, 20), 3);
  EXPECT_EQ(at(639, 0), 3);
  EXPECT_EQ(at(20, 300), 0);
  EXPECT_EQ(at(0, 348), 0);
  for (int i = 0; i < 349; ++i) {
    EXPECT_EQ(at(i + 1, i), 3);  // just right of the diagonal
    EXPECT_EQ(at(i, i + 1), 0);  // just left of it
  }
}

TEST(GraphicsFloodFill, TerminatesOnEveryPatternAndColour) {
  // Patterns whose set bits are the border colour, and regions already in the fill colour,
  // must neither hang nor stop early: every pixel of the region gets the pattern.
  for (int p = 0; p <= 12; ++p)
    for (int colour : {15, 2, 0}) {
      start(VGAMED);
      box_with_clutter();
      if (p == 12) {
        const char user[8] = {char(0xAA), 0x55, char(0xAA), 0x55, 0, char(0xFF), 0, 0x18};
        setfillpattern(user, colour);
      } else {
        setfillstyle(p, colour);
      }
      // Fill once, then again from the same seed and from another one: unless the pattern
      // drew new border pixels, the region and so the picture stay the same.
      floodfill(110, 115, 15);
      std::vector<uint8_t> once = page();
      floodfill(110, 115, 15);
      floodfill(138, 128, 15);
      if (colour != 15) {
        EXPECT_EQ(page(), once) << p << "/" << colour;
      }
      // The region's pixels carry the pattern exactly (first fill).
      static const uint8_t tables[13][8] = {
          {0, 0, 0, 0, 0, 0, 0, 0},
          {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
          {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},
          {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
          {0xE0, 0xC1, 0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70},
          {0xF0, 0x78, 0x3C, 0x1E, 0x0F, 0x87, 0xC3, 0xE1},
          {0xA5, 0xD2, 0x69, 0xB4, 0x5A, 0x2D, 0x96, 0x4B},
          {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},
          {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},
          {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},
          {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},
          {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},
          {0xAA, 0x55, 0xAA, 0x55, 0, 0xFF, 0, 0x18},
      };
      for (int y = 101; y < 130; ++y)
        for (int x = 101; x < 140; ++x) {
          bool set = (tables[p][y & 7] >> (7 - (x & 7))) & 1;
          ASSERT_EQ(once[size_t(y) * 640 + size_t(x)], set ? colour : 0)
              << "pattern " << p << " colour " << colour << " at " << x << "," << y;
        }
    }
}

TEST(GraphicsFloodFill, SeedOnTheBorderOrOutsideTheViewportDoesNothing) {
  start(VGAMED);
  box_with_clutter();
  std::vector<uint8_t> before = page();
  floodfill(100, 100, 15);  // on the border
  EXPECT_EQ(page(), before);
  setviewport(0, 0, 50, 50, 1);
  floodfill(110, 115, 15);  // outside the viewport
  EXPECT_EQ(page(), before);
  // Inside a viewport the fill stops at its edge.
  floodfill(10, 10, 15);
  EXPECT_EQ(at(50, 50), 15);
  EXPECT_EQ(at(51, 50), 0);
  EXPECT_EQ(at(50, 51), 0);
}

TEST(GraphicsWedges, FillCorrectlyOverAnExistingDrawing) {
  // The pixels a pieslice or sector sets must not depend on what was drawn there before.
  using Draw = void (*)();
  Draw draws[] = {
      [] { pieslice(300, 170, 30, 300, 100); },
      [] { pieslice(300, 170, 300, 30, 100); },  // through 360
      [] { sector(300, 170, 90, 180, 150, 60); },
      [] { sector(300, 170, 0, 360, 40, 120); },
      [] { fillellipse(300, 170, 90, 50); },
  };
  int i = 0;
  for (Draw draw : draws) {
    start(VGAMED);
    setfillstyle(SOLID_FILL, 4);
    setcolor(15);
    draw();
    std::vector<uint8_t> clean = page();
    start(VGAMED);
    scribble(5);
    // Lines in the border colour through the shape, as a picture under it would have.
    setcolor(15);
    for (int k = 0; k < 20; ++k) line(150 + k * 15, 20, 450 - k * 10, 330);
    std::vector<uint8_t> busy = page();
    setfillstyle(SOLID_FILL, 4);
    setcolor(15);
    draw();
    std::vector<uint8_t> after = page();
    for (size_t k = 0; k < clean.size(); ++k)
      ASSERT_EQ(after[k], clean[k] ? clean[k] : busy[k]) << "shape " << i << " pixel " << k;
    ++i;
  }
}

TEST(GraphicsRound, CirclesAreAspectCorrected) {
  struct Case {
    int mode, ry;
  } cases[] = {{VGALO, 45}, {VGAMED, 78}, {VGAHI, 100}};
  for (const Case& c : cases) {
    start(c.mode);
    circle(320, 100 + (c.mode ? 50 : 0), 100);
    int cy = 100 + (c.mode ? 50 : 0);
    EXPECT_EQ(at(420, cy), 15);
    EXPECT_EQ(at(220, cy), 15);
    EXPECT_EQ(at(421, cy), 0);
    EXPECT_EQ(at(320, cy - c.ry), 15) << c.mode;
    EXPECT_EQ(at(320, cy + c.ry), 15) << c.mode;
    for (int y = 0; y < cy - c.ry; ++y) ASSERT_EQ(at(320, y), 0) << c.mode;
  }
  // Arcs run counter-clockwise from 3 o'clock; the end points match getarccoords.
  start(VGAHI);
  arc(300, 200, 0, 90, 50);
  arccoordstype ac;
  getarccoords(&ac);
  EXPECT_EQ(ac.xstart, 350);
  EXPECT_EQ(ac.ystart, 200);
  EXPECT_EQ(ac.xend, 300);
  EXPECT_EQ(ac.yend, 150);
  EXPECT_EQ(at(350, 200), 15);
  EXPECT_EQ(at(300, 150), 15);
  EXPECT_EQ(at(250, 200), 0);  // 180 degrees is not on the arc
  EXPECT_EQ(at(300, 250), 0);
  arc(300, 200, 270, 90, 30);  // through 360: the right half
  EXPECT_EQ(at(330, 200), 15);
  EXPECT_EQ(at(270, 200), 0);
}

TEST(GraphicsImages, ImageSizeSwitchesToFFFFAt65535) {
  struct Case {
    int w, h;
    unsigned size;
  } cases[] = {
      {1, 1, 8},           {8, 1, 8},           {9, 1, 12},          {640, 204, 65284},
      {640, 205, 0xFFFF},  {344, 380, 65364},   {344, 381, 0xFFFF},  {640, 480, 0xFFFF},
      {100, 100, 5204},    {337, 381, 0xFFFF},  {336, 390, 65524},   {336, 391, 0xFFFF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(imagesize(10, 20, 10 + c.w - 1, 20 + c.h - 1), c.size) << c.w << "x" << c.h;
    EXPECT_EQ(imagesize(10 + c.w - 1, 20 + c.h - 1, 10, 20), c.size) << "reversed corners";
  }
}

TEST(GraphicsImages, PutImageOperationsAndClipping) {
  start(VGAMED);
  scribble(9);
  std::vector<uint8_t> src = page();
  unsigned size = imagesize(0, 0, 20, 10);
  // The image fits the classic size; bytes past it stay untouched.
  std::vector<uint8_t> img(size + 16, 0xEE);
  getimage(0, 0, 20, 10, img.data());
  for (size_t k = size; k < img.size(); ++k) ASSERT_EQ(img[k], 0xEE);
  struct Case {
    int op;
    uint8_t (*apply)(uint8_t dst, uint8_t v);
  } cases[] = {
      {COPY_PUT, [](uint8_t, uint8_t v) { return v; }},
      {XOR_PUT, [](uint8_t d, uint8_t v) { return uint8_t(d ^ v); }},
      {OR_PUT, [](uint8_t d, uint8_t v) { return uint8_t(d | v); }},
      {AND_PUT, [](uint8_t d, uint8_t v) { return uint8_t(d & v); }},
      {NOT_PUT, [](uint8_t, uint8_t v) { return uint8_t(~v & 15); }},
  };
  for (const Case& c : cases) {
    std::memcpy(page_pixels(0), src.data(), src.size());
    putimage(300, 200, img.data(), c.op);
    for (int y = 0; y <= 10; ++y)
      for (int x = 0; x <= 20; ++x)
        ASSERT_EQ(at(300 + x, 200 + y),
                  c.apply(src[size_t(200 + y) * 640 + size_t(300 + x)], src[size_t(y) * 640 + size_t(x)]))
            << "op " << c.op;
    EXPECT_EQ(at(321, 200), src[200 * 640 + 321]);
  }
  // Clipped at the screen's edge, and a buffer with no image in it draws nothing.
  std::memcpy(page_pixels(0), src.data(), src.size());
  putimage(630, 345, img.data(), COPY_PUT);
  EXPECT_EQ(at(639, 349), src[4 * 640 + 9]);
  std::vector<uint8_t> empty(size, 0);
  std::vector<uint8_t> before = page();
  putimage(0, 0, empty.data(), COPY_PUT);
  EXPECT_EQ(page(), before);
  // Between pages.
  setactivepage(1);
  putimage(5, 5, img.data(), COPY_PUT);
  EXPECT_EQ(at(5, 5, 1), src[0]);
  EXPECT_EQ(page(0), before);
  // A rectangle wider than the screen (as a file's coordinates may give): what is on the
  // screen comes back row for row.
  setactivepage(0);
  std::memcpy(page_pixels(0), src.data(), src.size());
  std::vector<uint8_t> wide(imagesize(0, 0, 1999, 2));
  getimage(0, 0, 1999, 2, wide.data());
  putimage(0, 100, wide.data(), COPY_PUT);
  for (int y = 0; y <= 2; ++y)
    for (int x = 0; x < 640; ++x) ASSERT_EQ(at(x, 100 + y), src[size_t(y) * 640 + size_t(x)]) << x << "," << y;
}

TEST(GraphicsText, PlacementSizesAndDirections) {
  start(VGAMED);
  EXPECT_EQ(textwidth("abc"), 24);
  EXPECT_EQ(textheight("abc"), 8);
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 3);
  EXPECT_EQ(textwidth("abc"), 72);
  EXPECT_EQ(textheight("abc"), 24);
  // Stroked fonts scale with the size, about linearly; size 0 takes setusercharsize.
  settextstyle(TRIPLEX_FONT, HORIZ_DIR, 4);
  int w4 = textwidth("Hello"), h4 = textheight("Hello");
  settextstyle(TRIPLEX_FONT, HORIZ_DIR, 8);
  EXPECT_NEAR(textwidth("Hello"), 2.5 * w4, 2);
  EXPECT_NEAR(textheight("Hello"), 2.5 * h4, 2);
  settextstyle(TRIPLEX_FONT, HORIZ_DIR, USER_CHAR_SIZE);
  setusercharsize(2, 1, 1, 2);
  EXPECT_NEAR(textwidth("Hello"), 2 * w4, 1);
  EXPECT_NEAR(textheight("Hello"), h4 / 2.0, 1);
  // The ratios are kept for size 0 but do not change a font set at another size.
  settextstyle(TRIPLEX_FONT, HORIZ_DIR, 4);
  setusercharsize(3, 1, 3, 1);
  EXPECT_EQ(textwidth("Hello"), w4);
  textsettingstype ts;
  gettextsettings(&ts);
  EXPECT_EQ(ts.charsize, 4);
  settextstyle(TRIPLEX_FONT, HORIZ_DIR, USER_CHAR_SIZE);
  EXPECT_NEAR(textwidth("Hello"), 3 * w4, 2);
  struct Case {
    int font, dir, size;
  } cases[] = {{DEFAULT_FONT, HORIZ_DIR, 1}, {DEFAULT_FONT, HORIZ_DIR, 2}, {DEFAULT_FONT, VERT_DIR, 2},
               {TRIPLEX_FONT, HORIZ_DIR, 1}, {SMALL_FONT, HORIZ_DIR, 4},  {SANS_SERIF_FONT, VERT_DIR, 3},
               {GOTHIC_FONT, HORIZ_DIR, 5},  {GOTHIC_FONT, VERT_DIR, 1}};
  for (const Case& c : cases) {
    start(VGAMED);
    settextstyle(c.font, c.dir, c.size);
    const char* text = "Wg|(Q";
    int w = textwidth(text), h = textheight(text);
    int bw = c.dir == VERT_DIR ? h : w, bh = c.dir == VERT_DIR ? w : h;
    outtextxy(200, 100, text);
    // Every pixel lies in the box whose top-left is the given point, and the box is used.
    int minx = 9999, miny = 9999, maxx = -1, maxy = -1;
    for (int y = 0; y < 350; ++y)
      for (int x = 0; x < 640; ++x)
        if (at(x, y)) {
          minx = std::min(minx, x);
          miny = std::min(miny, y);
          maxx = std::max(maxx, x);
          maxy = std::max(maxy, y);
        }
    EXPECT_GE(minx, 200) << c.font << "/" << c.dir;
    EXPECT_GE(miny, 100) << c.font << "/" << c.dir;
    EXPECT_LT(maxx, 200 + bw + 1) << c.font << "/" << c.dir;
    EXPECT_LT(maxy, 100 + bh + 1) << c.font << "/" << c.dir;
    EXPECT_GT(maxx - minx, bw * 2 / 3) << c.font << "/" << c.dir;
    EXPECT_GT(maxy - miny, bh * 2 / 3) << c.font << "/" << c.dir;
  }
}

TEST(GraphicsText, FontZeroCoversTheWholeCodePage) {
  start(VGAMED);
  // Letters, the code page's accented letters, box drawing and signs all have pixels.
  for (int c : {int('A'), int('z'), int('0'), 128, 130, 142, 165, 176, 196, 201, 219, 224, 227, 241, 251}) {
    cleardevice();
    char text[2] = {char(c), 0};
    outtextxy(0, 0, text);
    int n = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) n += at(x, y) != 0;
    EXPECT_GT(n, 2) << c;
  }
}

TEST(GraphicsPosition, CurrentPositionRules) {
  start(VGAMED);
  moveto(10, 20);
  line(0, 0, 100, 100);
  EXPECT_EQ(getx(), 10);  // line leaves the position alone
  lineto(50, 60);
  EXPECT_EQ(getx(), 50);
  EXPECT_EQ(gety(), 60);
  linerel(5, -10);
  EXPECT_EQ(getx(), 55);
  EXPECT_EQ(gety(), 50);
  moverel(-5, 5);
  EXPECT_EQ(getx(), 50);
  EXPECT_EQ(gety(), 55);
  outtext("abcd");
  EXPECT_EQ(getx(), 82);  // horizontal, left-justified: advances by the width
  settextjustify(CENTER_TEXT, TOP_TEXT);
  outtext("ab");
  EXPECT_EQ(getx(), 82);
  settextjustify(LEFT_TEXT, TOP_TEXT);
  settextstyle(DEFAULT_FONT, VERT_DIR, 1);
  outtext("ab");
  EXPECT_EQ(getx(), 82);
  EXPECT_EQ(gety(), 55);
  // Coordinates are relative to the viewport, which starts at its own origin.
  setviewport(100, 50, 300, 200, 1);
  EXPECT_EQ(getx(), 0);
  putpixel(1, 2, 7);
  EXPECT_EQ(at(101, 52), 7);
  EXPECT_EQ(getpixel(1, 2), 7u);
  cleardevice();
  EXPECT_EQ(at(101, 52), 0);
}

TEST(GraphicsPages, DrawingGoesToTheActivePageAndTheHostSeesTheVisualOne) {
  start(VGALO);
  setactivepage(2);
  uint64_t g = display().generation;
  bar(0, 0, 10, 10);
  EXPECT_EQ(display().generation, g);  // not visible: nothing to present
  EXPECT_EQ(at(5, 5, 2), 15);
  EXPECT_EQ(at(5, 5, 0), 0);
  setvisualpage(2);
  EXPECT_GT(display().generation, g);
  std::vector<uint8_t> rgb = visual_page_rgb();
  EXPECT_EQ(rgb[(5 * 640 + 5) * 3], 0xFF);
  setactivepage(4);  // no such page in this mode: ignored
  EXPECT_EQ(display().active_page, 2);
}
