// Sharp-then-smooth scaling of a mode's picture into a video frame, with the window's taps.
#include "tools/frame_scaler.h"

#include <cstring>

namespace voqtool {

// Two passes: each source row is widened once into wide_, then rows of wide_ are blended downwards
// into out_, however many output rows share them.
const uint32_t* FrameScaler::scale(const uint32_t* picture, int w, int h) {
  // The sizes start at 0, so the first real picture builds the taps; later calls rebuild them only
  // when the picture's size changes.
  if (w != taps_w_ || h != taps_h_) {
    rect_ = pc::picture_rect_in(out_w_, out_h_);
    int ix, iy;
    pc::picture_integer_scale(rect_, w, h, &ix, &iy);
    cols_ = pc::picture_scale_taps(rect_.w, w, ix);
    rows_ = pc::picture_scale_taps(rect_.h, h, iy);
    wide_.assign(static_cast<size_t>(h) * rect_.w, 0);
    std::fill(out_.begin(), out_.end(), 0);  // the bars around the picture stay black
    taps_w_ = w;
    taps_h_ = h;
  }
  const int rw = rect_.w;
  for (int y = 0; y < h; ++y) {
    const uint32_t* src = picture + static_cast<size_t>(y) * w;
    uint32_t* out = &wide_[static_cast<size_t>(y) * rw];
    for (int x = 0; x < rw; ++x) {
      const pc::ScaleTap& t = cols_[static_cast<size_t>(x)];
      out[x] = t.weight ? pc::picture_blend(src[t.a], src[t.b], t.weight) : src[t.a];
    }
  }
  for (int y = 0; y < rect_.h; ++y) {
    const pc::ScaleTap& t = rows_[static_cast<size_t>(y)];
    // The stride is the frame's width, not the picture's: with rect_ at x 240, y 0 in a 1920-wide
    // frame, row 2 starts at 2 * 1920 + 240 = 4080.
    uint32_t* out = &out_[static_cast<size_t>(rect_.y + y) * out_w_ + rect_.x];
    const uint32_t* a = &wide_[static_cast<size_t>(t.a) * rw];
    if (!t.weight) std::memcpy(out, a, static_cast<size_t>(rw) * 4);
    else pc::picture_blend_row(out, a, &wide_[static_cast<size_t>(t.b) * rw], rw, t.weight);
  }
  return out_.data();
}

}  // namespace voqtool
