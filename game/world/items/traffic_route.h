// An AI vehicle's route record, as the items of the road network move it.
//
// The traffic owns one record per AI vehicle and keeps it in the queue of the item it is
// on. Each frame the item's advance_path (kdop_item.h) moves the record along the cubic
// curve it follows (smooth_curve: start, start tangent, end, end tangent) and hands it to
// the next item at the curve's end; begin_path puts it on the item's curve for its lane
// (roads) or curve (prefabs). On a road the lane is signed: 1 and up run from node 0 to
// node 1 right of the centre, 0 and below the other way. On a prefab it is the identifier
// of the descriptor's traffic curve.
//
// The items reach the traffic's queues through route_traffic_t, which the traffic gives
// each record; a record without one is moved by setting its item and lane directly.
#pragma once

#include <cstdint>
#include <vector>

#include "game/management/road_lanes.h"
#include "game/render/packets/unit_ref.h"
#include "game/world/items/kdop_item.h"
#include "game/world/network/node_item.h"
#include "game/world/prefabs/traffic_light_timer.h"
#include "zxcore/math/quat.h"
#include "zxcore/math/vec.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

struct traffic_route_t;

// A lane or curve identifier that names none.
inline constexpr uint32_t ROUTE_NO_LANE = 0xFFFFFFFFu;
// The value a record's leave_mark takes when it leaves a curve with flag bit 0.
inline constexpr float ROUTE_LEAVE_MARK = 3.0f;

// One step of a planned route: an item and the curve (prefab) or lane (road) on it.
struct route_step_t {
    route_step_t(kdop_item_u* on, uint32_t curve_or_lane) : lane(curve_or_lane) { item.set(on); }
    route_step_t(route_step_t&& other) noexcept : lane(other.lane) { item.set(other.item.get_raw()); }
    route_step_t& operator=(route_step_t&&) = delete;

    unit_ref_t<kdop_item_u> item;
    uint32_t lane;
};

// The traffic's queues as the items move records between them. enter_road_item and
// enqueue_vehicle set the record's item and lane; false: the traffic refused the move.
class route_traffic_t {
public:
    virtual bool enter_road_item(traffic_route_t* route, kdop_item_u* item, uint32_t curve_or_lane) = 0;
    virtual void leave_road_item(traffic_route_t* route) = 0;
    virtual bool enqueue_vehicle(traffic_route_t* route, kdop_item_u* item, int32_t lane) = 0;
    // The traffic's own update of the record, run when a lane change ends.
    virtual void update_route(traffic_route_t* route) = 0;

protected:
    ~route_traffic_t() = default;
};

struct traffic_route_t {
    route_traffic_t* traffic = nullptr;  // the traffic holding the record; null: none
    unit_ref_t<kdop_item_u> item;        // the item the record is on
    int32_t lane = 1;                    // road lane, or prefab curve identifier
    unit_ref_t<node_item_u> end_node;    // the node at the end of travel on a road
    float distance = 0.0f;               // metres along the current curve
    float target_distance = 0.0f;        // metres along the new lane where a lane change ends
    float curve_length = 0.0f;           // metres
    float t = 0.0f;                      // curve parameter, distance / curve_length
    vec3_t position{0, 0, 0};
    quat_t orientation;                  // turns the forward axis onto the tangent
    vec3_t tangent{0, 0, -1};            // unit tangent at t
    bool is_changing_lane = false;       // a lane-change curve is being followed
    vec3_t start{0, 0, 0}, end{0, 0, 0};                  // the curve in world space
    vec3_t start_tangent{0, 0, 0}, end_tangent{0, 0, 0};  // its tangents x length / 3
    float speed = 0.0f;                  // metres per second
    bool is_route_end = false;           // the record has nowhere to go
    bool prefers_marked = false;         // takes prefab curves with flag bit 2 when it can
    uint8_t indicator_first = 0;         // set by prefab curve flag bit 4
    uint8_t indicator_second = 0;        // set by prefab curve flag bit 3
    uint32_t indicator = 0;              // set with either of them
    float leave_mark = 0.0f;             // ROUTE_LEAVE_MARK after a curve with flag bit 0
    int32_t light_index = -1;            // the traffic light ahead; -1 none
    unit_ref_t<traffic_light_timer_u> light_timer;  // the clock of that light
    std::vector<route_step_t> steps;     // the route planned ahead
    std::vector<route_step_t> second_steps;  // the siblings of the next prefab curve
    lane_ramps_t offsets;                // sideways and height offsets along a road
    vec3_t reference_position{0, 0, 0};  // the point the route search measures from
};

// The traffic's moves, or without a traffic the record's fields set directly.
bool route_enter(traffic_route_t* route, kdop_item_u* item, uint32_t curve_or_lane);
void route_leave(traffic_route_t* route);
bool route_enqueue(traffic_route_t* route, kdop_item_u* item, int32_t lane);
// No traffic light ahead.
void route_drop_light(traffic_route_t* route);
// The position and unit tangent on the record's curve at t, and the orientation along it.
void route_place_on_curve(traffic_route_t* route, float t);

}  // namespace zelvo

#pragma GCC visibility pop
