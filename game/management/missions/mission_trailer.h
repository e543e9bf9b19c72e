// The trailer a cargo mission or the tutorial puts at its start place.
//
// The trailer classes belong to the vehicles; the missions make them by class name in
// their own unit system and reach them through mission_trailer_link_t (mission_links.h).
// A trailer stands at the start place with its middle on the place's point: the trailer's
// reference point is moved back by half its length along the place's rotation. One
// trailer is lifted 1 m, the world around it is loaded (so that there is ground under it)
// and it is dropped onto the ground; a pair of trailers is put down as it is.
#pragma once

#include "zxcore/math/placement.h"

// The unit system's classes, visible beyond the module.
namespace zelvo {
class unit_base_t;
class unit_system_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class mission_trailer_link_t;

inline constexpr char MISSION_TRAILER_CLASS[] = "trailer_actor";
inline constexpr char MISSION_TRAILER_DOUBLE_CLASS[] = "trailer_double_actor";
// The half extents of the world loaded around a new trailer, metres.
inline constexpr float MISSION_TRAILER_QUERY_HALF = 50.0f;
// How high a single trailer is lifted before it is dropped, metres.
inline constexpr float MISSION_TRAILER_LIFT = 1.0f;
// The trailer's axle must come within this horizontal distance of the target, metres.
inline constexpr float MISSION_ARRIVAL_DISTANCE = 3.0f;
// The backing bonus: the trailer in line with the target within this angle, degrees.
inline constexpr float MISSION_BACKING_DEGREES = 5.0f;

// A new trailer of class_name in system, set up in the current controller's physics scene
// with data (and second_data for a pair), owned by the caller (a reference and the owned
// flag). Null, with an error naming what failed, when the class is not registered, its
// units lack the trailer interface, the controller has no physics scene or the set-up
// fails.
unit_base_t* mission_make_trailer(unit_system_t* system, const char* class_name, unit_base_t* data,
                                  unit_base_t* second_data);
// Places the trailer at place as above; is_single lifts it, loads the world around it and
// drops it.
void mission_place_trailer(mission_trailer_link_t* trailer, const placement_t& place, bool is_single);
// The trailer's interface while the unit is alive, else null.
mission_trailer_link_t* mission_live_trailer(unit_base_t* trailer);
// The squared horizontal distance (x and z) between a and b.
float mission_horizontal_distance2(const vec3_t& a, const vec3_t& b);
// Whether the trailer is delivered at target: its axle horizontally closer than
// MISSION_ARRIVAL_DISTANCE to the target's point. Delivered in line with the target's
// forward direction (within MISSION_BACKING_DEGREES) it also sets *backing_bonus, which
// is left as it was otherwise.
bool mission_trailer_delivered(const mission_trailer_link_t& trailer, const placement_t& target,
                               bool* backing_bonus);

}  // namespace zelvo

#pragma GCC visibility pop
