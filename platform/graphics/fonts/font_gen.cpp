// Build-time converter: reads the 8x8 bitmap font (an X11 PCF file, gzip-compressed) and the
// Hershey stroke fonts (.jhf) and writes them as C++ tables (see font_data.h).
//
//   font_gen OUT.cpp BITMAP.pcf.gz TRIPLEX.jhf SMALL.jhf SANS.jhf GOTHIC.jhf
//
// Code points 128-255 of the bitmap font follow code page 437: letters and signs the PCF
// font has are taken from it through their Unicode value; box drawing, shades and blocks are
// built geometrically; the few remaining signs are drawn here.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Cell = std::array<uint8_t, 8>;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "font_gen: %s\n", what.c_str());
  std::exit(1);
}

std::vector<uint8_t> read_gzip(const std::string& path) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) fail("cannot open " + path);
  std::vector<uint8_t> data;
  uint8_t buf[65536];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) data.insert(data.end(), buf, buf + n);
  gzclose(f);
  if (n < 0) fail("cannot read " + path);
  return data;
}

// Minimal PCF reader: metrics, bitmaps and encodings, enough for a small fixed-cell font.
class Pcf {
 public:
  explicit Pcf(std::vector<uint8_t> data) : d_(std::move(data)) {
    if (d_.size() < 8 || std::memcmp(d_.data(), "\1fcp", 4) != 0) fail("not a PCF file");
    uint32_t tables = le32(4);
    for (uint32_t i = 0; i < tables; ++i) {
      size_t at = 8 + 16 * size_t(i);
      toc_[le32(at)] = le32(at + 12);
    }
    read_metrics();
    read_bitmaps();
    read_encodings();
  }

  // The glyph of a code point placed in an 8x8 cell, or false if the font has none.
  bool glyph(uint32_t code, Cell* cell) const {
    auto it = index_.find(code);
    if (it == index_.end() || it->second >= metrics_.size()) return false;
    const Metric& m = metrics_[it->second];
    cell->fill(0);
    const int width = m.right - m.left;
    const int stride_bytes = row_bytes(width);
    const size_t base = bitmap_data_ + offsets_[it->second];
    for (int r = 0; r < m.ascent + m.descent; ++r) {
      int cy = ascent_ - m.ascent + r;
      if (cy < 0 || cy > 7) continue;
      for (int c = 0; c < width; ++c) {
        int cx = m.left + c;
        if (cx < 0 || cx > 7) continue;
        size_t byte = base + size_t(r) * stride_bytes + size_t(c / 8);
        uint8_t b = d_.at(byte);
        bool on = msb_bit_ ? (b >> (7 - c % 8)) & 1 : (b >> (c % 8)) & 1;
        if (on) (*cell)[size_t(cy)] |= uint8_t(0x80 >> cx);
      }
    }
    return true;
  }

 private:
  struct Metric {
    int left, right, width, ascent, descent;
  };

  uint32_t le32(size_t at) const {
    return uint32_t(d_.at(at)) | uint32_t(d_.at(at + 1)) << 8 | uint32_t(d_.at(at + 2)) << 16 |
           uint32_t(d_.at(at + 3)) << 24;
  }
  uint32_t u32(size_t at, bool msb) const {
    if (!msb) return le32(at);
    return uint32_t(d_.at(at)) << 24 | uint32_t(d_.at(at + 1)) << 16 |
           uint32_t(d_.at(at + 2)) << 8 | uint32_t(d_.at(at + 3));
  }
  uint16_t u16(size_t at, bool msb) const {
    return msb ? uint16_t(d_.at(at) << 8 | d_.at(at + 1)) : uint16_t(d_.at(at) | d_.at(at + 1) << 8);
  }
  size_t table(uint32_t type) const {
    auto it = toc_.find(type);
    if (it == toc_.end()) fail("PCF table missing");
    return it->second;
  }
  int row_bytes(int width) const {
    int pad = 1 << glyph_pad_;
    int bytes = (width + 7) / 8;
    return (bytes + pad - 1) / pad * pad;
  }

