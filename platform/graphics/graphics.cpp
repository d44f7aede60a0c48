// The graphics library's set-up, modes, settings, palette, viewport, points and lines.
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/graphics/graphics_state.h"

namespace pc {

// Addresses the program registers; only their identity matters here.
const int EGAVGA_driver_far = 1;
const int triplex_font_far = TRIPLEX_FONT;
const int small_font_far = SMALL_FONT;
const int sansserif_font_far = SANS_SERIF_FONT;
const int gothic_font_far = GOTHIC_FONT;

namespace gfx {

// The library's settings (one graphics system per machine).
static State the_state;
// Adapter the machine was reset with; decides what detection finds and which modes exist.
static Adapter the_adapter = Adapter::VGA;

State& state() { return the_state; }

const uint8_t kFillPatterns[12][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // EMPTY_FILL
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // SOLID_FILL
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},  // LINE_FILL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // LTSLASH_FILL
    {0xE0, 0xC1, 0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70},  // SLASH_FILL
    {0xF0, 0x78, 0x3C, 0x1E, 0x0F, 0x87, 0xC3, 0xE1},  // BKSLASH_FILL
    {0xA5, 0xD2, 0x69, 0xB4, 0x5A, 0x2D, 0x96, 0x4B},  // LTBKSLASH_FILL
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // HATCH_FILL
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // XHATCH_FILL
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},  // INTERLEAVE_FILL
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},  // WIDE_DOT_FILL
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // CLOSE_DOT_FILL
};

