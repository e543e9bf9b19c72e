// What the editor shows of a road's terrain: its boundary walls.
//
// The walls are drawn from the wall points of the segment's band (road_terrain.h) as
// debug lines, six a step: the right one and, on a road surface, the left one, for each
// side with quads, in 0xFF0000FF (0xFF00FFFF with the half road step). Nothing with "No
// Boundary", without rows, or when the segment cannot be drawn (segment_t::can_draw_debug).
// The stamps' outlines are stamp_item_u::draw_outline.
#pragma once

#include <cstdint>

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class road_item_u;

inline constexpr uint32_t ROAD_WALL_COLOUR = 0xFF0000FFu;
inline constexpr uint32_t ROAD_HALF_STEP_WALL_COLOUR = 0xFF00FFFFu;
inline constexpr uint32_t STAMP_OUTLINE_COLOUR = 0xFF2010FFu;

// The road's boundary walls as debug lines.
void road_draw_walls(const road_item_u* road);

}  // namespace zelvo

#pragma GCC visibility pop
