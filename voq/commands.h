// The commands of the interpreter, one function each (see the dispatch table in interp.cpp).
#pragma once
#include "voq/interp.h"

namespace voqbrush {

// Drawing and style (draw_cmds.cpp).
void cmd_C(gr_group&);  // colour
void cmd_L(gr_group&);  // line
void cmd_D(gr_group&);  // line to
void cmd_d(gr_group&);  // relative line
void cmd_S(gr_group&);  // palette entry
void cmd_P(gr_group&);  // point or marker
void cmd_s(gr_group&);  // clear screen / text window
void cmd_g(gr_group&);  // vertical scaling
void cmd_M(gr_group&);  // write mode
void cmd_A(gr_group&);  // fill pattern
void cmd_E(gr_group&);  // text style
void cmd_m(gr_group&);  // move
void cmd_W(gr_group&);  // text
void cmd_T(gr_group&);  // marker or line style
void cmd_H(gr_group&);  // hollow
void cmd_F(gr_group&);  // flood fill
void cmd_Z(gr_group&);  // rectangle
void cmd_B(gr_group&);  // bar, 3-D bar
void cmd_K(gr_group&);  // arc
void cmd_O(gr_group&);  // circle
void cmd_J(gr_group&);  // elliptical arc
void cmd_Q(gr_group&);  // ellipse
void cmd_V(gr_group&);  // pie slice
void cmd_Y(gr_group&);  // elliptical sector
void cmd_p(gr_group&);  // text cursor
void cmd_t(gr_group&);  // pause
void cmd_b(gr_group&);  // speaker effect

// Input, settings, query (input_cmds.cpp).
void cmd_input(gr_group&);     // <
void cmd_X(gr_group&);         // settings and effects
void cmd_query(gr_group&);     // ?

// Sound and music (sound_cmds.cpp); each reads its parameters after the chain character.
// `n` kind, then for kind 0: frequency, duration, off; kind 1: from, to, step, step time,
// end time, off. Runs at the standard clock rate.
void cmd_n(gr_group&);
// `N` mode (outside 0..5 taken as 2), then by mode: 0/1 count a, b and a x 1000 + b raw bytes
// (load; 1 also plays); 2 nothing (play from the start); 3 s1, s2, e1, e2 (play the window of
// bytes s1 x 1000 + s2 .. e1 x 1000 + e2); 4 nothing (reset the chip); 5 a, b (clock divisor
// a x 1000 + b).
void cmd_N(gr_group&);

// Screen modes, pages, image copies (screen_cmds.cpp).
void cmd_I(gr_group&);
void cmd_R(gr_group&);
void cmd_G(gr_group&);

}  // namespace voqbrush
