// The vegetation scattered over a road's terrain strips.
//
// A side whose strip has quads and whose vegetation scheme is chosen grows the scheme's
// models between its near and far distance from the road's edge (the distance of each
// corner from its row's first vertex): each quad in that band is clipped to it and the
// scatter points inside (bbox_grid_query_quad, the scheme's spacing as the pattern unit)
// become instances of a model drawn at random, with the quad's mean normal and the grey of
// the point. The draws come from a generator seeded by the road's save index, so a road
// grows the same plants at every build. With the scheme's darken flag the ground of every
// quad that received a plant darkens to 0.86 of its grey (the road-side column kept).
//
// Faults, each reported once for the road: a vegetation scheme index or a scheme's model
// index outside the world data's lists leaves that side (or those plants) out.
#pragma once

#include <cstdint>

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class resource_server_u;
class road_item_u;
class segment_t;

// The side's vegetation value that chooses no scheme.
inline constexpr uint16_t ROAD_NO_VEGETATION = 0xFFFF;
// The share of its grey that darkened ground keeps.
inline constexpr float ROAD_DARKENED_GROUND = 0.86f;

// The scheme flag that darkens the ground under plants.
inline constexpr uint32_t VEGETATION_DARKEN_GROUND = 0x1;

// A colour whose red, green and blue keep 0.86 of their value (rounded), alpha kept.
uint32_t road_darkened_colour(uint32_t colour);

// Appends the vegetation of both sides' strips (quads as built, the terrain in slot 12
// with its normals and greys) to the segment's vegetation array.
void road_vegetation_grow(segment_t* segment, road_item_u* road, uint32_t steps, const uint32_t quads[2],
                          const resource_server_u& data);

}  // namespace zelvo

#pragma GCC visibility pop