  void read_metrics() {
    size_t at = table(4);
    uint32_t format = le32(at);
    bool msb = format & 4;
    if (format & 0x100) {
      uint16_t n = u16(at + 4, msb);
      for (uint16_t i = 0; i < n; ++i) {
        size_t p = at + 6 + 5 * size_t(i);
        metrics_.push_back({d_.at(p) - 0x80, d_.at(p + 1) - 0x80, d_.at(p + 2) - 0x80,
                            d_.at(p + 3) - 0x80, d_.at(p + 4) - 0x80});
      }
    } else {
      uint32_t n = u32(at + 4, msb);
      for (uint32_t i = 0; i < n; ++i) {
        size_t p = at + 8 + 12 * size_t(i);
        metrics_.push_back({int16_t(u16(p, msb)), int16_t(u16(p + 2, msb)), int16_t(u16(p + 4, msb)),
                            int16_t(u16(p + 6, msb)), int16_t(u16(p + 8, msb))});
      }
    }
    ascent_ = 0;
    for (const Metric& m : metrics_) ascent_ = std::max(ascent_, m.ascent);
  }

  void read_bitmaps() {
    size_t at = table(8);
    uint32_t format = le32(at);
    bool msb = format & 4;
    glyph_pad_ = int(format & 3);
    msb_bit_ = format & 8;
    if (((format >> 4) & 3) != 0 && !msb) fail("unsupported PCF scan unit");
    uint32_t n = u32(at + 4, msb);
    for (uint32_t i = 0; i < n; ++i) offsets_.push_back(u32(at + 8 + 4 * size_t(i), msb));
    bitmap_data_ = at + 8 + 4 * size_t(n) + 16;
  }

  void read_encodings() {
    size_t at = table(32);
    uint32_t format = le32(at);
    bool msb = format & 4;
    int min2 = u16(at + 4, msb), max2 = u16(at + 6, msb);
    int min1 = u16(at + 8, msb), max1 = u16(at + 10, msb);
    size_t p = at + 14;
    for (int b1 = min1; b1 <= max1; ++b1)
      for (int b2 = min2; b2 <= max2; ++b2, p += 2) {
        uint16_t g = u16(p, msb);
        if (g != 0xFFFF) index_[uint32_t(b1 << 8 | b2)] = g;
      }
  }

  std::vector<uint8_t> d_;
  std::map<uint32_t, size_t> toc_;
  std::vector<Metric> metrics_;
  std::vector<uint32_t> offsets_;
  std::map<uint32_t, size_t> index_;
  size_t bitmap_data_ = 0;
  int glyph_pad_ = 0;
  bool msb_bit_ = true;
  int ascent_ = 0;
};

