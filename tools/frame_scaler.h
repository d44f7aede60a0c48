// A mode's picture at a video's size, scaled as the window scales it: each pixel repeated the
// largest whole number of times that fits (sharp pixels), then smoothly the rest of the way,
// the 4:3 picture centred on black where the frame has another shape.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/host/host.h"

namespace voqtool {

class FrameScaler {
 public:
  FrameScaler(int out_w, int out_h) : out_w_(out_w), out_h_(out_h), out_(static_cast<size_t>(out_w) * out_h, 0) {}
  // The frame for a w x h picture of 0x00RRGGBB pixels: out_w x out_h pixels, valid until the
  // next call.
  const uint32_t* scale(const uint32_t* picture, int w, int h);

 private:
  int out_w_, out_h_;
  std::vector<uint32_t> out_;
  // The taps for the picture size they were made for.
  int taps_w_ = 0, taps_h_ = 0;
  pc::PictureRect rect_{};
  std::vector<pc::ScaleTap> cols_, rows_;
  // Each picture row widened to the rectangle's width.
  std::vector<uint32_t> wide_;
};

}  // namespace voqtool
