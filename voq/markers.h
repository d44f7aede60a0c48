// Markers, fill patterns and cursor keys: small services of the interpreter and the editor.
#pragma once
#include <cstdint>

namespace voqbrush {

// The twelve user fill patterns 12..23 as they are at start (8 rows each, top row first,
// most significant bit leftmost).
extern const unsigned char org_fill_pat[12][8];
// The user fill patterns in use; start-up copies org_fill_pat here.
extern unsigned char user_fill_pat[12][8];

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
