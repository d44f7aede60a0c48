// Images: imagesize, getimage and putimage.
//
// The image format is our own: a 4-byte header (width - 1 and height - 1, little-endian 16-bit
// words, each with a tag in its high bits so that a buffer holding no image is recognised),
// then the rows top to bottom, two pixels per byte (high nibble first). That is never more
// than the classic planar size that imagesize reports, so a buffer of imagesize bytes holds it.
#include <algorithm>
#include <cstdlib>

#include "platform/graphics/graphics_state.h"

namespace pc {
namespace gfx {

constexpr uint16_t kWidthTag = 0xA400, kWidthTagMask = 0xFC00;    // width - 1 below 1024
constexpr uint16_t kHeightTag = 0x5A00, kHeightTagMask = 0xFE00;  // height - 1 below 512

// The classic planar size: 4 header bytes plus 4 planes of ceil(width / 8) bytes per row.
static unsigned long planar_size(int w, int h) {
  return 4 + 4 * ((unsigned long)(w + 7) / 8) * (unsigned long)h;
}

}  // namespace gfx

using namespace gfx;

unsigned imagesize(int left, int top, int right, int bottom) {
  int w = std::abs(right - left) + 1, h = std::abs(bottom - top) + 1;
  unsigned long size = planar_size(w, h);
  // At 65,535 bytes and above the classic library reports 0xFFFF: too large to copy.
  return size >= 0xFFFF ? 0xFFFFu : unsigned(size);
}

void getimage(int left, int top, int right, int bottom, void* bitmap) {
  if (imagesize(left, top, right, bottom) == 0xFFFF) {
    state().result = grError;
    return;
  }
  const State& s = state();
  int l = std::min(left, right) + s.vp_left, t = std::min(top, bottom) + s.vp_top;
  // A rectangle larger than the header can describe keeps its top-left 1024 x 512 pixels,
  // more than any part of it that a putimage at a point on the screen can show.
  int w = std::min(std::abs(right - left) + 1, 1024), h = std::min(std::abs(bottom - top) + 1, 512);
  uint8_t* out = static_cast<uint8_t*>(bitmap);
  uint16_t ww = uint16_t(kWidthTag | (w - 1)), hw = uint16_t(kHeightTag | (h - 1));
  out[0] = uint8_t(ww);
  out[1] = uint8_t(ww >> 8);
  out[2] = uint8_t(hw);
  out[3] = uint8_t(hw >> 8);
  const uint8_t* pix = active_pixels();
  const int stride = (w + 1) / 2, sh = screen_h();
  for (int y = 0; y < h; ++y) {
    uint8_t* row = out + 4 + size_t(y) * stride;
    std::fill(row, row + stride, 0);
    const int sy = t + y;
    for (int x = 0; x < w; ++x) {
      const int sx = l + x;
      uint8_t v = (sx >= 0 && sx < kScreenWidth && sy >= 0 && sy < sh) ? pix[sy * kScreenWidth + sx] : 0;
      row[x / 2] |= uint8_t(x & 1 ? v : v << 4);
    }
  }
}

void putimage(int left, int top, const void* bitmap, int op) {
  const uint8_t* in = static_cast<const uint8_t*>(bitmap);
  const uint16_t ww = uint16_t(in[0] | in[1] << 8), hw = uint16_t(in[2] | in[3] << 8);
  // A buffer that getimage did not fill draws nothing.
  if ((ww & kWidthTagMask) != kWidthTag || (hw & kHeightTagMask) != kHeightTag) return;
  const int w = (ww & ~kWidthTagMask) + 1, h = (hw & ~kHeightTagMask) + 1;
  const State& s = state();
  const int l = left + s.vp_left, t = top + s.vp_top;
  uint8_t* pix = active_pixels();
  const int stride = (w + 1) / 2;
  const int y0 = std::max(t, s.clip_top), y1 = std::min(t + h - 1, s.clip_bottom);
  const int x0 = std::max(l, s.clip_left), x1 = std::min(l + w - 1, s.clip_right);
  if (x0 > x1 || y0 > y1) return;
  for (int y = y0; y <= y1; ++y) {
    const uint8_t* row = in + 4 + size_t(y - t) * stride;
    uint8_t* dst = pix + y * kScreenWidth;
    for (int x = x0; x <= x1; ++x) {
      const int ix = x - l;
      const uint8_t v = ix & 1 ? row[ix / 2] & 15 : row[ix / 2] >> 4;
      uint8_t& d = dst[x];
      switch (op) {
        case XOR_PUT: d ^= v; break;
        case OR_PUT: d |= v; break;
        case AND_PUT: d &= v; break;
        case NOT_PUT: d = uint8_t(~v & 15); break;
        default: d = v; break;
      }
    }
  }
  display_touch(display().active_page, y0, y1);
}

}  // namespace pc
