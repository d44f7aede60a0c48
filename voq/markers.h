// Markers, fill patterns and cursor keys: small services of the interpreter and the editor.
#pragma once
#include <cstdint>

namespace voqbrush {

// Draws the current marker (kind p_marker[0], size p_marker[1]) centred on (x, y) in
// colour 0, with the current line style and write mode.
void poly_marker(int16_t x, int16_t y);
// Plots a point at (x, y): a pixel in colour 0 for marker kind 0, else the current marker.
void plot_point(int16_t x, int16_t y);
// Makes the current fill pattern, in colour 2, the library's fill setting.
void set_fill();
// Reads one cursor key if one waits: 0 none or another key, 1 up, 2 down, 3 right, 4 left,
// 5 Enter.
int16_t vq_arrows();

}  // namespace voqbrush
