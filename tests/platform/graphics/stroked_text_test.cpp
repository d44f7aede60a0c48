// The stroked fonts: text heights and widths by size, glyphs that keep apart, and the shapes
// of the caret and the grave accent.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/graphics/display.h"
#include "platform/graphics/graphics.h"
#include "tests/platform/graphics/graphics_start.h"

using namespace pc;

namespace {

const int kStrokedFonts[] = {TRIPLEX_FONT, SMALL_FONT, SANS_SERIF_FONT, GOTHIC_FONT};

struct Pixel {
  int x, y;
};

// The pixels a string draws at (x, y) on a cleared page.
std::vector<Pixel> drawn(int x, int y, const char* text) {
  cleardevice();
  outtextxy(x, y, text);
  std::vector<Pixel> out;
  const Display& d = display();
  for (int py = 0; py < d.height; ++py)
    for (int px = 0; px < d.width; ++px)
      if (page_pixels(0)[py * kScreenWidth + px]) out.push_back({px, py});
  return out;
}

int min_x(const std::vector<Pixel>& p) {
  int m = 1 << 30;
  for (const Pixel& q : p) m = std::min(m, q.x);
  return m;
}
int max_x(const std::vector<Pixel>& p) {
  int m = -1;
  for (const Pixel& q : p) m = std::max(m, q.x);
  return m;
}
int min_y(const std::vector<Pixel>& p) {
  int m = 1 << 30;
  for (const Pixel& q : p) m = std::min(m, q.y);
  return m;
}
int max_y(const std::vector<Pixel>& p) {
  int m = -1;
  for (const Pixel& q : p) m = std::max(m, q.y);
  return m;
}
// The pixels of one row, left to right.
std::vector<int> row(const std::vector<Pixel>& p, int y) {
  std::vector<int> xs;
  for (const Pixel& q : p)
    if (q.y == y) xs.push_back(q.x);
  std::sort(xs.begin(), xs.end());
  return xs;
}
double mean(const std::vector<int>& v) {
  double sum = 0;
  for (int x : v) sum += x;
  return v.empty() ? 0 : sum / double(v.size());
}

}  // namespace

// Size 4 is a font's natural size; sizes 1, 2, 3 take 3/5, 2/3, 3/4 of it and sizes 5-10
// 4/3, 5/3, 2, 5/2, 3, 4 times it, the heights cut to whole pixels.
TEST(StrokedText, HeightsFollowTheClassicSizes) {
  struct Case {
    int font;
    int heights[10];
  };
  const Case cases[] = {
      {TRIPLEX_FONT, {18, 20, 23, 31, 41, 51, 62, 77, 93, 124}},
      {SMALL_FONT, {5, 6, 6, 9, 12, 15, 18, 22, 27, 36}},
      {SANS_SERIF_FONT, {19, 21, 24, 32, 42, 53, 64, 80, 96, 128}},
      {GOTHIC_FONT, {19, 21, 24, 32, 42, 53, 64, 80, 96, 128}},
  };
  start(VGAMED);
  for (const Case& c : cases) {
    for (int size = 1; size <= 10; ++size) {
      settextstyle(c.font, HORIZ_DIR, size);
      EXPECT_EQ(textheight("Hg"), c.heights[size - 1]) << "font " << c.font << " size " << size;
    }
  }
}

