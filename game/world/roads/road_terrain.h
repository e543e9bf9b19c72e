// The terrain strips beside a road, and the terrain-only road.
//
// Beside each side of a road lies a strip of q terrain quads across (the side's quad
// count, at most 64) and one row of vertices a road row. Each row starts at the road's
// outer edge (raised 0.2 on a city road) and runs toward the side's far boundary, the
// smooth curve through the points 201 m beyond the surface's half width at the road's two
// ends. Column j lies the sum of the profile's first j steps out and rises by profile
// height j (the side's terrain profile times its profile coefficient); from column 2 on
// the terrain noise (table A of value_noise.h) at the rounded position, times 1.5, 0.85
// or 0 by the side's noise power, moves it as well. Where the road starts from another
// road the heights and steps blend over its first 16, 8 or 4 rows (the side's transition
// code) from that road's profile to this road's; where it starts from a prefab, from the
// profile of the prefab's terrain beside it; where it ends at a prefab they blend over its
// last rows likewise to the profile of the prefab's terrain there.
//
// Every row also gives the side's boundary wall two points, 32 m below and above the
// column 3 point (8 m out when the strip is narrower), in the segment's band: the right
// side's from band vertex 0, the left side's from 2 n + 2.
//
// A road with the terrain flag is a terrain strip only: its segment (kind 1) holds the
// right side's strip from the curve itself, one row every 4, 16 or 12 m (the flags' right
// sidewalk size group), and the right side's railing (slots 6 and 9, road_railings.h).
//
// Faults, each reported once for the road: a terrain profile index outside the world
// data's profiles leaves that side without terrain.
#pragma once

#include <cstdint>

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class resource_server_u;
class road_item_u;
class segment_t;
struct road_look_t;

// The most quads across a strip; a larger count from a map reads as this.
inline constexpr uint32_t ROAD_TERRAIN_MAX_QUADS = 64;
// Half the height of a boundary wall, m.
inline constexpr float ROAD_WALL_HALF_HEIGHT = 32.0f;

// The rows of a terrain strip road: ceil(length / s) for the step s of 4 m (16 m with
// flag bit 10, else 12 m with bit 11) from a length of s / 2; 0 below.
uint32_t terrain_step_count(const road_item_u& road);

// The quads of a side's strip in a segment of the kind (segment_kind_t): the quad count,
// at most 64; 0 for the left side of a terrain strip and for a profile index outside the
// world data's profiles (without world data the profile is not checked).
uint32_t road_terrain_quads(const road_item_u& road, unsigned side, uint32_t kind, const resource_server_u* data);

// The terrain noise amplitude of a side (right 0, left 1) by its noise power bits: 1.5,
// 0.85, or 0 for power 2 or 3.
float road_noise_amplitude(const road_item_u& road, unsigned side);

// Reports once for the road a side with quads whose profile is outside the world data's.
void road_terrain_report_profiles(road_item_u* road, uint32_t kind, const resource_server_u& data);

// Writes the strips into slot 12 (the right side's (q_r + 1) (n + 1) vertices first) and
// the wall points into the band, then the grid normals and the noise grey of every
// terrain vertex (OR-ed into the colour the vertex holds). look is the road's (a look of
// zeros for a terrain strip).
void road_terrain_write(segment_t* segment, const road_item_u& road, const road_look_t& look, uint32_t steps,
                        const uint32_t quads[2], const resource_server_u& data);

// Builds the terrain strip road into a segment of kind 1. Unless no_cache the segment gets
// the road, the nearest city's shade map and a place in the segment cache. False when the
// road has no rows, no nodes or no world data, or the block cannot be had.
bool build_road_terrain_segment(segment_t* segment, road_item_u* road, bool no_cache);

}  // namespace zelvo

#pragma GCC visibility pop
