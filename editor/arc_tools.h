// The arc tools: circular and elliptical arcs whose angle follows the pointer.
#pragma once
#include <cstdint>

namespace voqbrush {

// tr 1: circular arcs; 2: elliptical arcs.
void make_arc(int16_t tr);

}  // namespace voqbrush
