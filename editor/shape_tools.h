// The shape tools: points, line chains, rectangles, bars and 3-D bars, circles and ovals, each
// following the mouse with a rubber band in XOR and recording what it draws.
#pragma once
#include <cstdint>

namespace voqbrush {

void poly_draw();
void line_draw();
void make_rectangle();
// depth 0: flat bars; nonzero: 3-D bars.
void make_bar(int16_t depth);
// cir_R_elip 2: ovals; any other value: circles.
void make_ellipse(int16_t cir_R_elip);

}  // namespace voqbrush
