// The window's scaler: each picture axis enlarged sharply by a whole number, then smoothly the
// rest of the way. The taps say which source pixels each window pixel mixes, and how.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/host.h"

namespace pc {
namespace {

struct ExactCase {
  const char* name;
  int out, size, whole;
};

class ExactMultiple : public ::testing::TestWithParam<ExactCase> {};

// A window a whole multiple of the picture repeats every pixel, mixing nothing.
TEST_P(ExactMultiple, RepeatsEveryPixelWithoutMixing) {
  const ExactCase& c = GetParam();
  const std::vector<ScaleTap> taps = picture_scale_taps(c.out, c.size, c.whole);
  ASSERT_EQ(taps.size(), static_cast<size_t>(c.out));
  for (int i = 0; i < c.out; ++i) {
    EXPECT_EQ(taps[i].a, i / c.whole) << i;
    EXPECT_EQ(taps[i].weight, 0) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Axes, ExactMultiple,
                         ::testing::Values(ExactCase{"Width1280", 1280, 640, 2}, ExactCase{"Rows700", 700, 350, 2},
                                           ExactCase{"Same640", 640, 640, 1}, ExactCase{"Rows1440", 1440, 480, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Four window pixels over two source pixels: the centres fall at -1/4 (held at the first
// pixel), 1/4, 3/4 and 5/4 (held at the last).
TEST(PictureScaleTaps, MixesLinearlyBetweenPixelCentres) {
  const std::vector<ScaleTap> taps = picture_scale_taps(4, 2, 1);
  ASSERT_EQ(taps.size(), 4u);
  const ScaleTap want[] = {{0, 1, 0}, {0, 1, 64}, {0, 1, 192}, {1, 1, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(taps[i].a, want[i].a) << i;
    EXPECT_EQ(taps[i].b, want[i].b) << i;
    EXPECT_EQ(taps[i].weight, want[i].weight) << i;
  }
}

// 350 rows on 960 (sharp 2x, then 700 onto 960): rows mix only where two source rows meet, in
// order, every source row shown, nothing read outside the picture.
TEST(PictureScaleTaps, SmoothPartMixesOnlyNeighbouringRows) {
  const std::vector<ScaleTap> taps = picture_scale_taps(960, 350, 2);
  ASSERT_EQ(taps.size(), 960u);
  std::vector<bool> shown(350, false);
  int mixed = 0;
  for (size_t i = 0; i < taps.size(); ++i) {
    const ScaleTap& t = taps[i];
    ASSERT_GE(t.a, 0);
    ASSERT_LT(t.b, 350);
    EXPECT_TRUE(t.b == t.a || t.b == t.a + 1) << i;
    EXPECT_GE(t.weight, 0);
    EXPECT_LT(t.weight, 256);
    if (t.a == t.b) {
      EXPECT_EQ(t.weight, 0) << i;
    }
    if (i > 0) {
      EXPECT_GE(t.a, taps[i - 1].a) << i;
    }
    if (t.weight) ++mixed;
    shown[t.a] = true;
  }
  for (int r = 0; r < 350; ++r) EXPECT_TRUE(shown[r]) << r;
  // Window rows inside a doubled row copy it; those across a seam mix.
  EXPECT_GT(mixed, 0);
  EXPECT_LT(mixed, 960);
}

// Mixing two rows: every channel of every pixel is (a * (256 - w) + b * w) / 256 rounded down,
// the unused top byte stays 0, for row lengths around the sixteen bytes worked at once and
// weights from 0 to 256.
TEST(PictureBlend, RowsMixEachChannelAsThePixelRuleSays) {
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFFFF;
  };
  for (int n : {1, 3, 4, 5, 17, 1280}) {
    std::vector<uint32_t> a(n), b(n), out(n, 0xDEADBEEF);
    for (int i = 0; i < n; ++i) {
      a[i] = next();
      b[i] = next();
    }
    a[0] = 0xFFFFFF;  // the largest sum the lanes hold
    b[0] = 0xFFFFFF;
    for (int w : {0, 1, 64, 127, 128, 200, 255, 256}) {
      picture_blend_row(out.data(), a.data(), b.data(), n, w);
      for (int i = 0; i < n; ++i) {
        uint32_t want = 0;
        for (int shift : {0, 8, 16}) {
          const uint32_t ca = (a[i] >> shift) & 255, cb = (b[i] >> shift) & 255;
          want |= ((ca * (256 - w) + cb * w) >> 8) << shift;
        }
        ASSERT_EQ(out[i], want) << "length " << n << ", weight " << w << ", pixel " << i;
        ASSERT_EQ(picture_blend(a[i], b[i], w), want) << "length " << n << ", weight " << w << ", pixel " << i;
      }
    }
  }
}

}  // namespace
}  // namespace pc