// The default palette: EGA colour values of the 16 standard colours.
static const uint8_t kDefaultPalette[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

// Line style patterns 0-3, most significant bit first.
static const uint16_t kLinePatterns[4] = {0xFFFF, 0xCCCC, 0xFC78, 0xF8F8};

// XOR figure mask: a cell holds the number of the figure that last plotted that pixel, so a
// figure flips each of its pixels once however often its strokes cross.
static std::unique_ptr<uint32_t[]> figure_marks;
// Number of the figure being drawn (0 is never used, so a fresh mask marks nothing).
static uint32_t figure_number = 0;

Figure::Figure(int color, bool xor_mode)
    : st_(the_state), pix_(active_pixels()), color_(uint8_t(color & 15)), xor_(xor_mode) {
  if (xor_) next_stamp(figure_marks, figure_number);
}

Figure::~Figure() {
  if (ymax_ >= 0) display_touch(display().active_page, ymin_, ymax_);
}

bool Figure::mark(int x, int y) {
  uint32_t& m = figure_marks[y * kScreenWidth + x];
  if (m == figure_number) return false;
  m = figure_number;
  return true;
}

// The solid run of n + 1 pixels from p, Bresenham steps along the major axis with the minor
// one whenever the error says so. Kept apart from the other ways of drawing a line so that
// its loop has the registers to itself.
[[gnu::noinline]] static void solid_run(uint8_t* p, int n, int minor, int step_major, int step_minor, uint8_t c) {
  int err = 2 * minor - n;
  // The step after the last pixel is not taken, so p never leaves the page.
  for (int i = 0;; ++i) {
    *p = c;
    if (i == n) break;
    p += step_major;
    if (err > 0) {
      p += step_minor;
      err -= 2 * n;
    }
    err += 2 * minor;
  }
}

// The same run with a pattern: a pixel where its bit is set (the pattern turned one place each
// pixel). Widens *ylo..*yhi to the rows of the pixels set, y0 being the first pixel's row and
// major_y, minor_y the steps' rows.
[[gnu::noinline]] static void patterned_run(uint8_t* p, int n, int minor, int step_major, int step_minor,
                                            uint8_t c, uint16_t pattern, int y0, int major_y, int minor_y,
                                            int* ylo, int* yhi) {
  int err = 2 * minor - n;
  int y = y0, lo = *ylo, hi = *yhi;
  for (int i = 0;; ++i) {
    if (pattern & 0x8000) {
      *p = c;
      lo = std::min(lo, y);
      hi = std::max(hi, y);
    }
    if (i == n) break;
    pattern = uint16_t(pattern << 1 | pattern >> 15);
    p += step_major;
    y += major_y;
    if (err > 0) {
      p += step_minor;
      y += minor_y;
      err -= 2 * n;
    }
    err += 2 * minor;
  }
  *ylo = lo;
  *yhi = hi;
}

void Figure::line(int x0, int y0, int x1, int y1, uint16_t bits) {
  int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  // Bresenham along the major axis (x when the run is at least as wide as it is high): a step
  // on it at every pixel, a step on the minor axis whenever the error says so.
  const bool x_major = dx >= dy;
  const int n = x_major ? dx : dy, minor = x_major ? dy : dx;
  const int major_x = x_major ? sx : 0, major_y = x_major ? 0 : sy;
  const int minor_x = x_major ? 0 : sx, minor_y = x_major ? sy : 0;
  // A line between two points inside the clip rectangle stays inside it: in copy mode it is
  // written straight into the page.
  if (!xor_ && inside(st_, x0, y0) && inside(st_, x1, y1)) {
    uint8_t* p = pix_ + y0 * kScreenWidth + x0;
    const int step_major = major_x + major_y * kScreenWidth;
    const int step_minor = minor_x + minor_y * kScreenWidth;
    if (bits == 0xFFFF) {
      ymin_ = std::min(ymin_, std::min(y0, y1));
      ymax_ = std::max(ymax_, std::max(y0, y1));
      solid_run(p, n, minor, step_major, step_minor, color_);
    } else {
      patterned_run(p, n, minor, step_major, step_minor, color_, bits, y0, major_y, minor_y, &ymin_, &ymax_);
    }
    return;
  }
  line_by_pixel(x0, y0, n, minor, major_x, major_y, minor_x, minor_y, bits);
}

void Figure::line_by_pixel(int x0, int y0, int n, int minor, int major_x, int major_y, int minor_x,
                           int minor_y, uint16_t bits) {
  // XOR, or partly outside the clip rectangle: pixel by pixel, as plot does: the pattern, the
  // clip rectangle and the XOR mask decide. The settings are held in locals, since the stores
  // into the page could otherwise alias them.
  const State& s = st_;
  const int cl = s.clip_left, ct = s.clip_top;
  const unsigned width = unsigned(s.clip_right - cl), height = unsigned(s.clip_bottom - ct);
  uint8_t* const pix = pix_;
  const uint8_t c = color_;
  const bool xor_mode = xor_;
  const int step_major = major_x + major_y * kScreenWidth;
  const int step_minor = minor_x + minor_y * kScreenWidth;
  uint16_t pattern = bits;
  int ymin = ymin_, ymax = ymax_;
  int x = x0, y = y0;
  int64_t at = int64_t(y0) * kScreenWidth + x0;  // the pixel's place in the page
  int err = 2 * minor - n;
  for (int i = 0;; ++i) {
    if ((pattern & 0x8000) && unsigned(x - cl) <= width && unsigned(y - ct) <= height) {
      ymin = std::min(ymin, y);
      ymax = std::max(ymax, y);
      if (!xor_mode)
        pix[at] = c;
      else if (mark(x, y))
        pix[at] ^= c;
    }
    if (i == n) break;
    pattern = uint16_t(pattern << 1 | pattern >> 15);
    x += major_x;
    y += major_y;
    at += step_major;
    if (err > 0) {
      x += minor_x;
      y += minor_y;
      at += step_minor;
      err -= 2 * n;
    }
    err += 2 * minor;
  }
  ymin_ = ymin;
  ymax_ = ymax;
}

void styled_line(Figure& f, int x0, int y0, int x1, int y1) {
  const State& s = the_state;
  if (s.thickness == THICK_WIDTH) {
    // Three parallel runs, offset across the major axis.
    bool x_major = std::abs(x1 - x0) >= std::abs(y1 - y0);
    for (int o = -1; o <= 1; ++o) {
      if (x_major)
        f.line(x0, y0 + o, x1, y1 + o, s.line_bits);
      else
        f.line(x0 + o, y0, x1 + o, y1, s.line_bits);
    }
  } else {
    f.line(x0, y0, x1, y1, s.line_bits);
  }
}

PatternRows::PatternRows(const State& s) {
  for (int y = 0; y < 8; ++y) {
    // Each bit spread to the lowest bit of its byte, MSB to the first byte, then times the
    // colour.
    uint64_t eight = ((s.fillrows[y] * 0x8040201008040201ull) >> 7 & 0x0101010101010101ull) * uint8_t(s.fillcolor);
    if constexpr (std::endian::native == std::endian::big) eight = __builtin_bswap64(eight);
    for (int i = 0; i < 6; ++i) std::memcpy(cells[y] + 8 * i, &eight, 8);
  }
}

void fill_span(int y, int x0, int x1) {
  const State& s = the_state;
  if (y < s.clip_top || y > s.clip_bottom) return;
  if (x0 > x1) std::swap(x0, x1);
  x0 = std::max(x0, s.clip_left);
  x1 = std::min(x1, s.clip_right);
  if (x0 > x1) return;
  // The pattern row turned to start at x0's place in it and expanded to 8 colours (as in
  // PatternRows); cells[k] is then the colour of x0 + k.
  const uint8_t bits = s.fillrows[y & 7];
  const int turn = x0 & 7;
  const uint8_t from_x0 = uint8_t(bits << turn | bits >> ((8 - turn) & 7));
  uint64_t eight = ((from_x0 * 0x8040201008040201ull) >> 7 & 0x0101010101010101ull) * uint8_t(s.fillcolor);
  if constexpr (std::endian::native == std::endian::big) eight = __builtin_bswap64(eight);
  uint8_t cells[40];
  for (int i = 0; i < 5; ++i) std::memcpy(cells + 8 * i, &eight, 8);
  write_cells(active_pixels() + y * kScreenWidth + x0, size_t(x1 - x0 + 1), cells);
}

void touch_rows(int y0, int y1) {
  const State& s = the_state;
  display_touch(display().active_page, std::max(y0, s.clip_top), std::min(y1, s.clip_bottom));
}

// Height and page count of a mode, or false if the adapter has no such mode.
static bool mode_geometry(int driver, int mode, int* height, int* pages) {
  if (driver == VGA && mode >= 0 && mode <= 2) {
    static const int h[3] = {200, 350, 480}, p[3] = {4, 2, 1};
    *height = h[mode];
    *pages = p[mode];
    return true;
  }
  if (driver == EGA && (mode == EGALO || mode == EGAHI)) {
    *height = mode == EGALO ? 200 : 350;
    *pages = mode == EGALO ? 4 : 2;
    return true;
  }
  if (driver == EGAMONO && mode == EGAMONOHI) {
    *height = 350;
    *pages = 2;
    return true;
  }
  return false;
}

static void set_clip() {
  State& s = the_state;
  if (s.vp_clip) {
    s.clip_left = s.vp_left;
    s.clip_top = s.vp_top;
    s.clip_right = s.vp_right;
    s.clip_bottom = s.vp_bottom;
  } else {
    s.clip_left = 0;
    s.clip_top = 0;
    s.clip_right = kScreenWidth - 1;
    s.clip_bottom = screen_h() - 1;
  }
}

// Switches the display to a mode and resets the settings; false if the mode does not exist.
static bool enter_mode(int driver, int mode) {
  int height, pages;
  if (!mode_geometry(driver, mode, &height, &pages)) return false;
  State& s = the_state;
  s.driver = driver;
  s.mode = mode;
  display_set_mode(height, pages);
  s.xasp = height == 200 ? 4500 : height == 350 ? 7750 : 10000;
  s.yasp = 10000;
  graphdefaults();
  return true;
}

// The power-on text screen: 640x350 picture, cleared.
static void enter_text_mode() {
  display_set_mode(350, 2);
  std::memcpy(display().palette, kDefaultPalette, 16);
  display_palette_changed();
}

// Whether the given driver can run on the machine's adapter.
static bool driver_present(int driver) {
  switch (the_adapter) {
    case Adapter::VGA: return driver == VGA || driver == EGA;
    case Adapter::EGA64:
    case Adapter::EGA128:
    case Adapter::EGA192:
    case Adapter::EGA256: return driver == EGA;
    case Adapter::EGAMono: return driver == EGAMONO;
    case Adapter::None: return false;
  }
  return false;
}

}  // namespace gfx

