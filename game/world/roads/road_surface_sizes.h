// How much of each slot a road's surface build fills.
//
// Before any vertex is written the build sizes the slots of the surface: the two halves
// (slot 3), the shoulders or sidewalks (slots 0 and 1, none for a city side without a
// sidewalk), the median's edges and surface (slots 2 and 5, with a median), the markings
// (slot 4), the city kerbs (slot 8) and the transition piece (slot 11) where the road
// starts from a road of another road shader, whose first quads the piece replaces. Every
// strip has 2 n + 2 vertices and 6 n indices for n steps. A slot's indices are 16-bit, so
// a slot past 65,535 vertices cannot be drawn and fails the build.
#pragma once

#include <cstdint>

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class road_item_u;
struct road_look_t;

// The surface slots of a road segment.
enum road_slot_t : uint32_t {
    ROAD_SLOT_SHOULDER_RIGHT = 0,
    ROAD_SLOT_SHOULDER_LEFT = 1,
    ROAD_SLOT_MEDIAN_EDGES = 2,
    ROAD_SLOT_SURFACE = 3,
    ROAD_SLOT_MARKINGS = 4,
    ROAD_SLOT_MEDIAN = 5,
    ROAD_SLOT_RAILING_RIGHT = 6,
    ROAD_SLOT_RAILING_LEFT = 7,
    ROAD_SLOT_KERBS = 8,
    ROAD_SLOT_RAILING_COLLISION_RIGHT = 9,
    ROAD_SLOT_RAILING_COLLISION_LEFT = 10,
    ROAD_SLOT_TRANSITION = 11,
    ROAD_SURFACE_SLOTS = 12,
};

// The vertices the transition piece copies and its indices.
inline constexpr uint32_t ROAD_TRANSITION_VERTICES = 8;
inline constexpr uint32_t ROAD_TRANSITION_INDICES = 12;
// The most vertices a slot with 16-bit indices can hold.
inline constexpr uint32_t ROAD_SLOT_MAX_VERTICES = 65535;

struct road_surface_sizes_t {
    uint32_t steps = 0;
    uint32_t vertices[ROAD_SURFACE_SLOTS] = {};
    uint32_t indices[ROAD_SURFACE_SLOTS] = {};
    uint32_t marking_strips = 0;
    uint8_t shoulder_right = 0;
    uint8_t shoulder_left = 0;
    uint8_t transition = 0;
};

// Whether the road starts from a live road of another road shader.
bool road_needs_transition(const road_item_u& road);
// The sizes of the surface slots of the road with its look for steps (not 0) steps.
road_surface_sizes_t road_surface_size(const road_item_u& road, const road_look_t& look, uint32_t steps);
// False when a slot holds more than 65,535 vertices; with report, an error names the road's
// save index and the slot.
bool road_surface_sizes_fit(const road_surface_sizes_t& sizes, const road_item_u& road, bool report = true);

}  // namespace zelvo

#pragma GCC visibility pop
