// The group of trucks: AI trucks with trailers close to the player's truck in its lane.
#include <cmath>

#include "game/traffic/traffic_unit.h"

namespace zelvo {

namespace {

bool has_live_trailer(const traffic_vehicle_t& v)
{
    return v.trailer && v.trailer->is_alive();
}

}  // namespace

uint32_t traffic_u::count_chain(const traffic_vehicle_t* vehicle) const
{
    uint32_t n = 1;
    for (bool ahead : {true, false}) {
        vec3_t p = vehicle->interpolated.position;
        uint32_t next = ahead ? vehicle->ahead : vehicle->behind;
        // A queue holds every record at most once, so the walk ends within the pool.
        for (uint32_t steps = 0; steps < TRAFFIC_POOL_SIZE; ++steps) {
            const traffic_vehicle_t* other = vehicle_at(next);
            if (!other || !has_live_trailer(*other)) break;
            if (length_squared(p - other->interpolated.position) > TRAFFIC_GROUP_LINK_SQ) break;
            ++n;
            p = other->interpolated.position;
            next = ahead ? other->ahead : other->behind;
        }
    }
    return n;
}

void traffic_u::update_group_of_trucks(traffic_vehicle_t* v)
{
    if (!has_live_trailer(*v) || v->wreck) return;
    if (v->is_on_road() && std::fabs(float(v->lane) - frame.player_lane) > TRAFFIC_GROUP_LANE_TOLERANCE) return;
    vec3_t player;
    if (!frame.player || !frame.player->get_vehicle_position(&player)) return;
    const float d2 = length_squared(v->interpolated.position - player);
    float k = 1.0f;
    if (d2 > TRAFFIC_GROUP_NONE_SQ)
        k = 0.0f;
    else if (d2 >= TRAFFIC_GROUP_FULL_SQ)
        k = 1.0f - (d2 - TRAFFIC_GROUP_FULL_SQ) / (TRAFFIC_GROUP_NONE_SQ - TRAFFIC_GROUP_FULL_SQ);
    if (k < group_closeness) return;
    group_length = count_chain(v);
    group_closeness = k;
}

}  // namespace zelvo