using namespace gfx;

void graphics_reset(Adapter adapter) {
  the_adapter = adapter;
  the_state = State{};
  the_state.driver = 0;
  enter_text_mode();
}

int registerfarbgidriver(const void* driver) {
  if (driver != &EGAVGA_driver_far) {
    the_state.result = grInvalidDriver;
    return grInvalidDriver;
  }
  return EGA;
}

int registerfarbgifont(const void* font) {
  for (const int* f : {&triplex_font_far, &small_font_far, &sansserif_font_far, &gothic_font_far})
    if (font == f) return *f;
  the_state.result = grInvalidFont;
  return grInvalidFont;
}

void detectgraph(int* graphdriver, int* graphmode) {
  switch (the_adapter) {
    case Adapter::VGA:
      *graphdriver = VGA;
      *graphmode = VGAHI;
      return;
    case Adapter::EGA64:
    case Adapter::EGA128:
    case Adapter::EGA192:
    case Adapter::EGA256:
      *graphdriver = EGA;
      *graphmode = EGAHI;
      return;
    case Adapter::EGAMono:
      *graphdriver = EGAMONO;
      *graphmode = EGAMONOHI;
      return;
    case Adapter::None:
      break;
  }
  *graphdriver = grNotDetected;
  the_state.result = grNotDetected;
}

