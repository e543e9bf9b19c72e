// The game controller's lane question: in which lane of its road the player's truck
// drives, and whether it drives against that lane's direction.
#include <cmath>

#include "game/game_proc.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/police/police_ctrl.h"
#include "game/management/police/police_links.h"
#include "game/management/world_def_records.h"
#include "game/world/network/node_item.h"
#include "game/world/roads/road_item.h"
#include "zxcore/math/rotation.h"
#include "zxcore/signal/curves.h"

namespace zelvo {

namespace {

// The nearest point of the curve is found with this many halvings of its parameter.
constexpr unsigned LANE_HALVINGS = 25;
constexpr float HANDLE_SHARE = 0.33333334f;

}  // namespace

float game_ctrl_u::get_player_lane()
{
    police_truck_t* truck = get_truck_link();
    if (!truck || !truck->has_vehicle()) return 0.0f;
    road_item_u* road = as_road(truck->get_ground_item());
    const road_look_t* look = road ? get_road_look(road) : nullptr;
    const node_item_u* start = road ? road->get_node(0) : nullptr;
    const node_item_u* end = road ? road->get_node(1) : nullptr;
    // A road without a look (or without its nodes) has no lanes to be in.
    if (!look || !start || !end) return 0.0f;
    road_item_u* next = as_road(start->forward_edge.get());
    const road_look_t* next_look = next ? get_road_look(next) : nullptr;

    const placement_t placement = truck->get_vehicle_placement();
    const vec3_t x = placement.position;
    const vec3_t p0 = start->position, p1 = end->position;
    const vec3_t t0 = start->direction * (road->length * HANDLE_SHARE);
    const vec3_t t1 = end->direction * (road->length * HANDLE_SHARE);

    float lo = 0.0f, hi = 1.0f, m = 0.0f;
    vec3_t a = p0, b = p1, q = p0, v(0, 0, 0);
    for (unsigned i = 0; i < LANE_HALVINGS; ++i) {
        const float da = length_squared(x - a);
        const float db = length_squared(x - b);
        m = (lo + hi) * 0.5f;
        smooth_curve(p0, t0, p1, t1, m, &q, &v);
        if (da >= db) {
            a = q;
            lo = m;
        } else {
            b = q;
            hi = m;
        }
    }
    const vec3_t forward = normal_rotate(vec3_t(0, 0, -1), placement.rotation);
    const float along = dot(v, forward);
    const float da = length_squared(x - a), db = length_squared(x - b);
    const float d = std::sqrt(da < db ? da : db);

    float w = look->real2;
    if (next_look) w += (1.0f - m) * (next_look->real2 - w);
    if (d < w) return 0.0f;
    float lane = (d - w) / lane_width + 0.5f;
    if (dot(x - q, vec3_t(v.z, v.y, -v.x)) > 0.0f) lane = -lane;
    const int32_t lanes = look->lanes;
    if (look->flags & ROAD_LOOK_ONE_WAY) {
        int32_t shift = lanes / 2 + lanes % 2;
        if (lane <= 0.0f) shift += 1;
        lane += float(shift);
    }
    if (lane * along < 0.0f) {
        if (std::fabs(lane) < float(lanes + 2)) {
            if (police_ctrl_u* police_now = get_police())
                police_now->add_offence(POLICE_WRONG_WAY, game_frame_seconds());
        }
        if (traffic_link) traffic_link->clear_group_partner();
    }
    return lane;
}

}  // namespace zelvo
