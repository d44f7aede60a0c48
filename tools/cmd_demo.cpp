// voqtool demo: draws the graphics library's demonstration sheet (every primitive, the fill
// styles, line styles, fonts, relative lines and clipping) and shows it in a window or writes it as a PNG.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/machine/dos.h"
#include "platform/graphics/graphics.h"
#include "platform/host/host.h"
#include "platform/machine/machine.h"
#include "tools/program_launch.h"
#include "tools/subcommand.h"

namespace voqtool {
namespace {

using namespace pc;

// Leaves the default font at size 1 and colour 15 set, so callers choose their own colour and font
// after it.
void heading(int x, int y, const char* text) {
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
  setcolor(15);
  outtextxy(x, y, text);
}

void draw_line_styles(int x, int y) {
  heading(x, y, "Line styles");
  for (int thick = 0; thick < 2; ++thick)
    for (int style = 0; style <= USERBIT_LINE; ++style) {
      // The bit pattern matters only for USERBIT_LINE; the other styles ignore it.
      setlinestyle(style, 0xAAF0, thick ? THICK_WIDTH : NORM_WIDTH);
      setcolor(thick ? 14 : 11);
      // Thin lines take rows 0 to 4 and thick ones rows 5 to 9, 8 pixels apart: thick style 2 is
      // row 7, at y + 70.
      int yy = y + 14 + (thick * 5 + style) * 8;
      line(x, yy, x + 140, yy);
    }
  // The library keeps the line style between calls, so without this the outlines drawn later would
  // come out thick and patterned.
  setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
}

void draw_fills(int x, int y) {
  heading(x, y, "Fill styles 0-11 and a user pattern");
  // One byte for each row of the 8 by 8 pattern. The cast is needed because 0xFF does not fit a
  // signed char, and a braced list refuses to narrow it.
  static const char user[8] = {0x18, 0x3C, 0x7E, char(0xFF), 0x7E, 0x3C, 0x18, 0x00};
  for (int i = 0; i <= 12; ++i) {
    // Seven boxes a row: i = 9 falls in column 2 of the second row, at x + 88, y + 54.
    int bx = x + (i % 7) * 44, by = y + 14 + (i / 7) * 40;
    if (i < 12)
      setfillstyle(i, 1 + i % 14);
    else
      setfillpattern(user, 13);
    bar(bx, by, bx + 38, by + 26);
    // Set again on each pass, because the label's heading call leaves colour 15.
    setcolor(7);
    rectangle(bx, by, bx + 38, by + 26);
    char label[4];
    std::snprintf(label, sizeof label, "%d", i);
    heading(bx + 2, by + 29, i < 12 ? label : "user");
  }
}

void draw_shapes(int x, int y) {
  heading(x, y, "Shapes");
  y += 14;
  setcolor(10);
  rectangle(x, y, x + 60, y + 40);
  setcolor(12);
  circle(x + 100, y + 20, 25);
  setcolor(13);
  arc(x + 160, y + 25, 20, 200, 25);
  setcolor(14);
  ellipse(x + 225, y + 20, 0, 360, 35, 15);
  setfillstyle(HATCH_FILL, 9);
  setcolor(15);
  fillellipse(x + 300, y + 20, 30, 18);
  // Filled shapes drawn over an existing drawing.
  setcolor(8);
  // Ten upright lines, from x + 340 to x + 394, lie beneath the two slices so that it shows how a
  // fill covers what was there.
  for (int i = 0; i < 60; i += 6) line(x + 340 + i, y - 5, x + 340 + i, y + 45);
  setfillstyle(SOLID_FILL, 4);
  setcolor(15);
  pieslice(x + 370, y + 20, 30, 300, 28);
  setfillstyle(SLASH_FILL, 2);
  // The end angle, 90, is below the start, 200, so the slice runs through 0 degrees.
  sector(x + 430, y + 20, 200, 90, 30, 20);
  y += 60;
  setfillstyle(INTERLEAVE_FILL, 3);
  setcolor(11);
  bar3d(x, y + 10, x + 50, y + 50, 12, 1);
  setfillstyle(CLOSE_DOT_FILL, 14);
  bar(x + 80, y + 10, x + 130, y + 50);
  const int star[] = {x + 190, y,      x + 205, y + 50, x + 160, y + 18, x + 220, y + 18,
                      x + 175, y + 50, x + 190, y};
  setfillstyle(SOLID_FILL, 5);
  setcolor(15);
  // The count is in points, not numbers. Five are used, and fillpoly closes the outline itself, so
  // the sixth pair in `star` is not needed.
  fillpoly(5, star);
  const int zig[] = {x + 240, y + 50, x + 260, y + 5, x + 280, y + 50, x + 300, y + 5};
  setcolor(10);
  setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
  drawpoly(4, zig);
  setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
  // A flood fill inside a closed outline with other drawing inside it.
  setcolor(15);
  circle(x + 350, y + 28, 26);
  setcolor(12);
  line(x + 330, y + 28, x + 370, y + 28);
  setfillstyle(XHATCH_FILL, 6);
  // The last argument is the border colour, so only the circle, drawn in 15, holds the fill in.
  // The seed lies 13 pixels above the centre, inside the radius of 26 and off the line.
  floodfill(x + 350, y + 15, 15);
  // Points, and an image copy of the rectangle of shapes.
  for (int i = 0; i < 40; ++i) putpixel(x + 390 + (i * 7) % 40, y + 10 + (i * 13) % 40, 1 + i % 15);
  // Room for the 61 by 41 pixels copied below: a row takes 8 bytes in each of the four bit planes,
  // so 41 rows need 1312 bytes besides the header, and the array has rows to spare.
  static unsigned char image[4 + 4 * 8 * 60];
  // `y` has moved down by 60 since the first row of shapes, so y - 60 is the top of the rectangle
  // drawn first.
  getimage(x, y - 60, x + 60, y - 20, image);
  putimage(x + 440, y + 5, image, COPY_PUT);
  // Set 5 pixels right and down of the first copy, so that the overlap shows XOR against an
  // existing picture.
  putimage(x + 445, y + 10, image, XOR_PUT);
}

void draw_fonts(int x, int y) {
  heading(x, y, "Fonts 0-4");
  y += 14;
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);
  setcolor(15);
  outtextxy(x, y, "Font 0 size 2");
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
  outtextxy(x + 230, y + 4, "size 1: \x80\x81\x82\x84 \xC9\xCD\xBB \xB0\xB1\xB2\xDB \xE0\xE3\xF1");
  y += 20;
  static const char* names[] = {"", "Triplex", "Small", "Sans serif", "Gothic"};
  // Both tables are indexed by font number; entry 0 only fills the place, as the loop starts at 1.
  static const int colours[] = {0, 14, 11, 10, 13};
  for (int font = 1; font <= 4; ++font) {
    int xx = x;
    for (int size : {1, 2, 4}) {
      settextstyle(font, HORIZ_DIR, size);
      setcolor(colours[font]);
      std::string text = std::string(names[font]) + " " + std::to_string(size);
      outtextxy(xx, y, text.c_str());
      // textwidth measures in the font and size now set, so it must come after settextstyle and
      // before the next size.
      xx += textwidth(text.c_str()) + 12;
    }
    // The row step comes from size 4, the largest in the row.
    settextstyle(font, HORIZ_DIR, 4);
    y += textheight("H") - 4;
  }
  settextstyle(TRIPLEX_FONT, HORIZ_DIR, USER_CHAR_SIZE);
  // Takes effect through USER_CHAR_SIZE above: width times 3/1, height times 1/2.
  setusercharsize(3, 1, 1, 2);
  setcolor(9);
  outtextxy(x, y, "wide");
}

void draw_vertical(int x, int y) {
  settextstyle(DEFAULT_FONT, VERT_DIR, 1);
  setcolor(15);
  outtextxy(x, y, "Vertical font 0");
  settextstyle(SANS_SERIF_FONT, VERT_DIR, 2);
  setcolor(10);
  outtextxy(x + 12, y, "Sans serif up");
  settextstyle(GOTHIC_FONT, VERT_DIR, 3);
  setcolor(13);
  outtextxy(x + 40, y, "Gothic");
}

// Relative lines from the current position, and drawing clipped by a viewport.
void draw_paths_and_clipping(int x, int y) {
  heading(x, y, "lineto / linerel");
  setcolor(11);
  moveto(x + 10, y + 50);
  // Even steps go (12, -30) and odd ones (16, 30), so the six end at x + 94, y + 50, level with
  // the start; the lineto then draws the base line back.
  for (int i = 0; i < 6; ++i) linerel(i % 2 ? 16 : 12, i % 2 ? 30 : -30);
  lineto(x + 10, y + 50);
  heading(x + 160, y, "Viewport clipping");
  setcolor(7);
  rectangle(x + 159, y + 13, x + 361, y + 61);
  // The frame is drawn first, in screen coordinates, one pixel outside this area. From here on
  // coordinates count from the viewport's corner: it is 201 by 47 pixels, so an ellipse with radii
  // 140 and 40 about (100, 23) runs over all four edges.
  setviewport(x + 160, y + 14, x + 360, y + 60, 1);
  setcolor(12);
  setfillstyle(LTBKSLASH_FILL, 12);
  fillellipse(100, 23, 140, 40);
  setcolor(15);
  settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 5);
  outtextxy(-20, -4, "Clipped");
  // Back to the whole screen, or later drawing would stay shifted and clipped.
  setviewport(0, 0, getmaxx(), getmaxy(), 1);
}

