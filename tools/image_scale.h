// Scaling a picture down (or up) for thumbnails and icons.
#pragma once
#include <cstdint>
#include <vector>

namespace voqtool {

// The part of an RGB picture (3 bytes a pixel, rows of `width` pixels) that is scaled: columns
// x0 .. x0 + w - 1 of rows 0 .. h - 1.
struct RgbArea {
  const uint8_t* rgb;
  int width;
  int x0, w, h;
};

// Scales the area to out_w x out_h pixels by area averaging: each output pixel is the mean of
// the source area it covers, a source pixel it covers in part counted by the part covered, so
// that thin lines and fine patterns blend into the colour they show from a distance instead of
// vanishing or flickering as picked pixels would.
std::vector<uint8_t> scale_rgb(const RgbArea& from, int out_w, int out_h);

}  // namespace voqtool