void initgraph(int* graphdriver, int* graphmode, const char* pathtodriver) {
  if (*graphdriver == DETECT) {
    detectgraph(graphdriver, graphmode);
    if (*graphdriver < 0) return;
  }
  if (!driver_present(*graphdriver)) {
    the_state.result = grNotDetected;
    *graphdriver = grNotDetected;
    return;
  }
  if (!enter_mode(*graphdriver, *graphmode)) {
    the_state.result = grInvalidMode;
    return;
  }
  the_state.result = grOk;
}

int graphresult() {
  int r = the_state.result;
  the_state.result = grOk;
  return r;
}

void setgraphmode(int mode) {
  if (the_state.driver == 0) {
    the_state.result = grNoInitGraph;
    return;
  }
  if (!enter_mode(the_state.driver, mode)) the_state.result = grInvalidMode;
}

int getgraphmode() { return the_state.mode; }

void restorecrtmode() { enter_text_mode(); }

void closegraph() {
  enter_text_mode();
  the_state.driver = 0;
}

void graphdefaults() {
  State& s = the_state;
  s.color = getmaxcolor();
  s.bkcolor = 0;
  s.linestyle = SOLID_LINE;
  s.upattern = 0xFFFF;
  s.line_bits = 0xFFFF;
  s.thickness = NORM_WIDTH;
  s.writemode = COPY_MODE;
  std::memset(s.userfill, 0xFF, 8);
  s.fillpattern = SOLID_FILL;
  s.fillcolor = getmaxcolor();
  std::memcpy(s.fillrows, kFillPatterns[SOLID_FILL], 8);
  s.vp_left = 0;
  s.vp_top = 0;
  s.vp_right = kScreenWidth - 1;
  s.vp_bottom = screen_h() - 1;
  s.vp_clip = 1;
  set_clip();
  s.cpx = s.cpy = 0;
  s.font = DEFAULT_FONT;
  s.direction = HORIZ_DIR;
  s.charsize = 1;
  s.horiz = 0;
  s.vert = 2;
  s.multx = s.divx = s.multy = s.divy = 1;
  Display& d = display();
  std::memcpy(d.palette, kDefaultPalette, 16);
  d.active_page = 0;
  d.visual_page = 0;
  display_palette_changed();
}

