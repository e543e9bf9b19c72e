// The static collision of a road's segment.
//
// Once a road's geometry exists, its collision is made from it as static triangle meshes
// of the current world's physics scene, each owned by the segment, carrying the road as
// its user data, surface 2 and the physics material of its surface: the first word of the
// substance data of the surface material (12 when the substance has none, and for the
// railings and walls). A road surface segment gets, in this order, the right terrain grid
// and its boundary wall, the left ones, the road (one flat quad a step across the road and
// both shoulders, split at the median; on a city road the sidewalks over the kerb tops and
// the road between the kerb feet), the median with its winding turned, and the railings'
// collision parts (slots 9 and 10). A terrain strip segment gets its grid and the
// railing's collision part, no wall. "No Boundary" leaves the walls out. Either pass ends
// by setting the segment's built flag.
#pragma once

#include <cstdint>

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class material_u;
class road_item_u;
class segment_t;

// The physics material of shapes without a surface material, and of a substance without
// data.
inline constexpr uint32_t ROAD_DEFAULT_PHYSICS_MATERIAL = 12;
// The surface index every road shape takes.
inline constexpr uint32_t ROAD_SHAPE_SURFACE = 2;

// The physics material index of a surface material (null: 12).
uint32_t road_physics_material(material_u* material);

// The collision of a kind-0 segment; always true.
bool build_road_surface_collision(segment_t* segment, road_item_u* road);
// The collision of a kind-1 segment; false when the road has no terrain rows.
bool build_road_terrain_collision(segment_t* segment, road_item_u* road);

}  // namespace zelvo

#pragma GCC visibility pop
