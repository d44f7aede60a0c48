// The console on the graphics screen: glyphs, control characters, scrolling, the text window,
// the line reader, and a golden picture of a screen of text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "console_font.h"
#include "platform/graphics/display.h"
#include "platform/machine/dos.h"
#include "platform/graphics/graphics.h"
#include "platform/host/host.h"
#include "platform/machine/machine.h"
#include "platform/machine/ports.h"

using namespace pc;

namespace {

void start(int mode = VGAMED) {
  machine_reset();
  int driver = VGA, m = mode;
  initgraph(&driver, &m, "");
  ASSERT_EQ(graphresult(), grOk);
}

uint8_t px(int x, int y) { return page_pixels(display().active_page)[y * display().width + x]; }

// The cell at (col, row) shows ch in colour fg on 0, as the font has it (14-line cells).
void expect_cell(int col, int row, uint8_t ch, uint8_t fg = 15) {
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 8; ++x) {
      uint8_t want = (kConsoleFont[ch][y] & (0x80 >> x)) ? fg : 0;
      ASSERT_EQ(px(col * 8 + x, row * 14 + y), want) << "char " << int(ch) << " cell " << col << "," << row << " pixel " << x << "," << y;
    }
}

std::string row_text_blank(int row) {
  for (int y = row * 14; y < row * 14 + 14; ++y)
    for (int x = 0; x < 640; ++x)
      if (px(x, y)) return "not blank";
  return "";
}

TEST(Console, GlyphsAndControlCharacters) {
  start();
  for (char c : std::string("AB\bC\r\nx\ty")) dos_putchar(c);
  expect_cell(0, 0, 'A');
  expect_cell(1, 0, 'C');  // backspace moved back over B without erasing, C overwrote it
  expect_cell(0, 1, 'x');
  expect_cell(1, 1, '\t');  // the teletype draws other control characters as glyphs
  expect_cell(2, 1, 'y');
  EXPECT_EQ(wherex(), 4);
  EXPECT_EQ(wherey(), 2);
  dos_putchar('\b');
  dos_putchar('\b');
  dos_putchar('\b');
  dos_putchar('\b');  // stops at the left edge
  EXPECT_EQ(wherex(), 1);
  dos_putchar('\n');  // line feed alone keeps the column
  EXPECT_EQ(wherey(), 3);
  static int bells = 0;
  set_bell_hook([] { ++bells; });
  dos_putchar('\a');
  EXPECT_EQ(bells, 1);
  EXPECT_EQ(wherex(), 1);
  set_bell_hook(nullptr);
}

TEST(Console, WrapsAtColumn80AndScrollsAtTheBottom) {
  start();
  for (int row = 0; row < 25; ++row) {
    gotoxy(1, row + 1);
    cprintf("%c", 'a' + row);
  }
  gotoxy(80, 25);
  putch('!');  // the last cell: wraps, and the screen scrolls up one row
  EXPECT_EQ(wherex(), 1);
  EXPECT_EQ(wherey(), 25);
  for (int row = 0; row < 23; ++row) expect_cell(0, row, static_cast<uint8_t>('b' + row));
  expect_cell(79, 23, '!');
  EXPECT_EQ(row_text_blank(24), "");
}

TEST(Console, FormattedOutputOfAnyLengthArrivesWhole) {
  start();
  std::string text(1500, 'z');
  EXPECT_EQ(pc::printf("%s", text.c_str()), 1500);
  EXPECT_EQ(wherex(), 1500 % 80 + 1);
  EXPECT_EQ(wherey(), 1500 / 80 + 1);
  clrscr();
  EXPECT_EQ(cprintf("%s!", text.c_str()), 1501);
  EXPECT_EQ(wherex(), 1501 % 80 + 1);
  EXPECT_EQ(wherey(), 1501 / 80 + 1);
  expect_cell(1500 % 80, 1500 / 80, '!');
}

TEST(Console, TextWindowBoundsOutputAndClearing) {
  start();
  for (int col = 0; col < 80; ++col) dos_putchar('#');
  window(11, 5, 15, 6);
  EXPECT_EQ(wherex(), 1);
  EXPECT_EQ(wherey(), 1);
  cputs("abcdefghijklm");  // 5 a row, two rows: the window scrolls
  expect_cell(10, 4, 'f');
  expect_cell(14, 4, 'j');
  expect_cell(10, 5, 'k');
  expect_cell(12, 5, 'm');
  EXPECT_EQ(wherex(), 4);
  EXPECT_EQ(wherey(), 2);
  gotoxy(6, 1);  // outside the window: ignored
  EXPECT_EQ(wherex(), 4);
  gotoxy(2, 1);
  EXPECT_EQ(wherex(), 2);
  clrscr();
  EXPECT_EQ(wherex(), 1);
  EXPECT_EQ(wherey(), 1);
  expect_cell(10, 4, ' ');
  expect_cell(9, 4, ' ');  // never written
  expect_cell(0, 0, '#');  // outside the window: kept
  window(1, 1, 81, 25);    // impossible: ignored
  gotoxy(20, 1);
  EXPECT_EQ(wherex(), 1);
}