int getmaxx() { return kScreenWidth - 1; }
int getmaxy() { return screen_h() - 1; }
int getmaxcolor() { return the_state.driver == EGAMONO ? 1 : 15; }

void getaspectratio(int* xasp, int* yasp) {
  *xasp = the_state.xasp;
  *yasp = the_state.yasp;
}

void setactivepage(int page) {
  if (page >= 0 && page < display().pages) display().active_page = page;
}

void setvisualpage(int page) {
  Display& d = display();
  if (page >= 0 && page < d.pages && page != d.visual_page) {
    d.visual_page = page;
    display_palette_changed();
  }
}

void setviewport(int left, int top, int right, int bottom, int clip) {
  if (left < 0 || top < 0 || right > getmaxx() || bottom > getmaxy() || left > right ||
      top > bottom) {
    the_state.result = grError;
    return;
  }
  State& s = the_state;
  s.vp_left = left;
  s.vp_top = top;
  s.vp_right = right;
  s.vp_bottom = bottom;
  s.vp_clip = clip;
  set_clip();
  s.cpx = s.cpy = 0;
}

void getviewsettings(viewporttype* vp) {
  const State& s = the_state;
  *vp = {s.vp_left, s.vp_top, s.vp_right, s.vp_bottom, s.vp_clip};
}

void clearviewport() {
  State& s = the_state;
  uint8_t* pix = active_pixels();
  for (int y = s.vp_top; y <= s.vp_bottom; ++y)
    std::memset(pix + y * kScreenWidth + s.vp_left, 0, size_t(s.vp_right - s.vp_left + 1));
  display_touch(display().active_page, s.vp_top, s.vp_bottom);
  s.cpx = s.cpy = 0;
}

void cleardevice() {
  State& s = the_state;
  std::memset(active_pixels(), 0, size_t(kScreenWidth) * screen_h());
  display_touch(display().active_page, 0, screen_h() - 1);
  s.cpx = s.cpy = 0;
}

void setcolor(int color) { the_state.color = color & getmaxcolor(); }
int getcolor() { return the_state.color; }

// The background is colour index 0: setting it makes palette entry 0 show the standard colour
// of the number given, as the classic library does on EGA/VGA.
void setbkcolor(int color) {
  color &= 15;
  the_state.bkcolor = color;
  display().palette[0] = kDefaultPalette[color];
  display_palette_changed();
}
int getbkcolor() { return the_state.bkcolor; }

void setpalette(int colornum, int color) {
  if (colornum < 0 || colornum > 15 || color < 0 || color > 63) {
    the_state.result = grError;
    return;
  }
  display().palette[colornum] = uint8_t(color);
  display_palette_changed();
}

void getpalette(palettetype* palette) {
  palette->size = 16;
  for (int i = 0; i < 16; ++i) palette->colors[i] = static_cast<signed char>(display().palette[i]);
}

void setallpalette(const palettetype* palette) {
  for (int i = 0; i < 16 && i < palette->size; ++i) {
    int c = palette->colors[i];
    if (c < 0) continue;  // -1 leaves the entry as it is
    display().palette[i] = uint8_t(c & 63);
  }
  display_palette_changed();
}

void setlinestyle(int linestyle, unsigned upattern, int thickness) {
  if ((thickness != NORM_WIDTH && thickness != THICK_WIDTH) || linestyle < SOLID_LINE ||
      linestyle > USERBIT_LINE) {
    the_state.result = grError;
    return;
  }
  State& s = the_state;
  s.linestyle = linestyle;
  s.upattern = upattern;
  s.thickness = thickness;
  s.line_bits = linestyle == USERBIT_LINE ? uint16_t(upattern) : kLinePatterns[linestyle];
}

