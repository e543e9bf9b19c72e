// The grey every road and terrain geometry builder gives its vertices.
//
// The shade of a point is its shade map light factor times the shade noise (table B of
// value_noise.h) sampled every 10 m: g = base x (noise x 0.2 + 0.5), at most 1, as three
// equal colour bytes (g x 255 rounded half to even) without alpha.
#pragma once

#include <cstdint>

#include "zxcore/math/vec.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class segment_t;

// The grey of point from a 256 x 256 noise table (null: noise 0) and a light factor.
uint32_t noise_grey_of(const float* table, float base, const vec3_t& point);
// The grey of point in a segment: the module's shade noise table and the segment's shade
// factor there (1 for a null segment).
uint32_t noise_grey(const segment_t* segment, const vec3_t& point);

}  // namespace zelvo

#pragma GCC visibility pop