TEST(Console, CellsFillEveryMode) {
  struct Case {
    int mode;
    int cell;
  };
  for (Case c : {Case{VGALO, 8}, Case{VGAMED, 14}, Case{VGAHI, 19}}) {
    start(c.mode);
    gotoxy(1, 25);
    dos_putchar(0xDB);  // a full block shows the cell's extent
    int h = display().height;
    EXPECT_EQ(px(0, 24 * c.cell), 15) << c.mode;
    EXPECT_EQ(px(7, 25 * c.cell - 1), 15) << c.mode;
    EXPECT_EQ(px(0, 24 * c.cell - 1), 0) << c.mode;
    EXPECT_LE(25 * c.cell, h);
  }
}

TEST(Console, TextIsColour15WhateverThePaletteShows) {
  // A file may write text while colour 15 shows black and reveal it by setting the palette.
  start();
  for (int shown : {0, 1, 63}) {
    setpalette(15, shown);
    clrscr();
    dos_putchar(0xDB);
    putch(0xDB);
    EXPECT_EQ(px(0, 0), 15) << shown;
    EXPECT_EQ(px(8, 0), 15) << shown;
  }
}

TEST(Console, OutputGoesToTheActivePage) {
  start();
  setactivepage(1);
  dos_putchar('Q');
  expect_cell(0, 0, 'Q');
  setactivepage(0);
  expect_cell(0, 0, ' ');
}

TEST(LineReader, EchoesEditsAndKeepsAt127) {
  start();
  script_type(ms_cycles(10), "abc\bd\r");
  char buf[200];
  EXPECT_STREQ(cgets_line(buf), "abd");
  expect_cell(0, 0, 'a');
  expect_cell(2, 0, 'd');
  expect_cell(3, 0, ' ');
  EXPECT_EQ(wherey(), 2);  // Enter went to the next line

  std::string typed;
  for (int i = 0; i < 130; ++i) typed += static_cast<char>('A' + i % 26);
  static int bells = 0;
  bells = 0;
  set_bell_hook([] { ++bells; });
  script_type(machine_cycles() + 1, typed + "\b!\r");
  cgets_line(buf);
  set_bell_hook(nullptr);
  std::string want = typed.substr(0, 126) + "!";
  EXPECT_EQ(std::string(buf), want);
  EXPECT_EQ(bells, 3);  // each key past the limit beeps

  script_type(machine_cycles() + 1, "\b\bxy\x1b\r");  // backspace on an empty line, Esc ignored
  EXPECT_STREQ(cgets_line(buf), "xy");
}

TEST(LineReader, CtrlCIsIgnoredWhileTheProgramHasItsOwnHandler) {
  start();
  static int calls = 0;
  calls = 0;
  setvect(0x23, [] { ++calls; });
  script_type(ms_cycles(1), "abc\x03" "de\r");
  char buf[200];
  EXPECT_STREQ(cgets_line(buf), "abcde");
  EXPECT_EQ(calls, 0);
  expect_cell(3, 0, 'd');  // no break mark
}

TEST(ConsoleGolden, ScreenOfText) {
  start();
  setpalette(1, 9);
  for (int row = 0; row < 8; ++row) {
    for (int col = 0; col < 32; ++col) {
      int ch = row * 32 + col;
      if (ch == 7 || ch == 8 || ch == 10 || ch == 13) ch = '.';
      dos_putchar(ch);
      dos_putchar(' ');
    }
    dos_putchar('\r');
    dos_putchar('\n');
  }
  pc::printf("\nThe quick brown fox jumps over the lazy dog. 0123456789 !@#$%%^&*()\n");
  pc::printf("Lines scroll: ");
  for (int i = 0; i < 20; ++i) pc::printf("line %d\n", i);
  pc::printf("Backspace: abcX\b\b\bxyz");

  const std::string path = std::string(GOLDEN_DIR) + "/console_text.png";
  if (std::getenv("VOQ_UPDATE_GOLDEN")) {
    ASSERT_TRUE(write_visual_page_png(path));
    return;
  }
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 3);
  ASSERT_NE(data, nullptr) << "missing golden picture " << path;
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 350);
  std::vector<uint32_t> got(640 * 350);
  host_compose_picture(got.data(), 640, 350);
  size_t differ = 0;
  for (int i = 0; i < w * h; ++i) {
    uint32_t want = (uint32_t(data[i * 3]) << 16) | (uint32_t(data[i * 3 + 1]) << 8) | data[i * 3 + 2];
    if (got[i] != want) ++differ;
  }
  stbi_image_free(data);
  EXPECT_EQ(differ, 0u);
}

}  // namespace