void getlinesettings(linesettingstype* ls) {
  const State& s = the_state;
  *ls = {s.linestyle, s.upattern, s.thickness};
}

void setwritemode(int mode) {
  if (mode == COPY_MODE || mode == XOR_MODE) the_state.writemode = mode;
}

void setfillstyle(int pattern, int color) {
  if (pattern < EMPTY_FILL || pattern > USER_FILL) {
    the_state.result = grError;
    return;
  }
  State& s = the_state;
  s.fillpattern = pattern;
  s.fillcolor = color & getmaxcolor();
  std::memcpy(s.fillrows, pattern == USER_FILL ? s.userfill : kFillPatterns[pattern], 8);
}

void setfillpattern(const char* upattern, int color) {
  State& s = the_state;
  std::memcpy(s.userfill, upattern, 8);
  s.fillpattern = USER_FILL;
  s.fillcolor = color & getmaxcolor();
  std::memcpy(s.fillrows, s.userfill, 8);
}

void getfillsettings(fillsettingstype* fs) { *fs = {the_state.fillpattern, the_state.fillcolor}; }

void getfillpattern(char* pattern) { std::memcpy(pattern, the_state.userfill, 8); }

void putpixel(int x, int y, int color) {
  const State& s = the_state;
  x += s.vp_left;
  y += s.vp_top;
  if (!inside(s, x, y)) return;
  active_pixels()[y * kScreenWidth + x] = uint8_t(color & 15);
  display_touch(display().active_page, y, y);
}

unsigned getpixel(int x, int y) {
  const State& s = the_state;
  x += s.vp_left;
  y += s.vp_top;
  if (x < 0 || x >= kScreenWidth || y < 0 || y >= screen_h()) return 0;
  return active_pixels()[y * kScreenWidth + x];
}

void moveto(int x, int y) {
  the_state.cpx = x;
  the_state.cpy = y;
}
void moverel(int dx, int dy) {
  the_state.cpx += dx;
  the_state.cpy += dy;
}
int getx() { return the_state.cpx; }
int gety() { return the_state.cpy; }

void line(int x1, int y1, int x2, int y2) {
  const State& s = the_state;
  Figure f(s.color, s.writemode == XOR_MODE);
  styled_line(f, x1 + s.vp_left, y1 + s.vp_top, x2 + s.vp_left, y2 + s.vp_top);
}

void lineto(int x, int y) {
  line(the_state.cpx, the_state.cpy, x, y);
  moveto(x, y);
}

void linerel(int dx, int dy) { lineto(the_state.cpx + dx, the_state.cpy + dy); }

void rectangle(int left, int top, int right, int bottom) {
  const State& s = the_state;
  int l = left + s.vp_left, t = top + s.vp_top, r = right + s.vp_left, b = bottom + s.vp_top;
  Figure f(s.color, s.writemode == XOR_MODE);
  // Thick horizontal edges reach one pixel past the corners, so the corners are square.
  const int e = s.thickness == THICK_WIDTH ? (l <= r ? 1 : -1) : 0;
  styled_line(f, l - e, t, r + e, t);
  styled_line(f, r, t, r, b);
  styled_line(f, r + e, b, l - e, b);
  styled_line(f, l, b, l, t);
}

void drawpoly(int numpoints, const int* polypoints) {
  const State& s = the_state;
  Figure f(s.color, s.writemode == XOR_MODE);
  for (int i = 0; i + 1 < numpoints; ++i)
    styled_line(f, polypoints[2 * i] + s.vp_left, polypoints[2 * i + 1] + s.vp_top,
                polypoints[2 * i + 2] + s.vp_left, polypoints[2 * i + 3] + s.vp_top);
}

}  // namespace pc
