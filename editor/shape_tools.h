// The shape tools: points, line chains, rectangles, bars and 3-D bars, circles and ovals, each
// following the mouse with a rubber band in XOR and recording what it draws; and the two
// rubber bands they share with the arc tools.
#pragma once
#include <cstdint>

namespace voqbrush {

// The box being placed by the rectangle and bar tools: x1, y1 (the first corner, fixed) and
// x2, y2 (the far corner that rubber_box moves).
extern int16_t bits[4];
// The figure being placed by the circle, oval and arc tools: centre x, centre y, far x, far y;
// the radii are far minus centre.
extern int16_t p_ep[4];

void poly_draw();
void line_draw();
void make_rectangle();
// depth 0: flat bars; nonzero: 3-D bars.
void make_bar(int16_t depth);
// cir_R_elip 2: ovals; any other value: circles.
void make_ellipse(int16_t cir_R_elip);

// Moves the far corner of bits (x1, y1 fixed) with the pointer, never left of or above the
// first corner, showing the box as an XOR rubber band. x, y, xf, yf are the variables its
// polls fill. Returns the button word that fixed the corner (1 left, 2 right, 3 both), or 0
// when a key ended it (the key is read and dropped). Leaves replace mode set.
int16_t rubber_box(int16_t x, int16_t y, int16_t xf, int16_t yf);

// Sizes a circle (cir other than 2) or an ellipse (cir 2) centred on x, y with the pointer
// as an XOR rubber band, thickness 3; xf, yf are the variables its polls fill. A pointer at
// or left of (at or above) the centre gives a radius of 3. The far point is left in p_ep[2],
// p_ep[3]. Returns 1 when the left button fixed the size (after it is released), 0 for any
// other button (the line style stays thick then). Keys do not end it.
int16_t rubber_ellipse(int16_t x, int16_t y, int16_t xf, int16_t yf, int16_t cir);

}  // namespace voqbrush
