// Screen modes, pages and image copies.
#include <string>

#include "platform/graphics/display.h"
#include "voq/state.h"
#include "voq_fixture.h"

namespace voqbrush {
namespace {

// 'R' 3 gives 480 lines on a VGA but falls back to 350 on the other adapter. Both 0 and 7 end in
// the 200-line mode.
TEST_F(VoqTest, ResolutionPerAdapter) {
  struct Case {
    pc::Adapter adapter;
    const char* input;
    uint8_t rez;
    int maxy;
  };
  const Case cases[] = {
      {pc::Adapter::VGA, "I#R>3:", 3, 479}, {pc::Adapter::EGA256, "I#R>3:", 2, 349},
      {pc::Adapter::VGA, "I#R>0:", 1, 199}, {pc::Adapter::VGA, "I#R>7:", 1, 199},
      {pc::Adapter::VGA, "I#R>2:", 2, 349}, {pc::Adapter::EGA256, "I#R>1:", 1, 199},
  };
  for (const Case& c : cases) {
    start(c.adapter);
    // Colour and scaling are set in an earlier group, so the checks below show that the mode
    // change leaves them alone.
    replay(std::string("I#C>1,3:g>2:\r\n") + c.input);
    EXPECT_EQ(voq.screen.VOQ_rez, c.rez) << c.input;
    EXPECT_EQ(pc::getmaxy(), c.maxy) << c.input;
    EXPECT_EQ(voq.drawing.C_color[1], 3);  // the program's own state stays
    EXPECT_EQ(voq.reader.g_s, 2);
    // The viewport must follow the new height: a bottom left at 349 would clip the last 130 lines
    // of 640x480.
    pc::viewporttype vp;
    pc::getviewsettings(&vp);
    EXPECT_EQ(vp.bottom, c.maxy);
    EXPECT_EQ(vp.clip, 1);
  }
}

TEST_F(VoqTest, FullInitialisationAfter640x200) {
  // Moves the settings off their defaults first, so that the checks after 'I' 0 can fail.
  replay("I#R>1:C>1,4:T>1,3,2:A>7:M>3:H>1:g>2:");
  replay("I#I>0:");
  EXPECT_EQ(voq.screen.VOQ_rez, 2);
  EXPECT_EQ(pc::getmaxy(), 349);
  for (int16_t c : voq.drawing.C_color) EXPECT_EQ(c, 15);
  EXPECT_EQ(voq.drawing.p_marker[0], 0);
  EXPECT_EQ(voq.drawing.p_marker[1], 1);
  EXPECT_EQ(voq.drawing.fill_pattern_num, 1);
  EXPECT_EQ(voq.drawing.write_mode, 0);
  EXPECT_EQ(voq.drawing.hollow, 0);
  EXPECT_EQ(voq.reader.g_s, 2);  // stays
}

TEST_F(VoqTest, PaletteInitialisationKeepsTheScreen) {
  // The box is drawn before 'H' turns hollow on, so it is filled and 5,5 has a colour to keep.
  // Entry 6 is 20 in the standard EGA palette.
  replay("I#S>1,40:C>2,1:B>0,0,10,10,0:H>1:I>1:");
  pc::palettetype pal;
  pc::getpalette(&pal);
  EXPECT_EQ(pal.colors[1], 1);
  EXPECT_EQ(pal.colors[6], 20);
  EXPECT_EQ(pixel(5, 5), 1);
  EXPECT_EQ(voq.drawing.hollow, 0);
  replay("I#I>5:");  // outside 0..1: full initialisation
  EXPECT_EQ(pixel(5, 5), 0);
}

TEST_F(VoqTest, RegionSavedToPageOneAndRestoredInALaterGroup) {
  replay("I#C>2,4:B>0,0,99,99,0:G>1,0,0,0,99,99:");
  // Pages hold one byte per pixel in rows of 640, so this is the pixel at 50,50.
  EXPECT_EQ(pc::page_pixels(1)[50 * 640 + 50], 4);
  EXPECT_EQ(pc::display().active_page, 0);
  // The clear empties page 0, so the pixels at 200,100 can only come from page 1. 250,150 is the
  // saved 50,50 moved by that offset.
  replay("I#s>1:\r\nI#G>3,0,0,0,99,99,200,100:");
  EXPECT_EQ(pixel(250, 150), 4);
  EXPECT_EQ(pixel(50, 50), 0);
}

TEST_F(VoqTest, CopyWithinThePageAndRedraw) {
  replay("I#C>2,5:B>0,0,9,9,0:G>0,9,0,0,9,9,100,100:");  // op 9 is a copy
  EXPECT_EQ(pixel(105, 105), 5);
  // Op 1 is XOR, and 5 ^ 5 = 0 erases the copy.
  replay("I#G>2,1,100,100:");  // XOR the held image over its copy
  EXPECT_EQ(pixel(105, 105), 0);
}

TEST_F(VoqTest, RedrawBeforeAnyCaptureDrawsNothing) {
  replay("I#G>2,0,0,0:");
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) ASSERT_EQ(pixel(x, y), 0);
}

TEST_F(VoqTest, TooLargeRectangleIsNotCaptured) {
  // The clear between the captures matters: without it the first copy at 300,300 would satisfy the
  // check by itself.
  replay("I#C>2,5:B>0,0,9,9,0:G>0,0,0,0,9,9,300,300:s>1:G>0,0,0,0,639,349,0,0:G>2,0,300,300:");
  // The full-screen capture did not fit; blitbuff still holds the small image.
  EXPECT_EQ(pixel(305, 305), 5);
}

TEST_F(VoqTest, PageRulesPerResolution) {
  struct Case {
    const char* input;
    int active, visual;
  };
  // 'G' 5 sets the visual page and 'G' 6 the active one. A page the mode lacks becomes 0: page 3
  // is refused in 640x350 but accepted in the 200-line mode, and 640x480 has only page 0. '+1'
  // reads as -1, which also gives 0.
  const Case cases[] = {
      {"I#G>5,3:", 0, 0},         {"I#G>5,1:", 0, 1},   {"I#G>6,1:", 1, 0},
      {"I#G>6,+1:", 0, 0},        {"I#R>1:G>6,3:G>5,2:", 3, 2},
      {"I#R>3:G>6,1:G>5,1:", 0, 0},
  };
  for (const Case& c : cases) {
    start(pc::Adapter::VGA);
    replay(c.input);
    EXPECT_EQ(pc::display().active_page, c.active) << c.input;
    EXPECT_EQ(pc::display().visual_page, c.visual) << c.input;
  }
}

TEST_F(VoqTest, MemoryPageRules) {
  // 'G' 4 picks the page that 'G' 1 saves to; 3 becomes 1 in 640x350.
  replay("I#C>2,6:B>0,0,9,9,0:G>4,3:G>1,0,0,0,9,9:");
  EXPECT_EQ(pc::page_pixels(1)[5 * 640 + 5], 6);
  // A fresh start empties the pages, so what the first replay saved to page 1 cannot upset the
  // check that it is blank.
  start(pc::Adapter::VGA);
  replay("I#R>1:C>2,6:B>0,0,9,9,0:G>4,3:G>1,0,0,0,9,9:");
  EXPECT_EQ(pc::page_pixels(3)[5 * 640 + 5], 6);
  EXPECT_EQ(pc::page_pixels(1)[5 * 640 + 5], 0);
  // In 640x480 'G' 1 only captures.
  start(pc::Adapter::VGA);
  // The capture is still held in memory, so 'G' 2 can draw it although there is no second page.
  replay("I#R>3:C>2,6:B>0,0,9,9,0:G>1,0,0,0,9,9:G>2,0,100,100:");
  EXPECT_EQ(pixel(105, 105), 6);
}

}  // namespace
}  // namespace voqbrush
