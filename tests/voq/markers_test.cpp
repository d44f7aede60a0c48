// Markers, fills and cursor keys.
#include <cstring>
#include <string>

#include "platform/machine/dos.h"
#include "platform/host/host.h"
#include "voq/markers.h"
#include "voq_fixture.h"
#include "voq/state.h"

namespace voqbrush {
namespace {

// The bounding box of the pixels of colour c.
struct Box {
  // The extremes start inverted, so the first pixel found replaces all four. A box still holding
  // right = -1 means the colour was nowhere on the screen.
  int left = 9999, top = 9999, right = -1, bottom = -1;
};
Box box_of(int c) {
  Box b;
  for (int y = 0; y <= pc::getmaxy(); ++y)
    for (int x = 0; x <= pc::getmaxx(); ++x)
      if (static_cast<int>(pc::getpixel(x, y)) == c) {
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
      }
  return b;
}

// Draws each marker alone on a blank screen and measures the pixels it left, as well as where the
// current position ends up.
TEST_F(VoqTest, MarkerShapesAndPositions) {
  struct Case {
    uint8_t kind, size;
    int x, y;
    Box box;
    int end_x, end_y;  // current position afterwards
  };
  // Kinds 3 to 7 reach 4 * size pixels each way: size 3 at 200,100 spans 188..212 by 88..112. Kind
  // 1 is as wide but hangs below its point, from y down to y + 8 * size. Kind 2 alone moves the
  // current position, to its right edge.
  const Case cases[] = {
      {4, 2, 100, 100, {92, 92, 108, 108}, 100, 100},
      {2, 1, 50, 50, {46, 47, 54, 53}, 54, 50},  // 9 wide, 7 high
      {1, 8, 0, 0, {0, 0, 32, 64}, 0, 0},         // the left arm is clipped
      {1, 1, 100, 100, {96, 100, 104, 108}, 100, 100},
      {3, 2, 200, 100, {192, 92, 208, 108}, 200, 100},
      {5, 3, 200, 100, {188, 88, 212, 112}, 200, 100},
      {6, 1, 200, 100, {196, 96, 204, 104}, 200, 100},
      {7, 8, 200, 100, {168, 68, 232, 132}, 200, 100},
  };
  for (const Case& c : cases) {
    // Without this, box_of would merge the marker with those before it.
    pc::cleardevice();
    voq.drawing.p_marker[0] = c.kind;
    voq.drawing.p_marker[1] = c.size;
    voq.drawing.C_color[0] = 9;
    poly_marker(c.x, c.y);
    Box b = box_of(9);
    EXPECT_EQ(b.left, c.box.left) << int(c.kind) << "/" << int(c.size);
    EXPECT_EQ(b.top, c.box.top) << int(c.kind) << "/" << int(c.size);
    EXPECT_EQ(b.right, c.box.right) << int(c.kind) << "/" << int(c.size);
    EXPECT_EQ(b.bottom, c.box.bottom) << int(c.kind) << "/" << int(c.size);
    EXPECT_EQ(pc::getx(), c.end_x) << int(c.kind);
    EXPECT_EQ(pc::gety(), c.end_y) << int(c.kind);
  }
}

// The screen is not cleared between markers, so a pixel left behind by one pair fails at once and
// names its kind and size.
TEST_F(VoqTest, EveryMarkerVanishesWhenDrawnTwiceInXor) {
  pc::setfillstyle(pc::SOLID_FILL, 3);
  pc::bar(150, 50, 250, 150);
  // Mode 1 is XOR: over the bar a pixel goes 3 ^ 12 = 15, then 15 ^ 12 = 3.
  pc::setwritemode(1);
  voq.drawing.C_color[0] = 12;
  for (uint8_t kind = 0; kind < 8; ++kind) {
    for (uint8_t size = 1; size <= 8; ++size) {
      voq.drawing.p_marker[0] = kind;
      voq.drawing.p_marker[1] = size;
      poly_marker(200, 100);
      poly_marker(200, 100);
      // The window is larger than the biggest marker. Kind 1 at size 8 reaches down to y = 164,
      // past the bar's edge at 150, so both backgrounds are tested.
      for (int y = 30; y < 170; ++y)
        for (int x = 130; x < 270; ++x) {
          int expected = (x >= 150 && x <= 250 && y >= 50 && y <= 150) ? 3 : 0;
          ASSERT_EQ(pixel(x, y), expected) << int(kind) << "/" << int(size) << " at " << x << "," << y;
        }
    }
  }
}

TEST_F(VoqTest, PointWithKindZeroIsOnePixel) {
  replay("I#C>0,7:P>300,200:");
  Box b = box_of(7);
  EXPECT_EQ(b.left, 300);
  EXPECT_EQ(b.right, 300);
  EXPECT_EQ(b.top, 200);
  EXPECT_EQ(b.bottom, 200);
  // Kind 4 at size 1 reaches 4 pixels from its point: 300 - 4 = 296 and 200 + 4 = 204.
  replay("I#s>1:C>0,7:T>1,4,1:P>300,200:");
  b = box_of(7);
  EXPECT_EQ(b.left, 296);
  EXPECT_EQ(b.bottom, 204);
}

TEST_F(VoqTest, FillSettingForEveryPattern) {
  // Numbers 0 to 11 go to the graphics library unchanged. From 12 on they index org_fill_pat less
  // 12, so 15 selects entry 3.
  for (int16_t n = 0; n < 24; ++n) {
    voq.drawing.fill_pattern_num = n;
    voq.drawing.C_color[2] = 5;
    set_fill();
    pc::fillsettingstype fs;
    pc::getfillsettings(&fs);
    EXPECT_EQ(fs.color, 5);
    if (n < 12) {
      EXPECT_EQ(fs.pattern, n);
    } else {
      EXPECT_EQ(fs.pattern, pc::USER_FILL);
      char bits[8];
      pc::getfillpattern(bits);
      EXPECT_EQ(std::memcmp(bits, org_fill_pat[n - 12].data(), 8), 0) << n;
    }
  }
  // 24 is the first number past the patterns. set_fill also writes the fallback 1 into the state,
  // not just into the library.
  for (int16_t bad : {24, -1, 999}) {
    voq.drawing.fill_pattern_num = bad;
    set_fill();
    EXPECT_EQ(voq.drawing.fill_pattern_num, 1);
    pc::fillsettingstype fs;
    pc::getfillsettings(&fs);
    EXPECT_EQ(fs.pattern, 1);
  }
}

TEST_F(VoqTest, UserPatternFillsWithItsBits) {
  // The checkerboard of pattern 12 in colour 4, then the redefined pattern 15 as a frame.
  replay("I#C>2,4:A>12:B>0,0,63,63,0:");
  // Patterns repeat every 8 pixels, so 16 by 16 covers two tiles each way and their seams.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(pixel(x, y), ((x + y) % 2 == 0) ? 4 : 0) << x << "," << y;
  // The eight numbers after 'X>1,15,1' are the rows, top first: 255 is a full row, 129 (0x81) only
  // its two end pixels.
  replay("I#s>1:X>1,15,1,255,129,129,129,129,129,129,255:C>2,4:A>15:B>0,0,63,63,0:");
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      bool edge = x % 8 == 0 || x % 8 == 7 || y % 8 == 0 || y % 8 == 7;
      ASSERT_EQ(pixel(x, y), edge ? 4 : 0) << x << "," << y;
    }
  // A third parameter of 0 takes the redefinition back. 0x28 sets columns 2 and 4 of row 2, where
  // the frame had left all of 2 to 4 empty.
  replay("I#s>1:X>1,15,0:C>2,4:A>15:B>0,0,63,63,0:");
  // Restored: row 2 is 0x28 again.
  EXPECT_EQ(pixel(2, 2), 4);
  EXPECT_EQ(pixel(3, 2), 0);
  EXPECT_EQ(pixel(4, 2), 4);
}

TEST_F(VoqTest, CursorKeys) {
  // With no key waiting the call returns 0 instead of blocking.
  EXPECT_EQ(vq_arrows(), 0);
  struct Case {
    uint8_t key;  // the PC key's make code; 0: the letter a, typed
    int16_t code;
  };
  const Case cases[] = {{pc::kKeyUp, 1},    {pc::kKeyDown, 2}, {pc::kKeyRight, 3}, {pc::kKeyLeft, 4},
                        {pc::kKeyEnter, 5}, {pc::kKeyF1, 0},   {0, 0}};
  uint64_t at = pc::machine_cycles() + 10;
  for (const Case& c : cases) {
    if (c.key == 0) pc::script_type(at, "a");
    else pc::script_key(at, pc::KeyPress{c.key, c.key != pc::kKeyEnter && c.key != pc::kKeyF1});
    // Moves past the scripted moment; the loop after it then lets time run until the key shows up.
    pc::machine_wait_cycles(20);
    while (!pc::kbhit()) pc::machine_wait_cycles(100);
    EXPECT_EQ(vq_arrows(), c.code) << std::hex << int(c.key);
    EXPECT_FALSE(pc::kbhit());  // an extended key's two bytes are both taken
    // Counting from the present keeps each key after the previous one has been read.
    at = pc::machine_cycles() + 10;
  }
}

}  // namespace
}  // namespace voqbrush