// Unicode values of code page 437, 128-255.
const uint16_t kCp437[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
    0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
    0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
    0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
    0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
    0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Arms of a box-drawing character: up, down, left, right; 0 none, 1 single, 2 double.
struct Arms {
  uint16_t code;
  int up, down, left, right;
};
const Arms kBoxArms[] = {
    {0x2500, 0, 0, 1, 1}, {0x2502, 1, 1, 0, 0}, {0x250C, 0, 1, 0, 1}, {0x2510, 0, 1, 1, 0},
    {0x2514, 1, 0, 0, 1}, {0x2518, 1, 0, 1, 0}, {0x251C, 1, 1, 0, 1}, {0x2524, 1, 1, 1, 0},
    {0x252C, 0, 1, 1, 1}, {0x2534, 1, 0, 1, 1}, {0x253C, 1, 1, 1, 1}, {0x2550, 0, 0, 2, 2},
    {0x2551, 2, 2, 0, 0}, {0x2552, 0, 1, 0, 2}, {0x2553, 0, 2, 0, 1}, {0x2554, 0, 2, 0, 2},
    {0x2555, 0, 1, 2, 0}, {0x2556, 0, 2, 1, 0}, {0x2557, 0, 2, 2, 0}, {0x2558, 1, 0, 0, 2},
    {0x2559, 2, 0, 0, 1}, {0x255A, 2, 0, 0, 2}, {0x255B, 1, 0, 2, 0}, {0x255C, 2, 0, 1, 0},
    {0x255D, 2, 0, 2, 0}, {0x255E, 1, 1, 0, 2}, {0x255F, 2, 2, 0, 1}, {0x2560, 2, 2, 0, 2},
    {0x2561, 1, 1, 2, 0}, {0x2562, 2, 2, 1, 0}, {0x2563, 2, 2, 2, 0}, {0x2564, 0, 1, 2, 2},
    {0x2565, 0, 2, 1, 1}, {0x2566, 0, 2, 2, 2}, {0x2567, 1, 0, 2, 2}, {0x2568, 2, 0, 1, 1},
    {0x2569, 2, 0, 2, 2}, {0x256A, 1, 1, 2, 2}, {0x256B, 2, 2, 1, 1}, {0x256C, 2, 2, 2, 2},
};

// A box-drawing cell: single lines on row/column 3, double lines on rows/columns 2 and 4.
// Double arms are laid as 3-wide bars whose middle line is then cleared from the centre
// outward, which gives clean corners and crossings; single arms stop at a double line.
Cell box_cell(const Arms& a) {
  bool px[8][8] = {};
  auto set = [&](int x, int y, bool v) { px[y][x] = v; };
  const bool vdouble = a.up == 2 || a.down == 2, hdouble = a.left == 2 || a.right == 2;
  // Double bars.
  if (a.up == 2)
    for (int y = 0; y <= (hdouble ? 4 : 3); ++y)
      for (int x = 2; x <= 4; ++x) set(x, y, true);
  if (a.down == 2)
    for (int y = hdouble ? 2 : 3; y <= 7; ++y)
      for (int x = 2; x <= 4; ++x) set(x, y, true);
  if (a.left == 2)
    for (int x = 0; x <= (vdouble ? 4 : 3); ++x)
      for (int y = 2; y <= 4; ++y) set(x, y, true);
  if (a.right == 2)
    for (int x = vdouble ? 2 : 3; x <= 7; ++x)
      for (int y = 2; y <= 4; ++y) set(x, y, true);
  // Clear the middle lines from the centre to the edge.
  if (a.up == 2)
    for (int y = 0; y <= 3; ++y) set(3, y, false);
  if (a.down == 2)
    for (int y = 3; y <= 7; ++y) set(3, y, false);
  if (a.left == 2)
    for (int x = 0; x <= 3; ++x) set(x, 3, false);
  if (a.right == 2)
    for (int x = 3; x <= 7; ++x) set(x, 3, false);
  // Single arms.
  if (a.up == 1)
    for (int y = 0; y <= (hdouble ? 2 : 3); ++y) set(3, y, true);
  if (a.down == 1)
    for (int y = hdouble ? 4 : 3; y <= 7; ++y) set(3, y, true);
  if (a.left == 1)
    for (int x = 0; x <= (vdouble ? 2 : 3); ++x) set(x, 3, true);
  if (a.right == 1)
    for (int x = vdouble ? 4 : 3; x <= 7; ++x) set(x, 3, true);
  Cell c{};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if (px[y][x]) c[size_t(y)] |= uint8_t(0x80 >> x);
  return c;
}

// Shades, blocks and the signs the bitmap font lacks, drawn for this font.
const std::map<uint16_t, Cell> kDrawn = {
    {0x2591, {0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88}},
    {0x2592, {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}},
    {0x2593, {0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77}},
    {0x2588, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {0x2584, {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
    {0x2580, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}},
    {0x258C, {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}},
    {0x2590, {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}},
    {0x25A0, {0x00, 0x00, 0x3C, 0x3C, 0x3C, 0x3C, 0x00, 0x00}},
    {0x20A7, {0xE0, 0x90, 0x90, 0xE4, 0x8E, 0x84, 0x84, 0x83}},  // Pts
    {0x0192, {0x0C, 0x12, 0x10, 0x38, 0x10, 0x10, 0x90, 0x60}},  // f with hook
    {0x2310, {0x00, 0x00, 0x00, 0x7C, 0x40, 0x40, 0x00, 0x00}},  // reversed not
    {0x03B1, {0x00, 0x00, 0x32, 0x4C, 0x48, 0x48, 0x36, 0x00}},  // alpha
    {0x0393, {0x7E, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x00}},  // Gamma
    {0x03C0, {0x00, 0x00, 0x7E, 0x24, 0x24, 0x24, 0x24, 0x00}},  // pi
    {0x03A3, {0x7E, 0x20, 0x10, 0x08, 0x10, 0x20, 0x7E, 0x00}},  // Sigma
    {0x03C3, {0x00, 0x00, 0x3E, 0x48, 0x48, 0x48, 0x30, 0x00}},  // sigma
    {0x03C4, {0x00, 0x00, 0x7E, 0x10, 0x10, 0x10, 0x0C, 0x00}},  // tau
    {0x03A6, {0x10, 0x38, 0x54, 0x54, 0x54, 0x38, 0x10, 0x00}},  // Phi
    {0x0398, {0x38, 0x44, 0x44, 0x7C, 0x44, 0x44, 0x38, 0x00}},  // Theta
    {0x03A9, {0x38, 0x44, 0x44, 0x44, 0x28, 0x28, 0x6C, 0x00}},  // Omega
    {0x03B4, {0x1C, 0x20, 0x18, 0x24, 0x44, 0x44, 0x38, 0x00}},  // delta
    {0x221E, {0x00, 0x00, 0x6C, 0x92, 0x92, 0x6C, 0x00, 0x00}},  // infinity
    {0x03C6, {0x00, 0x04, 0x3C, 0x4A, 0x52, 0x3C, 0x20, 0x00}},  // phi
    {0x03B5, {0x00, 0x00, 0x1C, 0x20, 0x38, 0x20, 0x1C, 0x00}},  // epsilon
    {0x2229, {0x00, 0x38, 0x44, 0x44, 0x44, 0x44, 0x44, 0x00}},  // intersection
    {0x2261, {0x00, 0x7C, 0x00, 0x7C, 0x00, 0x7C, 0x00, 0x00}},  // identical to
    {0x2265, {0x20, 0x10, 0x08, 0x10, 0x20, 0x00, 0x3C, 0x00}},  // greater or equal
    {0x2264, {0x08, 0x10, 0x20, 0x10, 0x08, 0x00, 0x3C, 0x00}},  // less or equal
    {0x2320, {0x0C, 0x12, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10}},  // top half integral
    {0x2321, {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x90, 0x60}},  // bottom half integral
    {0x2248, {0x00, 0x32, 0x4C, 0x00, 0x32, 0x4C, 0x00, 0x00}},  // almost equal
    {0x2219, {0x00, 0x00, 0x00, 0x18, 0x18, 0x00, 0x00, 0x00}},  // bullet operator
    {0x221A, {0x0E, 0x08, 0x08, 0x08, 0x48, 0x28, 0x18, 0x00}},  // square root
    {0x207F, {0x58, 0x64, 0x44, 0x44, 0x00, 0x00, 0x00, 0x00}},  // superscript n
};

// A cell written as 8 rows of 8 characters, '#' for a set pixel.
Cell art(const std::array<const char*, 8>& rows) {
  Cell c{};
  for (size_t y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if (rows[y][x] == '#') c[y] |= uint8_t(0x80 >> x);
  return c;
}

// Signs of code page 437 that are neither in the bitmap font nor composed from it.
const std::map<int, Cell> kDrawnCp437 = {
    {145, art({"........", "........", ".###.##.", "....#..#", ".#######", "#...#...", ".###.###", "........"})},
    {146, art({"...#####", "..#.#...", ".#..#...", ".######.", ".#..#...", ".#..#...", ".#..####", "........"})},
    {155, art({"........", "....#...", "..#####.", ".#..#...", ".#..#...", "..#####.", "....#...", "........"})},
    {156, art({"...###..", "..#...#.", "..#.....", ".####...", "..#.....", "..#....#", ".######.", "........"})},
    {157, art({".#.....#", "..#...#.", "...#.#..", ".#######", "....#...", ".#######", "....#...", "........"})},
    {166, art({"...###..", "..#..#..", "...####.", "........", "..#####.", "........", "........", "........"})},
    {167, art({"...##...", "..#..#..", "...##...", "........", "..####..", "........", "........", "........"})},
    {170, art({"........", "........", "........", ".######.", "......#.", "......#.", "........", "........"})},
    {171, art({".#......", "##......", ".#..#...", ".#.#....", "..#.##..", ".#....#.", "#....#..", ".....###"})},
    {172, art({".#......", "##......", ".#..#...", ".#.#....", "..#..#..", ".#..##..", "#..#####", ".....#.."})},
    {174, art({"........", "...#..#.", "..#..#..", ".#..#...", "..#..#..", "...#..#.", "........", "........"})},
    {175, art({"........", ".#..#...", "..#..#..", "...#..#.", "..#..#..", ".#..#...", "........", "........"})},
    {225, art({"..###...", ".#...#..", ".#..#...", ".#.###..", ".#....#.", ".#....#.", ".#.###..", ".#......"})},
    {230, art({"........", "........", ".#....#.", ".#....#.", ".#....#.", ".##..##.", ".#.##.#.", ".#......"})},
    {241, art({"....#...", "....#...", ".#######", "....#...", "....#...", "........", ".#######", "........"})},
    {246, art({"........", "....#...", "........", ".#######", "........", "....#...", "........", "........"})},
    {248, art({"...##...", "..#..#..", "...##...", "........", "........", "........", "........", "........"})},
    {250, art({"........", "........", "........", "....#...", "........", "........", "........", "........"})},
    {253, art({"..###...", ".....#..", "...##...", "..#.....", "..####..", "........", "........", "........"})},
    {255, art({"........", "........", "........", "........", "........", "........", "........", "........"})},
};

enum Accent { kAcute, kGrave, kCircumflex, kDiaeresis, kRing, kTilde, kCedilla, kInverted };

// Accented letters and inverted signs of code page 437, composed from the ASCII glyphs.
struct Composed {
  int code;
  char base;
  Accent accent;
};
const Composed kComposed[] = {
    {128, 'C', kCedilla},    {129, 'u', kDiaeresis}, {130, 'e', kAcute},     {131, 'a', kCircumflex},
    {132, 'a', kDiaeresis},  {133, 'a', kGrave},     {134, 'a', kRing},      {135, 'c', kCedilla},
    {136, 'e', kCircumflex}, {137, 'e', kDiaeresis}, {138, 'e', kGrave},     {139, 'i', kDiaeresis},
    {140, 'i', kCircumflex}, {141, 'i', kGrave},     {142, 'A', kDiaeresis}, {143, 'A', kRing},
    {144, 'E', kAcute},      {147, 'o', kCircumflex}, {148, 'o', kDiaeresis}, {149, 'o', kGrave},
    {150, 'u', kCircumflex}, {151, 'u', kGrave},     {152, 'y', kDiaeresis}, {153, 'O', kDiaeresis},
    {154, 'U', kDiaeresis},  {160, 'a', kAcute},     {161, 'i', kAcute},     {162, 'o', kAcute},
    {163, 'u', kAcute},      {164, 'n', kTilde},     {165, 'N', kTilde},     {168, '?', kInverted},
    {173, '!', kInverted},
};

// Squeezes a capital (rows 0-6) into rows 2-6 by dropping two rows, repeated rows first, so
// that an accent fits above it.
Cell squeeze_capital(const Cell& c) {
  std::vector<uint8_t> rows(c.begin(), c.begin() + 7);
  while (rows.size() > 5) {
    size_t drop = 0;
    for (size_t i = 1; i < rows.size(); ++i)
      if (rows[i] == rows[i - 1]) {
        drop = i;
        break;
      }
    rows.erase(rows.begin() + long(drop));
  }
  Cell out{};
  for (size_t i = 0; i < 5; ++i) out[2 + i] = rows[i];
  out[7] = c[7];
  return out;
}

bool compose(const Pcf& pcf, int code, Cell* cell) {
  auto d = kDrawnCp437.find(code);
  if (d != kDrawnCp437.end()) {
    *cell = d->second;
    return true;
  }
  for (const Composed& k : kComposed) {
    if (k.code != code) continue;
    Cell base;
    if (!pcf.glyph(uint32_t(uint8_t(k.base)), &base)) return false;
    if (k.accent == kInverted) {
      // Turned half round within columns 1-7 and rows 0-6.
      Cell out{};
      for (int y = 0; y < 7; ++y)
        for (int x = 1; x < 8; ++x)
          if (base[size_t(y)] & (0x80 >> x)) out[size_t(6 - y)] |= uint8_t(0x80 >> (8 - x));
      *cell = out;
      return true;
    }
    if (k.accent == kCedilla) {
      base[7] |= 0x18;
      *cell = base;
      return true;
    }
    const bool capital = k.base >= 'A' && k.base <= 'Z';
    if (capital) base = squeeze_capital(base);
    if (k.base == 'i') base[0] = base[1] = 0;  // the dot gives way to the accent
    static const uint8_t marks[6][2] = {
        {0x04, 0x08},  // acute
        {0x10, 0x08},  // grave
        {0x08, 0x14},  // circumflex
        {0x22, 0x00},  // diaeresis
        {0x1C, 0x14},  // ring
        {0x1A, 0x2C},  // tilde
    };
    base[0] |= marks[k.accent][0];
    base[1] |= marks[k.accent][1];
    *cell = base;
    return true;
  }
  return false;
}

struct Stroke {
  int left = 0, right = 0;
  std::vector<std::pair<int, int>> points;  // pen-up as (-128, -128)
};

// Reads a Hershey .jhf file: per glyph a 5-column number, a 3-column count of coordinate
// pairs, then the pairs as letters offset from 'R' (the first pair is the left and right
// extent, " R" lifts the pen). Long glyphs may continue on the next line.
std::vector<Stroke> read_jhf(const std::string& path) {
  std::ifstream in(path);
  if (!in) fail("cannot open " + path);
  std::string all, line;
  std::vector<Stroke> glyphs;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    all += line;
    // A record is complete once it holds as many pairs as its count says.
    while (all.size() >= 8) {
      int count = std::atoi(all.substr(5, 3).c_str());
      size_t need = 8 + 2 * size_t(count);
      if (all.size() < need) break;
      Stroke g;
      g.left = all[8] - 'R';
      g.right = all[9] - 'R';
      for (int i = 1; i < count; ++i) {
        char a = all[8 + 2 * size_t(i)], b = all[9 + 2 * size_t(i)];
        if (a == ' ' && b == 'R')
          g.points.push_back({-128, -128});
        else
          g.points.push_back({a - 'R', b - 'R'});
      }
      glyphs.push_back(std::move(g));
      all.erase(0, need);
    }
  }
  if (glyphs.size() < 95) fail(path + ": expected glyphs for code points 32..126");
  // A few glyphs have no width (left and right bounds the same, as the triplex 'J'): their
  // advance is the extent of their strokes instead.
  for (Stroke& g : glyphs) {
    if (g.right > g.left) continue;
    int lo = 1000, hi = -1000;
    for (auto [x, y] : g.points)
      if (x != -128) {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
    if (lo <= hi) {
      g.left = lo;
      g.right = hi;
    }
  }
  return glyphs;
}

// Strokes from a list of polylines; each polyline after the first starts with the pen up.
Stroke strokes(int left, int right, const std::vector<std::vector<std::pair<int, int>>>& lines) {
  Stroke g;
  g.left = left;
  g.right = right;
  for (const auto& line : lines) {
    if (!g.points.empty()) g.points.push_back({-128, -128});
    g.points.insert(g.points.end(), line.begin(), line.end());
  }
  return g;
}

// The Roman fonts have an up-arrow at '^' and an opening quote at '`'; the text needs a caret
// and a grave accent there. They are drawn here in the fonts' coordinates (capitals from -12
// to the baseline at 9) with as many strokes as the font's weight: 1 simplex, 2 duplex, 3
// triplex. The caret's arms are nested chevrons, the grave a wedge narrowing down to the right.
void replace_caret_and_grave(std::vector<Stroke>& glyphs, int weight) {
  std::vector<std::vector<std::pair<int, int>>> caret, grave;
  for (int k = 0; k < weight; ++k) {
    caret.push_back({{-5 + k, -5}, {0, -11 + k}, {5 - k, -5}});
    grave.push_back({{-2 + k, -12}, {3, -7}});
  }
  Stroke& old_caret = glyphs['^' - 32];
  old_caret = strokes(old_caret.left, old_caret.right, caret);
  Stroke& old_grave = glyphs['`' - 32];
  old_grave = strokes(old_grave.left, old_grave.right, grave);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: font_gen OUT.cpp BITMAP.pcf.gz TRIPLEX.jhf SMALL.jhf SANS.jhf GOTHIC.jhf\n");
    return 2;
  }
  Pcf pcf(read_gzip(argv[2]));
  std::vector<Cell> cells(256, Cell{});
  for (int c = 0; c < 128; ++c) pcf.glyph(uint32_t(c), &cells[size_t(c)]);
  for (int c = 128; c < 256; ++c) {
    uint16_t u = kCp437[c - 128];
    Cell& cell = cells[size_t(c)];
    bool found = false;
    for (const Arms& a : kBoxArms)
      if (a.code == u) {
        cell = box_cell(a);
        found = true;
      }
    if (!found) {
      auto d = kDrawn.find(u);
      if (d != kDrawn.end()) {
        cell = d->second;
        found = true;
      }
    }
    if (!found) found = compose(pcf, c, &cell) || pcf.glyph(u, &cell);
    if (!found) fail("no glyph for code point " + std::to_string(c));
  }

  std::ostringstream out;
  out << "// Generated by platform/graphics/fonts/font_gen.cpp; do not edit.\n"
         "// Font 0 is built from Schumacher Clean 8x8 (xfonts-base):\n"
         "//   Copyright 1989 Dale Schumacher, dal@syntel.mn.org, 399 Beacon Ave., St. Paul,\n"
         "//   MN 55104-3527. Permission to use, copy, modify, and distribute this software and\n"
         "//   its documentation for any purpose and without fee is hereby granted, provided that\n"
         "//   the above copyright notice appear in all copies and that both that copyright notice\n"
         "//   and this permission notice appear in supporting documentation, and that the name of\n"
         "//   Dale Schumacher not be used in advertising or publicity pertaining to distribution\n"
         "//   of the software without specific, written prior permission. Dale Schumacher makes\n"
         "//   no representations about the suitability of this software for any purpose. It is\n"
         "//   provided \"as is\" without express or implied warranty.\n"
         "// Fonts 1-4 are built from the Hershey fonts (hershey-fonts-data):\n"
         "//   The Hershey Fonts were originally created by Dr. A. V. Hershey while working at the\n"
         "//   U. S. National Bureau of Standards.\n"
         "//   The format of the Font data in this distribution was originally created by James\n"
         "//   Hurt, Cognition, Inc., 900 Technology Park Drive, Billerica, MA 01821.\n"
         "#include \"platform/graphics/fonts/font_data.h\"\n\nnamespace pc::fonts {\n\n"
         "const uint8_t kBitmap8x8[256][8] = {\n";
  char hex[8];
  for (int c = 0; c < 256; ++c) {
    out << "  {";
    for (int r = 0; r < 8; ++r) {
      std::snprintf(hex, sizeof hex, "0x%02X", cells[size_t(c)][size_t(r)]);
      out << hex << (r < 7 ? ", " : "");
    }
    out << "},  // " << c << "\n";
  }
  out << "};\n\n";
  const char* names[4] = {"triplex", "small", "sansserif", "gothic"};
  // Stroke weight of the Roman fonts whose caret and grave are drawn here (0: the font's own).
  const int roman_weight[4] = {3, 1, 2, 0};
  // The classic library's text height of each font at its natural size (size 4), in pixels.
  const int natural_height[4] = {31, 9, 32, 32};
  for (int f = 0; f < 4; ++f) {
    std::vector<Stroke> glyphs = read_jhf(argv[3 + f]);
    if (roman_weight[f]) replace_caret_and_grave(glyphs, roman_weight[f]);
    int top = 1000, bottom = -1000;
    std::vector<int> flat;
    std::ostringstream gl;
    for (int c = 0; c < 95; ++c) {
      const Stroke& g = glyphs[size_t(c)];
      gl << "  {" << g.left << ", " << g.right << ", " << flat.size() / 2 << ", " << g.points.size()
         << "},\n";
      for (auto [x, y] : g.points) {
        flat.push_back(x);
        flat.push_back(y);
        if (x != -128) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
      }
    }
    // The baseline is the bottom of the capital H.
    int baseline = -1000;
    for (auto [x, y] : glyphs['H' - 32].points)
      if (x != -128) baseline = std::max(baseline, y);
    out << "static const StrokeGlyph " << names[f] << "_glyphs[95] = {\n" << gl.str() << "};\n";
    out << "static const int8_t " << names[f] << "_points[] = {";
    for (size_t i = 0; i < flat.size(); ++i) out << (i % 24 ? " " : "\n  ") << flat[i] << ",";
    out << "\n};\n\n";
    out << "// " << names[f] << ": top " << top << ", baseline " << baseline << ", bottom " << bottom
        << ", " << natural_height[f] << " pixels high at size 4\n";
    out << "static const StrokeFont " << names[f] << "_font = {\"" << names[f] << "\", " << top << ", "
        << baseline << ", " << bottom << ", " << natural_height[f] << ", " << names[f] << "_glyphs, "
        << names[f] << "_points};\n\n";
  }
  out << "const StrokeFont kStrokeFonts[4] = {triplex_font, small_font, sansserif_font, gothic_font};\n\n"
         "}  // namespace pc::fonts\n";
  std::ofstream o(argv[1]);
  o << out.str();
  if (!o) fail(std::string("cannot write ") + argv[1]);
  return 0;
}
