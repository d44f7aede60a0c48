// The device-independent graphics library of the emulated PC: the classic 16-colour
// EGA/VGA API (drivers, modes, pages, palette, lines, shapes, fills, text, images),
// drawing into the machine's framebuffer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace pc {

// Driver numbers and modes.
enum { DETECT = 0, EGA = 3, EGAMONO = 5, VGA = 9 };
enum { VGALO = 0, VGAMED = 1, VGAHI = 2, EGALO = 0, EGAHI = 1, EGAMONOHI = 3 };
enum text_just { LEFT_TEXT = 0, CENTER_TEXT = 1, RIGHT_TEXT = 2, BOTTOM_TEXT = 0, TOP_TEXT = 2 };

// Results of graphresult().
enum {
  grOk = 0,
  grNoInitGraph = -1,
  grNotDetected = -2,
  grFileNotFound = -3,
  grInvalidDriver = -4,
  grNoLoadMem = -5,
  grNoScanMem = -6,
  grNoFloodMem = -7,
  grFontNotFound = -8,
  grNoFontMem = -9,
  grInvalidMode = -10,
  grError = -11,
  grIOerror = -12,
  grInvalidFont = -13,
  grInvalidFontNum = -14,
  grInvalidVersion = -18
};

enum line_styles { SOLID_LINE = 0, DOTTED_LINE = 1, CENTER_LINE = 2, DASHED_LINE = 3, USERBIT_LINE = 4 };
enum line_widths { NORM_WIDTH = 1, THICK_WIDTH = 3 };
enum fill_patterns {
  EMPTY_FILL, SOLID_FILL, LINE_FILL, LTSLASH_FILL, SLASH_FILL, BKSLASH_FILL, LTBKSLASH_FILL,
  HATCH_FILL, XHATCH_FILL, INTERLEAVE_FILL, WIDE_DOT_FILL, CLOSE_DOT_FILL, USER_FILL
};
enum putimage_ops { COPY_PUT = 0, XOR_PUT = 1, OR_PUT = 2, AND_PUT = 3, NOT_PUT = 4 };
enum write_modes { COPY_MODE = 0, XOR_MODE = 1 };
enum font_names { DEFAULT_FONT = 0, TRIPLEX_FONT = 1, SMALL_FONT = 2, SANS_SERIF_FONT = 3, GOTHIC_FONT = 4 };
enum text_directions { HORIZ_DIR = 0, VERT_DIR = 1 };
enum { USER_CHAR_SIZE = 0 };
enum { MAXCOLORS = 15 };

struct palettetype {
  unsigned char size;
  signed char colors[MAXCOLORS + 1];
};
struct linesettingstype {
  int linestyle;
  unsigned upattern;
  int thickness;
};
struct fillsettingstype {
  int pattern;
  int color;
};
struct viewporttype {
  int left, top, right, bottom;
  int clip;
};
struct textsettingstype {
  int font, direction, charsize, horiz, vert;
};
struct arccoordstype {
  int x, y, xstart, ystart, xend, yend;
};

// The linked display driver and stroked fonts, as the program registers them.
extern const int EGAVGA_driver_far;
extern const int triplex_font_far;
extern const int small_font_far;
extern const int sansserif_font_far;
extern const int gothic_font_far;

// Set-up and modes.
int registerfarbgidriver(const void* driver);
int registerfarbgifont(const void* font);
void initgraph(int* graphdriver, int* graphmode, const char* pathtodriver);
void detectgraph(int* graphdriver, int* graphmode);
int graphresult();
void setgraphmode(int mode);
int getgraphmode();
void restorecrtmode();
void closegraph();
void graphdefaults();
int getmaxx();
int getmaxy();
int getmaxcolor();
void getaspectratio(int* xasp, int* yasp);

// Pages, viewport, clearing.
void setactivepage(int page);
void setvisualpage(int page);
void setviewport(int left, int top, int right, int bottom, int clip);
void getviewsettings(viewporttype* vp);
void clearviewport();
void cleardevice();

// Colours and palette.
void setcolor(int color);
int getcolor();
void setbkcolor(int color);
int getbkcolor();
void setpalette(int colornum, int color);
void getpalette(palettetype* palette);
void setallpalette(const palettetype* palette);

// Styles.
void setlinestyle(int linestyle, unsigned upattern, int thickness);
void getlinesettings(linesettingstype* ls);
// XOR (1) applies to line, lineto, linerel, rectangle, drawpoly, the outlines of circle, arc
// and ellipse, and the stroked fonts 1-4; each pixel of one figure is flipped once, so drawing
// it twice restores the screen. Everything else draws in copy mode.
void setwritemode(int mode);
void setfillstyle(int pattern, int color);
void setfillpattern(const char* upattern, int color);
void getfillsettings(fillsettingstype* fs);
void getfillpattern(char* pattern);

// Points and lines.
void putpixel(int x, int y, int color);
unsigned getpixel(int x, int y);
void moveto(int x, int y);
void moverel(int dx, int dy);
int getx();
int gety();
void line(int x1, int y1, int x2, int y2);
void lineto(int x, int y);
void linerel(int dx, int dy);
void rectangle(int left, int top, int right, int bottom);
void drawpoly(int numpoints, const int* polypoints);
void fillpoly(int numpoints, const int* polypoints);

// Filled and round shapes.
void bar(int left, int top, int right, int bottom);
// The side (and with topflag the top) is offset right by depth and up by depth * 3 / 4,
// rounded down.
void bar3d(int left, int top, int right, int bottom, int depth, int topflag);
void circle(int x, int y, int radius);
void arc(int x, int y, int stangle, int endangle, int radius);
void getarccoords(arccoordstype* ac);
void ellipse(int x, int y, int stangle, int endangle, int xradius, int yradius);
void fillellipse(int x, int y, int xradius, int yradius);
void pieslice(int x, int y, int stangle, int endangle, int radius);
void sector(int x, int y, int stangle, int endangle, int xradius, int yradius);
void floodfill(int x, int y, int border);

// Text.
void settextstyle(int font, int direction, int charsize);
void settextjustify(int horiz, int vert);
void setusercharsize(int multx, int divx, int multy, int divy);
void gettextsettings(textsettingstype* ts);
void outtext(const char* textstring);
void outtextxy(int x, int y, const char* textstring);
int textwidth(const char* textstring);
int textheight(const char* textstring);

// Images.
unsigned imagesize(int left, int top, int right, int bottom);
void getimage(int left, int top, int right, int bottom, void* bitmap);
void putimage(int left, int top, const void* bitmap, int op);

// Machine side: puts the library and the display back in their power-on state (no graphics
// mode initialised, text mode) for a machine with the given adapter. Called by machine_reset.
void graphics_reset(Adapter adapter);

// Writes the visual page through the palette as a PNG file (through the file writer: the old
// file stays if the write fails); false if it cannot be written, with the errno in *error.
bool write_visual_page_png(const std::string& path, int* error = nullptr);

// Writes width x height pixels of 3 bytes (R, G, B), row by row, as a PNG file the same way (a
// picture composed for the monitor with the mouse cursor over the page, a thumbnail).
bool write_png_rgb(const std::string& path, const uint8_t* rgb, int width, int height, int* error = nullptr);

// The visual page through the palette: width x height pixels of 3 bytes (R, G, B), row by row.
std::vector<uint8_t> visual_page_rgb();

}  // namespace pc
