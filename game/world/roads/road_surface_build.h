// The build of a road's surface segment.
//
// build_road_surface_segment turns a road item into the render geometry of a segment of
// kind 0, in one memory block the segment owns: the two surface halves (slot 3), the
// shoulders or city sidewalks (slots 0 and 1), the median's edges and surface (slots 2 and
// 5), the painted markings (slot 4), the city kerbs (slot 8), the railings (slots 6 and
// 7, their collision pieces 9 and 10, road_railings.h) and, where the road starts
// from a road of another road material, the transition piece (slot 11, the segment's extra
// proto). Every vertex takes the shade grey of its position. Each slot gets its proto with
// its material (the shoulders' and the transition's blend materials are made here) and its
// bounding sphere; unless the build is stand-alone the segment belongs to the road and is
// handed to the world's segment cache.
//
// Materials: slot 3 the road material of road_shader; slots 0 and 1 the blend of the road
// material over the side's terrain material (the left reusing the right's for the same
// terrain shader), or on a city road the side's sidewalk material; slot 2 the blend over
// the median's terrain material (reusing a shoulder's for the same shader); slot 5 that
// terrain material; slot 8 the kerb material of road_shader; slot 4 the marking material.
// Every proto takes packet set 2 when either side has the tunnel railing, else set 1 (the
// markings the default set 0).
//
// Faults, each reported once for the road: a road type outside the world data's looks
// fails the build; a road, sidewalk or terrain material index outside its list leaves its
// slots without material. A step count of 0 fails without a message (the road is too short
// to draw); a slot past 65,535 vertices fails with an error (road_surface_sizes.h).
#pragma once

#include <cstdint>

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class road_item_u;
class segment_t;

// The slots of a road surface segment: the surface's, and slot 12 left for the terrain.
inline constexpr uint32_t ROAD_SEGMENT_SLOTS = 13;

// road_item_u::reported_faults: the faults a road has reported once.
enum road_fault_t : uint8_t {
    ROAD_FAULT_LOOK = 0x1,
    ROAD_FAULT_ROAD_MATERIAL = 0x2,
    ROAD_FAULT_SIDEWALK_MATERIAL = 0x4,
    ROAD_FAULT_TERRAIN_MATERIAL = 0x8,
    ROAD_FAULT_SIZE = 0x10,
    ROAD_FAULT_PROFILE = 0x20,
    ROAD_FAULT_RAILING = 0x40,
    ROAD_FAULT_VEGETATION = 0x80,
};

// Builds the road into the segment (which holds no geometry, or whose geometry goes
// first). Unless no_cache the segment gets the road as its item, the shade map of the
// nearest city and, once built, a place in the world's segment cache. False when nothing
// was built: the caller gives the segment back.
bool build_road_surface_segment(segment_t* segment, road_item_u* road, bool no_cache);

// The bounding sphere of every slot with a proto and indices: the centre of the box of its
// vertex positions and the distance from there to the box's minimum corner.
void road_segment_spheres(segment_t* segment);

}  // namespace zelvo

#pragma GCC visibility pop