int run(const Args& args) {
  std::string out;
  for (size_t i = 0; i < args.size(); ++i) {
    // A final "-o" without a name falls through to the usage error; when it is given twice, the
    // last name counts.
    if (args[i] == "-o" && i + 1 < args.size()) {
      out = args[++i];
    } else {
      return usage_error("demo");
    }
  }
  if (out.empty() && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    std::fprintf(stderr, "voqtool demo: no display to open a window on (use -o FILE.png)\n");
    return 1;
  }
  // Written to a file the sheet needs no window; shown, it is in the machine's own window until
  // a key is pressed or the window is closed, which the window program shows.
  if (out.empty() && !host_has_window_system()) return hand_to_program(kWindowProgram, "window", "demo", args);
  // With -o the configuration keeps its defaults; only the shown sheet asks for real time and a
  // window.
  MachineConfig config;
  if (out.empty()) {
    config.time = TimeMode::Real;
    config.backend = Backend::Window;
  }
  machine_reset(config);
  int driver = VGA, mode = VGAHI;
  initgraph(&driver, &mode, "");
  if (graphresult() != grOk) {
    std::fprintf(stderr, "voqtool demo: the graphics library did not start\n");
    return 1;
  }
  draw_line_styles(8, 4);
  draw_fills(170, 4);
  draw_shapes(8, 112);
  draw_fonts(8, 250);
  draw_vertical(560, 250);
  draw_paths_and_clipping(200, 416);
  if (!out.empty()) {
    int error = 0;
    if (!write_visual_page_png(out, &error)) {
      std::fprintf(stderr, "voqtool demo: cannot write %s: %s\n", out.c_str(), std::strerror(error));
      return 1;
    }
    return 0;
  }
  // Holds the finished sheet on the screen, since returning would end the command.
  getch();
  return 0;
}

std::string help() {
  return "The sheet shows every primitive of the graphics library in 640x480: line and fill styles,\n"
         "shapes, the five fonts, relative lines and clipping.\n"
         "\n"
         "  -o FILE.png        write the sheet as a PNG instead of showing it. Default: shown in a\n"
         "                     window until a key is pressed or the window is closed (this needs\n"
         "                     a display).\n" +
         std::string(kReplaceHelp);
}

const Registration reg({"demo", "[-o FILE.png]: draw the graphics demonstration sheet", run, help});

}  // namespace
}  // namespace voqtool
