// voqtool thumbnail as a program, and the area-averaging scaler it draws with.
#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/tools/tool_folder.h"
#include "tools/image_scale.h"

namespace {

namespace fs = std::filesystem;

// A PNG as read back: its size and RGB pixels (width 0 when it could not be read).
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

Image read_png(const fs::path& path) {
  Image img;
  int channels = 0;
  uint8_t* data = stbi_load(path.c_str(), &img.width, &img.height, &channels, 3);
  if (!data) return Image{};
  img.rgb.assign(data, data + size_t(img.width) * img.height * 3);
  stbi_image_free(data);
  return img;
}

using Thumbnail = ToolFolder;

// Left half red, right half blue, in the 640x350 mode the replay starts in.
const std::string kHalves = "I#C>2,4:B>0,0,319,349,0:C>2,1:B>320,0,639,349,0:";

// The thumbnail is 4:3 whatever the screen mode, N on its longer side; --square is N x N.
TEST_F(Thumbnail, ShapeIsFourToThreeAsAMonitorShowsEveryMode) {
  put("350.voq", kHalves);
  put("200.voq", "I#R>1:" + kHalves);
  put("480.voq", "I#R>3:" + kHalves);
  struct Case {
    std::vector<std::string> args;
    int width, height;
  };
  const Case cases[] = {
      {{"350.voq", "out.png"}, 256, 192},
      {{"200.voq", "out.png"}, 256, 192},
      {{"480.voq", "out.png", "--size", "128"}, 128, 96},
      {{"350.voq", "out.png", "--size", "48"}, 48, 36},
      {{"350.voq", "out.png", "--size", "10"}, 10, 8},
      {{"350.voq", "out.png", "--size", "1"}, 1, 1},
      {{"350.voq", "out.png", "--size", "1000"}, 1000, 750},
      {{"200.voq", "out.png", "--square", "--size", "64"}, 64, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + std::to_string(c.width));
    std::vector<std::string> args = {"thumbnail"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    testrun::Result r = tool(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    Image img = read_png(folder.path / "out.png");
    EXPECT_EQ(img.width, c.width);
    EXPECT_EQ(img.height, c.height);
  }
}

TEST_F(Thumbnail, PixelsAreTheAveragesOfWhatTheyCover) {
  put("halves.voq", kHalves);
  ASSERT_EQ(tool({"thumbnail", "halves.voq", "halves.png", "--size", "64"}).status, 0);
  Image img = read_png(folder.path / "halves.png");
  ASSERT_EQ(img.width, 64);
  // The boundary falls between output columns 31 and 32: both halves stay pure.
  for (int y = 0; y < img.height; ++y) {
    EXPECT_EQ(img.at(31, y)[0], 0xAA);
    EXPECT_EQ(img.at(31, y)[2], 0x00);
    EXPECT_EQ(img.at(32, y)[0], 0x00);
    EXPECT_EQ(img.at(32, y)[2], 0xAA);
  }
  // One-pixel white lines on every other column: each output pixel covers 2.5 columns, so
  // it is a grey between 2/5 and 3/5 white; picking pixels would give black or white.
  std::string stripes = "I#C>1,15:";
  for (int x = 0; x < 640; x += 2) stripes += "L>" + std::to_string(x) + ",0," + std::to_string(x) + ",349:";
  put("stripes.voq", stripes);
  ASSERT_EQ(tool({"thumbnail", "stripes.voq", "stripes.png"}).status, 0);
  img = read_png(folder.path / "stripes.png");
  ASSERT_EQ(img.width, 256);
  for (int x = 0; x < img.width; ++x) {
    const int v = img.at(x, 100)[1];
    EXPECT_GE(v, 255 * 2 / 5) << x;
    EXPECT_LE(v, 255 * 3 / 5 + 1) << x;
  }
}

// --square keeps the middle three quarters of the width: what lies beside them is left out.
TEST_F(Thumbnail, SquareIsTheMiddleOfThePicture) {
  put("framed.voq", "I#C>2,4:B>0,0,79,349,0:B>560,0,639,349,0:C>2,1:B>80,0,559,349,0:");
  ASSERT_EQ(tool({"thumbnail", "framed.voq", "sq.png", "--square", "--size", "32"}).status, 0);
  Image img = read_png(folder.path / "sq.png");
  ASSERT_EQ(img.width, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(img.at(x, y)[0], 0) << x << "," << y;
}

TEST_F(Thumbnail, BadArgumentsAndFilesAreRefused) {
  put("a.voq", kHalves);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err_begins;
  };
  const std::string usage = "usage: voqtool thumbnail FILE.voq OUT.png";
  const Case cases[] = {
      {{"a.voq"}, 2, usage},
      {{"a.voq", "b.png", "c.png"}, 2, usage},
      {{"a.voq", "o.png", "--size", "0"}, 2, usage},
      {{"a.voq", "o.png", "--size", "4097"}, 2, usage},
      {{"a.voq", "o.png", "--size", "12x"}, 2, usage},
      {{"a.voq", "o.png", "--size"}, 2, usage},
      {{"a.voq", "o.png", "-j", "2"}, 2, usage},
      {{"a.voq", "a.voq"}, 1, "voqtool thumbnail: cannot write a.voq: it is the input file\n"},
      {{"none.voq", "o.png"}, 1, "voqtool thumbnail: cannot read none.voq: No such file or directory\n"},
      {{"a.voq", "no/such/dir/o.png"}, 1, "voqtool thumbnail: cannot write no/such/dir/o.png"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"thumbnail"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    testrun::Result r = tool(args);
    SCOPED_TRACE(r.err);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err.rfind(c.err_begins, 0), 0u);
    EXPECT_FALSE(fs::exists(folder.path / "o.png"));
  }
  EXPECT_EQ(testrun::slurp((folder.path / "a.voq").string()), kHalves);
}

// A file whose replay never ends is stopped at the limit, as render stops it (by default a
// tenth of render's, and its help says so), and its thumbnail is still written.
TEST_F(Thumbnail, AReplayThatNeverEndsStopsAtTheLimit) {
  put("zone.voq", "I#C>2,4:B>0,0,639,349,0:X>4,9998:X>4,0,0,0,10,10,2,hi:<>1,2,1:");
  testrun::Result r = tool({"thumbnail", "zone.voq", "zone.png", "--size", "16"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "voqtool thumbnail: stopped at the limit of 60 s of virtual time\n");
  Image img = read_png(folder.path / "zone.png");
  ASSERT_EQ(img.width, 16);
  EXPECT_EQ(img.at(8, 6)[0], 0xAA);
  r = tool({"thumbnail", "zone.voq", "zone.png", "--max-seconds", "5"});
  EXPECT_EQ(r.err, "voqtool thumbnail: stopped at the limit of 5 s of virtual time\n");
  const std::string help = tool({"thumbnail", "--help"}).out;
  EXPECT_NE(help.find("(a loop that never ends), say so on stderr and write the output as it\n"
                      "                     stands. Default: 60.\n"), std::string::npos) << help;
}

// The scaler alone: exact averages where the areas are known.
TEST(ScaleRgb, OutputPixelsAreCoverageWeightedMeans) {
  struct Case {
    const char* what;
    std::vector<uint8_t> grey;  // one channel, copied to all three
    int w, h, x0, area_w, out_w, out_h;
    std::vector<uint8_t> expected;
  };
  const Case cases[] = {
      {"2x2 to 1", {0, 100, 200, 60}, 2, 2, 0, 2, 1, 1, {90}},
      {"3 to 2: the middle pixel is shared half and half", {0, 90, 180}, 3, 1, 0, 3, 2, 1, {30, 150}},
      {"1 to 3: each output lies inside the one source pixel", {77}, 1, 1, 0, 1, 3, 1, {77, 77, 77}},
      {"2 to 3: the middle output straddles both", {0, 255}, 2, 1, 0, 2, 3, 1, {0, 128, 255}},
      {"an area of the middle columns", {9, 50, 70, 9}, 4, 1, 1, 2, 1, 1, {60}},
      {"uniform stays uniform", std::vector<uint8_t>(35, 201), 7, 5, 0, 7, 3, 2, std::vector<uint8_t>(6, 201)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> rgb;
    for (uint8_t g : c.grey) rgb.insert(rgb.end(), {g, g, g});
    std::vector<uint8_t> out = voqtool::scale_rgb({rgb.data(), c.w, c.x0, c.area_w, c.h}, c.out_w, c.out_h);
    ASSERT_EQ(out.size(), c.expected.size() * 3);
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(out[i * 3 + 1], c.expected[i]) << i;
  }
}

}  // namespace
