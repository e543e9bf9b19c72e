// The bounds and the editor lines of a rectangle item.
//
// Cities and areas without weather cover a rectangle of the map seen from above, centred
// on their node, at any height. Their bounds are the rectangle's x and z range and 100 m
// below and above the node, over the five axes of the item bounds; the editor draws the
// rectangle's four edges at the node's height.
#pragma once

#include <cstdint>

#include "game/render/kdop/kdop.h"
#include "zxcore/math/vec.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// How far the bounds of a rectangle item reach below and above its node, in metres.
inline constexpr float POINT_RECT_HALF_HEIGHT = 100.0f;

// Sets out to the rectangle of width (along x) and depth (along z) centred on centre: x and
// z each from the smaller to the larger of centre -/+ half the extent (so negative extents
// still give ordered bounds), y centre.y -/+ 100, (x+z)/2 and (x-z)/2 from those. The
// children of out stay.
void point_rect_bounds(kdop_t* out, const vec3_t& centre, float width, float depth);
// Queues the rectangle's four edges at centre.y as debug lines in colour (0xAARRGGBB),
// corner (-x, -z) first, then +x, +x +z, +z.
void point_rect_draw(const vec3_t& centre, float width, float depth, uint32_t colour);

}  // namespace zelvo

#pragma GCC visibility pop
