// The colour and fill dialogs driven by scripted mouse and keys: which swatch, pattern or
// operation a click picks, what each answer records, and what the settings become.
#include "editor/color_dialogs.h"

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "editor_fixture.h"
#include "tests/temp_folder.h"
#include "platform/graphics/display.h"
#include "voq/state.h"

namespace voqbrush {
namespace {

// Each test queues a whole session of clicks and keys first and only then calls the dialog, which
// plays the queue back and returns, so a script must always contain input that ends the dialog.
// The results are then read from three places: the command text returned by recorded(), the
// settings in voq.drawing, and the pixels or palette. The lambdas in the tables receive a
// ColorDialogs&, not the class that TEST_F derives from it, so the helpers they call have to be
// public here. The expected numbers follow from the layout: chooser boxes lie 14 pixels apart and
// swatches 39.
class ColorDialogs : public EditorTest {
 public:
  using EditorTest::click;
  using EditorTest::key;
  using EditorTest::SetUp;
  using EditorTest::type;
  using EditorTest::wait;

  // A left click in box k of the chooser.
  void choose(int k) { click(320, 118 + 14 * k); }
  // A left click on the swatch row at x.
  void swatch(int x) { click(x, 15); }
};

// The actions only queue input, so they must run before the dialog is called. The recorded text is
// compared whole, so an empty string means that the dialog added no command at all.
struct Case {
  const char* name;
  std::function<void(ColorDialogs&)> actions;
  std::string recorded;
};

// The swatch is (x - 7) / 39 in whole numbers: x 212 gives 205 / 39 = 5, and x 639 gives 16, one
// past the last colour, hence the limit to 15.
TEST_F(ColorDialogs, OperationColourForEachTable) {
  struct OpCase {
    Case c;
    // A fresh state has 15 in all four entries, so at most the entry of the chosen operation may
    // differ from 15.
    int16_t colours[4];  // C_color afterwards
  };
  const std::vector<OpCase> cases = {
      {{"x 3 gives colour 0", [](ColorDialogs& t) { t.swatch(3); t.choose(1); }, "\r\nI#C>1,0:"}, {15, 0, 15, 15}},
      {{"x 639 gives 16, limited to 15", [](ColorDialogs& t) { t.swatch(639); t.choose(0); }, "\r\nI#C>0,15:"},
       {15, 15, 15, 15}},
      {{"swatch 5 for fills", [](ColorDialogs& t) { t.swatch(212); t.choose(2); }, "\r\nI#C>2,5:"}, {15, 15, 5, 15}},
      {{"the box edge: x 45 is swatch 0, 46 swatch 1", [](ColorDialogs& t) { t.swatch(46); t.choose(3); }, "\r\nI#C>3,1:"},
       {15, 15, 15, 1}},
      {{"a key at the chooser gives operation 0", [](ColorDialogs& t) { t.swatch(100); t.key('3'); }, "\r\nI#C>0,2:"},
       {2, 15, 15, 15}},
      {{"a right click at the chooser gives operation 0", [](ColorDialogs& t) { t.swatch(100); t.click(320, 146, 1); },
        "\r\nI#C>0,2:"},
       {2, 15, 15, 15}},
      {{"Abort records nothing", [](ColorDialogs& t) { t.swatch(100); t.choose(4); }, ""}, {15, 15, 15, 15}},
      {{"right and double presses on the swatches are ignored; Esc gives a fresh mouse",
        [](ColorDialogs& t) {
          t.click(300, 15, 1);
          t.key(27);
          t.swatch(600);
          t.choose(1);
        },
        "\r\nI#C>1,15:"},
       {15, 15, 15, 15}},
  };
  for (const OpCase& oc : cases) {
    SCOPED_TRACE(oc.c.name);
    // The fixture is set up once per TEST_F, not once per row. Without this call a row would start
    // with the colours and recorded text of the row before.
    SetUp();
    oc.c.actions(*this);
    color_dialog();
    EXPECT_EQ(recorded(), oc.c.recorded);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(voq.drawing.C_color[i], oc.colours[i]) << "operation " << i;
  }
}

// The two settings get values that no other step here writes, so a change made while painting the
// swatches would show. The script ends in Abort, which keeps the dialog itself from setting a
// colour.
TEST_F(ColorDialogs, SwatchesShowEachColourAndLeaveTheFillSettingAlone) {
  voq.drawing.fill_pattern_num = 7;
  voq.drawing.C_color[2] = 9;
  const TempFolder folder("swatches");
  const std::string shot = (folder.path / "swatches.png").string();
  wait(100);
  // This must be queued before the swatch click: each click moves at_ on, and a later snapshot
  // would show the chooser stage.
  pc::script_snapshot(at_, shot);  // while the dialog waits for the swatch click
  swatch(100);
  choose(4);
  color_dialog();
  EXPECT_EQ(voq.drawing.fill_pattern_num, 7);
  EXPECT_EQ(voq.drawing.C_color[2], 9);
  int w = 0, h = 0, n = 0;
  unsigned char* rgb = stbi_load(shot.c_str(), &w, &h, &n, 3);
  ASSERT_NE(rgb, nullptr);
  // The image is loaded with three bytes per pixel, row by row. They are packed as 0xRRGGBB to
  // compare with ega_to_rgb.
  auto colour_at = [&](int x, int y) {
    const unsigned char* p = rgb + (size_t(y) * w + x) * 3;
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  };
  // Swatch c has its left outline at 7 + 39c, and 4 pixels further right is inside it: for c = 2
  // these are x 85 and x 89.
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(colour_at(11 + 39 * c, 15), pc::ega_to_rgb(pc::display().palette[c])) << "swatch " << c;
    EXPECT_EQ(colour_at(7 + 39 * c, 15), pc::ega_to_rgb(pc::display().palette[15])) << "outline " << c;
  }
  stbi_image_free(rgb);
}

TEST_F(ColorDialogs, PaletteAnswersForEachTable) {
  struct PaletteCase {
    Case c;
    // Checked apart from the recorded text, because the palette changes as soon as a value is
    // typed, even if the answer then records nothing.
    int entry, ega;  // a palette entry and its value afterwards
  };
  const std::vector<PaletteCase> cases = {
      {{"y records S", [](ColorDialogs& t) { t.swatch(212); t.type("20\r"); t.type("y\r"); }, "\r\nI#S>5,20:"}, 5, 20},
      {{"Yes, lower case, records S", [](ColorDialogs& t) { t.swatch(50); t.type("63\r"); t.type("yes\r"); },
        "\r\nI#S>1,63:"},
       1, 63},
      {{"n asks again",
        [](ColorDialogs& t) {
          // Every round starts again with a swatch click. Entry 5 keeps the 20 from the refused
          // first round, although only the last round, entry 6 with 31, is recorded.
          t.swatch(212);
          t.type("20\r");
          t.type("n\r");
          t.swatch(260);
          t.type("30\r");
          t.type("\r");  // an empty answer asks again too
          t.swatch(260);
          t.type("31\r");
          t.type("Y\r");
        },
        "\r\nI#S>6,31:"},
       5, 20},
      {{"q leaves without a command, the palette changed",
        [](ColorDialogs& t) { t.swatch(212); t.type("20\r"); t.type("q\r"); }, ""},
       5, 20},
      {{"a value above 63 is 63", [](ColorDialogs& t) { t.swatch(212); t.type("99\r"); t.type("y\r"); }, "\r\nI#S>5,63:"},
       5, 63},
      {{"a negative value is 0", [](ColorDialogs& t) { t.swatch(212); t.type("-5\r"); t.type("y\r"); }, "\r\nI#S>5,0:"},
       5, 0},
      {{"no number is 0", [](ColorDialogs& t) { t.swatch(212); t.type("blue\r"); t.type("y\r"); }, "\r\nI#S>5,0:"}, 5, 0},
      {{"x 639 is entry 15", [](ColorDialogs& t) { t.swatch(639); t.type("7\r"); t.type("y\r"); }, "\r\nI#S>15,7:"}, 15,
       7},
      {{"a right click on the swatches is ignored",
        [](ColorDialogs& t) { t.click(212, 15, 1); t.swatch(3); t.type("7\r"); t.type("y\r"); }, "\r\nI#S>0,7:"},
       0, 7},
  };
  for (const PaletteCase& pc_ : cases) {
    SCOPED_TRACE(pc_.c.name);
    SetUp();
    pc_.c.actions(*this);
    palette_dialog();
    EXPECT_EQ(recorded(), pc_.c.recorded);
    // Read back from the graphics layer, so the row tests the palette in effect and not just the
    // command.
    pc::palettetype pal;
    pc::getpalette(&pal);
    EXPECT_EQ(pal.colors[pc_.entry], pc_.ega);
  }
}

TEST_F(ColorDialogs, PaletteShowsTheNewColourAsADisc) {
  swatch(212);
  type("36\r");
  pc::palettetype seen{};
  type("y\r");
  palette_dialog();
  // A pixel holds the palette entry, not the colour value, so the disc reads 5 even though entry 5
  // now shows colour 36.
  EXPECT_EQ(pixel(319, 200), 5);
  EXPECT_EQ(pixel(319 + 20, 200), 5);
  pc::getpalette(&seen);
  EXPECT_EQ(seen.colors[5], 36);
}

// The pattern is x / 26 in whole numbers, for x up to 617 and y from 200 to 250: x 25 gives 0, x
// 26 gives 1 and x 617 gives 23.
TEST_F(ColorDialogs, FillPatternForEachTable) {
  struct PatternCase {
    Case c;
    int16_t pattern;  // fill_pattern_num afterwards
  };
  const std::vector<PatternCase> cases = {
      {{"x 617 is pattern 23", [](ColorDialogs& t) { t.click(617, 225); }, "\r\nI#A>23:"}, 23},
      {{"x 0 is pattern 0", [](ColorDialogs& t) { t.click(0, 200); }, "\r\nI#A>0:"}, 0},
      {{"the gap right of a box chooses it", [](ColorDialogs& t) { t.click(25, 250); }, "\r\nI#A>0:"}, 0},
      {{"x 26 is pattern 1", [](ColorDialogs& t) { t.click(26, 225); }, "\r\nI#A>1:"}, 1},
      {{"y 199, y 251 and x 618 are ignored",
        [](ColorDialogs& t) { t.click(100, 199); t.click(100, 251); t.click(618, 225); t.click(130, 225); }, "\r\nI#A>5:"},
       5},
      {{"right presses are ignored", [](ColorDialogs& t) { t.click(100, 225, 1); t.click(60, 225); }, "\r\nI#A>2:"}, 2},
      {{"a key cancels", [](ColorDialogs& t) { t.key('x'); t.click(60, 225); }, ""}, 14},
      {{"Esc cancels", [](ColorDialogs& t) { t.key(27); t.click(60, 225); }, ""}, 14},
  };
  for (const PatternCase& p : cases) {
    SCOPED_TRACE(p.c.name);
    SetUp();
    // No row picks pattern 14, so finding it afterwards proves that a cancelled dialog left the
    // setting alone.
    voq.drawing.fill_pattern_num = 14;
    p.c.actions(*this);
    fill_pattern_dialog();
    EXPECT_EQ(recorded(), p.c.recorded);
    EXPECT_EQ(voq.drawing.fill_pattern_num, p.pattern);
  }
}

// If the held press counted, x 100 would record pattern 3. The expected 11 comes from the second
// click, 300 / 26.
TEST_F(ColorDialogs, FillPatternWaitsForTheMenuClickToBeReleased) {
  pc::script_mouse_move(at_, 100, 225);
  pc::script_mouse_button(at_, 0, true);  // the menu's click, still held
  wait(100);
  pc::script_mouse_button(at_, 0, false);
  wait(100);
  click(300, 225);
  fill_pattern_dialog();
  EXPECT_EQ(recorded(), "\r\nI#A>11:");
}

TEST_F(ColorDialogs, FillPatternBoxesShowTheirPatterns) {
  voq.drawing.C_color[2] = 12;
  // Any key cancels the dialog, and the boxes stay on the page to be examined.
  key('x');
  fill_pattern_dialog();
  EXPECT_EQ(pixel(26 * 5, 225), 9);       // outline
  EXPECT_EQ(pixel(26 * 1 + 10, 225), 12);  // solid pattern 1
  EXPECT_EQ(pixel(26 * 0 + 10, 225), 0);   // empty pattern 0
}

// A picture to fill: a rectangle outlined in colour 4 around an empty inside, and the fill
// colour 6.
const std::string kPicture = "\r\nI#C>1,4:C>2,0:Z>100,100,200,150:C>2,6:";

// load() puts the picture's own commands into the recorded text, so each expectation begins with
// kPicture and the fills follow on a new line. Clicks queued after the ending input must add
// nothing.
TEST_F(ColorDialogs, FillForEachTable) {
  const std::vector<Case> cases = {
      {"two fills, each recorded with the operation; right button ends",
       [](ColorDialogs& t) { t.choose(1); t.click(150, 120); t.click(300, 300); t.click(10, 10, 1); t.click(20, 20); },
       kPicture + "\r\nI#F>150,120,1:F>300,300,1:"},
      {"the operation chosen is recorded", [](ColorDialogs& t) { t.choose(3); t.click(150, 120); t.key('x'); },
       kPicture + "\r\nI#F>150,120,3:"},
      {"a key at the chooser fills up to the marker colour", [](ColorDialogs& t) { t.key('1'); t.click(150, 120); t.key(27); },
       kPicture + "\r\nI#F>150,120,0:"},
      {"Abort", [](ColorDialogs& t) { t.choose(4); t.click(150, 120); t.key('x'); }, kPicture},
      {"a right click at once", [](ColorDialogs& t) { t.choose(1); t.click(150, 120, 1); t.click(20, 20); }, kPicture},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    load(kPicture);
    c.actions(*this);
    fill_dialog();
    EXPECT_EQ(recorded(), c.recorded);
  }
}

TEST_F(ColorDialogs, FillStopsAtTheChosenOperationsColour) {
  load(kPicture);
  choose(1);
  click(150, 120);
  key('x');
  fill_dialog();
  // Operation 1 has colour 4, that of the rectangle, so the fill stays inside: the outline keeps 4
  // and x 250, outside it, keeps 0.
  EXPECT_EQ(pixel(150, 120), 6);
  EXPECT_EQ(pixel(100, 120), 4);
  EXPECT_EQ(pixel(250, 120), 0);
  // The picture has to be fresh: after the first fill the point 150,120 already has colour 6,
  // which is the boundary colour of the second.
  SetUp();
  load(kPicture);
  choose(2);  // bounded by the fill colour 6: the fill covers the whole screen
  click(150, 120);
  key('x');
  fill_dialog();
  EXPECT_EQ(pixel(250, 120), 6);
}

}  // namespace
}  // namespace voqbrush
