// Drawing and style commands: parameters, corrections and what they leave behind.
#include <string>

#include "platform/machine/dos.h"
#include "platform/host/host.h"
#include "voq/state.h"
#include "voq_fixture.h"

namespace voqbrush {
namespace {

TEST_F(VoqTest, LineInTheLineColourMovesTheCurrentPosition) {
  replay("I#C>1,4:L>0,0,639,349:");
  EXPECT_EQ(voq.drawing.C_color[1], 4);
  EXPECT_EQ(pixel(0, 0), 4);
  EXPECT_EQ(pixel(639, 349), 4);
  EXPECT_EQ(pixel(320, 175), 4);
  EXPECT_EQ(pc::getx(), 639);
  EXPECT_EQ(pc::gety(), 349);
}

TEST_F(VoqTest, ColourIndexOutsideTheRangeSetsColourZero) {
  replay("I#C>7,3:C>+1,5:C>2,99:");
  EXPECT_EQ(voq.drawing.C_color[0], 5);
  EXPECT_EQ(voq.drawing.C_color[2], 99);  // the colour itself is not checked
  EXPECT_EQ(voq.drawing.C_color[1], 15);
}

TEST_F(VoqTest, MovesAndRelativeLines) {
  struct Case {
    const char* input;
    int x, y;
  };
  const Case cases[] = {
      {"I#m>2,100,100:", 100, 100},
      {"I#m>2,100,100:m>1,10,0,5:", 90, 105},
      {"I#m>2,100,100:m>0,10,1,5:", 110, 95},
      {"I#m>2,100,100:m>+1,10,0,5:", 90, 105},  // a negative mode is relative too
      {"I#m>2,100,100:d>1,50,1,20:", 50, 80},
      {"I#m>2,100,100:d>0,50,0,20:", 150, 120},
      {"I#m>2,100,100:D>30,40:", 30, 40},
      {"I#P>33,44:", 33, 44},
  };
  for (const Case& c : cases) {
    replay(c.input);
    EXPECT_EQ(pc::getx(), c.x) << c.input;
    EXPECT_EQ(pc::gety(), c.y) << c.input;
  }
  replay("I#C>1,2:m>2,100,100:d>1,50,1,20:");
  EXPECT_EQ(pixel(75, 90), 2);  // the relative line is drawn in the line colour
}

TEST_F(VoqTest, WriteModes) {
  struct Case {
    const char* input;
    int16_t mode;
  };
  for (Case c : {Case{"I#M>3:", 1}, Case{"I#M>2:", 1}, Case{"I#M>1:", 0}, Case{"I#M>0:", 0},
                 Case{"I#M>4:", 0}, Case{"I#M>+1:", 0}}) {
    replay(std::string("I#M>2:\r\n") + c.input);
    EXPECT_EQ(voq.drawing.write_mode, c.mode) << c.input;
  }
  // XOR twice restores.
  replay("I#C>1,5:L>0,10,100,10:M>3:L>0,10,100,10:");
  EXPECT_EQ(pixel(50, 10), 0);
}

TEST_F(VoqTest, StyleParameterVariants) {
  struct Case {
    const char* input;
    int style;
    unsigned pattern;
    int thickness;
  };
  const Case cases[] = {
      {"I#T>2,4,255,257,0:", 4, 65535, 1},
      {"I#T>2,4,300,300,1:", 4, 24464, 3},  // 90000 mod 65536, thick
      {"I#T>2,9,1,2,0:", 4, 2, 1},          // style outside 0..4 is the user pattern
      {"I#T>5,0,1,1,0:", 0, 1, 1},          // any kind above 1 is the line style
  };
  for (const Case& c : cases) {
    replay(c.input);
    pc::linesettingstype ls;
    pc::getlinesettings(&ls);
    EXPECT_EQ(ls.linestyle, c.style) << c.input;
    EXPECT_EQ(ls.upattern, c.pattern) << c.input;
    EXPECT_EQ(ls.thickness, c.thickness) << c.input;
  }
  // Widths other than 1 and 3 after correction are refused by the library.
  replay("I#T>2,4,255,257,1:T>2,1,2,3,5:");
  pc::linesettingstype ls;
  pc::getlinesettings(&ls);
  EXPECT_EQ(ls.thickness, 3);
  EXPECT_EQ(ls.upattern, 65535u);
}

TEST_F(VoqTest, MarkerStyleVariants) {
  struct Case {
    const char* input;
    uint8_t kind, size;
  };
  const Case cases[] = {
      {"I#T>1,9,0:", 7, 1}, {"I#T>1,3,8:", 3, 8}, {"I#T>1,3,9:", 3, 1},
      {"I#T>0,2,2:", 2, 2},  // kind below 1 is the marker style
      {"I#T>1,+1,+1:", 7, 1},  // -1 as a byte is 255
      {"I#T>1,258,2:", 2, 2},  // the low 8 bits
  };
  for (const Case& c : cases) {
    replay(c.input);
    EXPECT_EQ(voq.drawing.p_marker[0], c.kind) << c.input;
    EXPECT_EQ(voq.drawing.p_marker[1], c.size) << c.input;
  }
}

TEST_F(VoqTest, BarDepthVariants) {
  EXPECT_EQ(trace("I#B>10,10,50,50,+1:\r\n"), "cmd B 10 10 50 50 -1\ncmd \\x0d\n");
  EXPECT_EQ(pixel(30, 30), 0);
  EXPECT_EQ(trace("I#C>2,3:B>10,10,50,50,0:"), "cmd C 2 3\ncmd B 10 10 50 50 0\n");
  EXPECT_EQ(pixel(30, 30), 3);
  EXPECT_EQ(pixel(10, 10), 3);  // no outline
  EXPECT_EQ(trace("I#C>2,3:B>10,10,50,50,1:"), "cmd C 2 3\ncmd B 10 10 50 50 1\n");
  EXPECT_EQ(pixel(10, 10), 15);  // outlined in the line colour
  EXPECT_EQ(trace("I#B>100,100,150,150,10,1:"), "cmd B 100 100 150 150 10 1\n");
  EXPECT_EQ(pixel(160, 120), 15);  // the far edge of the depth
}

TEST_F(VoqTest, HollowShapesDrawOutlinesOnly) {
  struct Case {
    const char* shape;
    int ix, iy;  // a point inside
  };
  const Case cases[] = {
      {"O>200,100,30:", 200, 100}, {"Q>200,100,40,20:", 200, 100}, {"Z>100,50,200,150:", 150, 100},
      {"V>200,100,50,0,90:", 215, 85}, {"Y>200,100,60,40,0,90:", 215, 85},
  };
  for (const Case& c : cases) {
    replay(std::string("I#C>2,6:H>0:") + c.shape);
    EXPECT_EQ(pixel(c.ix, c.iy), 6) << c.shape;
    replay(std::string("I#s>1:C>2,6:H>1:") + c.shape);
    EXPECT_EQ(pixel(c.ix, c.iy), 0) << c.shape;
  }
  // A hollow pie leaves the fill pattern as it was.
  replay("I#C>2,6:A>3:H>1:V>200,100,50,0,90:");
  pc::fillsettingstype fs;
  pc::getfillsettings(&fs);
  EXPECT_EQ(fs.pattern, 3);
  EXPECT_EQ(fs.color, 6);
}

TEST_F(VoqTest, FloodFillCorrections) {
  // Border 9 becomes colour 3, which is the outline's colour here.
  replay("I#s>1:C>1,1:C>3,1:C>2,5:H>1:Z>0,0,100,100:F>50,50,9:");
  EXPECT_EQ(pixel(50, 50), 5);
  EXPECT_EQ(pixel(150, 150), 0);
}

TEST_F(VoqTest, ClearScreenKinds) {
  for (const char* kind : {"0", "1", "+3"}) {
    pc::setfillstyle(pc::SOLID_FILL, 4);
    pc::bar(0, 0, 639, 349);
    pc::gotoxy(10, 10);
    replay(std::string("I#s>") + kind + ":");
    EXPECT_EQ(pixel(300, 300), 0) << kind;
    if (std::string(kind) == "1") EXPECT_EQ(pc::wherex(), 10);
    else EXPECT_EQ(pc::wherex(), 1);
  }
  pc::gotoxy(10, 10);
  replay("I#s>7:");  // 2: the console's text window
  EXPECT_EQ(pc::wherex(), 1);
  EXPECT_EQ(pc::wherey(), 1);
}

TEST_F(VoqTest, TextCursorAndText) {
  replay("I#p>20,5:");
  EXPECT_EQ(pc::wherex(), 20);
  EXPECT_EQ(pc::wherey(), 5);
  EXPECT_EQ(trace("I#C>3,2:E>9,9,9:W>10,20,Hi@"), "cmd C 3 2\ncmd E 9 9 9\ncmd W 10 20 \"Hi\"\n");
  pc::textsettingstype ts;
  pc::gettextsettings(&ts);
  EXPECT_EQ(ts.font, 0);
  EXPECT_EQ(ts.charsize, 1);
  EXPECT_EQ(ts.direction, 0);
  bool drawn = false;
  for (int y = 20; y < 28; ++y)
    for (int x = 10; x < 26; ++x) drawn |= pixel(x, y) == 2;
  EXPECT_TRUE(drawn);
}

TEST_F(VoqTest, PauseEndsAfterItsSecondsOrAtAKey) {
  struct Case {
    const char* input;
    double seconds;
  };
  for (Case c : {Case{"I#t>99:", 30}, Case{"I#t>0:", 1}, Case{"I#t>3:", 3}}) {
    start(pc::Adapter::VGA);
    uint64_t before = pc::machine_cycles();
    replay(c.input);
    double took = static_cast<double>(pc::machine_cycles() - before) / pc::kPitHz;
    EXPECT_NEAR(took, c.seconds, 0.1) << c.input;
  }
  // A key ends the pause and is read, so the next command does not see it.
  start(pc::Adapter::VGA);
  pc::script_type(pc::ms_cycles(2000), "a");
  uint64_t before = pc::machine_cycles();
  replay("I#t>10:");
  EXPECT_NEAR(static_cast<double>(pc::machine_cycles() - before) / pc::kPitHz, 2.0, 0.1);
  EXPECT_FALSE(pc::kbhit());
}

TEST_F(VoqTest, PaletteEntryAndEffectCorrection) {
  replay("I#S>3,44:");
  pc::palettetype pal;
  pc::getpalette(&pal);
  EXPECT_EQ(pal.colors[3], 44);
  EXPECT_EQ(trace("I#b>25:"), "cmd b 25\n");
}

}  // namespace
}  // namespace voqbrush