// Widths scale by the same factor as heights, and setusercharsize's ratios apply to the natural
// size, so 1:1 at size 0 is size 4.
TEST(StrokedText, WidthsScaleWithTheHeightsAndUserRatiosWithTheNaturalSize) {
  static const double kRatio[10] = {3 / 5.0, 2 / 3.0, 3 / 4.0, 1, 4 / 3.0, 5 / 3.0, 2, 5 / 2.0, 3, 4};
  start(VGAMED);
  const char* text = "The quick brown fox";
  for (int font : kStrokedFonts) {
    SCOPED_TRACE(font);
    settextstyle(font, HORIZ_DIR, 4);
    const int w4 = textwidth(text), h4 = textheight(text);
    // Widths take the height's factor: in every font these 19 letters are some 9 to 12 times
    // as long as the text is high.
    EXPECT_NEAR(double(w4) / h4, 10.5, 2.0);
    for (int size = 1; size <= 10; ++size) {
      settextstyle(font, HORIZ_DIR, size);
      EXPECT_NEAR(textwidth(text), w4 * kRatio[size - 1], 1.0) << "size " << size;
    }
    settextstyle(font, HORIZ_DIR, USER_CHAR_SIZE);
    setusercharsize(1, 1, 1, 1);
    EXPECT_EQ(textwidth(text), w4);
    EXPECT_EQ(textheight(text), h4);
    setusercharsize(3, 1, 1, 2);
    EXPECT_NEAR(textwidth(text), 3 * w4, 1.0);
    EXPECT_EQ(textheight(text), h4 / 2);
  }
}

// Each glyph of "IJK" keeps to its own columns (the triplex 'J' once had no width, so 'K' was
// drawn over it), and the string is its glyphs side by side.
TEST(StrokedText, GlyphsOfIJKKeepApart) {
  start(VGAMED);
  for (int font : kStrokedFonts) {
    for (int size : {4, 10}) {
      SCOPED_TRACE("font " + std::to_string(font) + " size " + std::to_string(size));
      settextstyle(font, HORIZ_DIR, size);
      EXPECT_GT(textwidth("J"), textheight("J") / 4);
      const int x = 20, y = 20;
      const std::vector<Pixel> i = drawn(x, y, "I");
      const std::vector<Pixel> j = drawn(x + textwidth("I"), y, "J");
      const std::vector<Pixel> k = drawn(x + textwidth("IJ"), y, "K");
      ASSERT_FALSE(i.empty() || j.empty() || k.empty());
      EXPECT_LT(max_x(i), min_x(j));
      EXPECT_LT(max_x(j), min_x(k));
      EXPECT_EQ(drawn(x, y, "IJK").size(), i.size() + j.size() + k.size());
    }
  }
}

// '^' is a caret: an apex with two arms spreading downward, high in the line, with no stem to
// the baseline (the Roman fonts' own glyph is an up-arrow). '`' is a grave accent: a short
// stroke high in the line running down to the right (theirs is an opening quote, which runs
// down to the left).
TEST(StrokedText, CaretAndGraveAccent) {
  start(VGAMED);
  for (int font : kStrokedFonts) {
    SCOPED_TRACE(font);
    settextstyle(font, HORIZ_DIR, 10);
    const int y = 20, h = textheight("^");
    const std::vector<Pixel> caret = drawn(100, y, "^");
    ASSERT_FALSE(caret.empty());
    const int top = min_y(caret), bottom = max_y(caret);
    EXPECT_LT(bottom, y + h * 6 / 10);
    const std::vector<int> apex = row(caret, top), arms = row(caret, bottom);
    const double centre = (min_x(caret) + max_x(caret)) / 2.0;
    const double width = max_x(caret) - min_x(caret);
    EXPECT_GT(width, h / 6.0);
    EXPECT_NEAR(mean(apex), centre, width / 8);
    EXPECT_LT(apex.back() - apex.front(), width / 3);
    // The arms end far apart, with nothing between them.
    EXPECT_LT(arms.front(), centre - width / 3);
    EXPECT_GT(arms.back(), centre + width / 3);
    EXPECT_TRUE(std::none_of(arms.begin(), arms.end(), [&](int x) { return std::abs(x - centre) < width / 4; }));

    const std::vector<Pixel> grave = drawn(100, y, "`");
    ASSERT_FALSE(grave.empty());
    const int gtop = min_y(grave), gbottom = max_y(grave);
    EXPECT_LT(gbottom, y + h * 6 / 10);
    EXPECT_GT(gbottom - gtop, h / 10);
    // Row by row the stroke moves right as it goes down.
    EXPECT_LT(mean(row(grave, gtop)), mean(row(grave, (gtop + gbottom) / 2)));
    EXPECT_LT(mean(row(grave, (gtop + gbottom) / 2)), mean(row(grave, gbottom)));
  }
}
