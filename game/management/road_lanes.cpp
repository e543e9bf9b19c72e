/*
 * Answers questions about road items by resolving the item first: as_road yields the road or null,
 * and the road's type then indexes the looks held by the resource server. Missing links along the
 * way end in null, 0, false or the origin rather than an error. The lane ramps are plain
 * arithmetic and touch no shared state.
 */
#include "game/management/road_lanes.h"

#include <cmath>

#include "game/management/base_ctrl_unit.h"
#include "game/management/resource_server_unit.h"
#include "game/world/network/node_item.h"
#include "game/world/roads/road_item.h"

namespace zelvo {

namespace {

// A ramp's value at t: its base while the slope is flat, else base + t x slope.
float ramp_at(float base, float slope, float t)
{
    return std::fabs(slope) <= 1.0f ? base : base + t * slope;
}

constexpr float METRES_PER_CENTIMETRE = 0.01f;

}  // namespace

float lane_offset_at(const lane_ramps_t& ramps, float t)
{
    return ramp_at(ramps.side_base, ramps.side_slope, t);
}

float height_offset_at(const lane_ramps_t& ramps, float t)
{
    // The flatness test runs on centimetres, before the scaling. With base 50 and slope 20, t 0.5
    // gives 60 centimetres, so 0.6 metres; slope 1 would leave 0.5.
    return METRES_PER_CENTIMETRE * ramp_at(ramps.height_base, ramps.height_slope, t);
}

float road_item_length(kdop_item_u* item)
{
    const road_item_u* road = as_road(item);
    return road ? road->length : 0.0f;
}

vec3_t item_node_position(const kdop_item_u* item)
{
    const node_item_u* node = item ? item->get_node(0) : nullptr;
    return node ? node->position : vec3_t(0, 0, 0);
}

uint32_t linked_item_type(const node_item_u* node)
{
    const kdop_item_u* item = node ? node->forward_edge.get() : nullptr;
    return item && item->is_alive() ? item->get_type() : 0;
}

const road_look_t* base_ctrl_u::get_road_look(kdop_item_u* item) const
{
    const road_item_u* road = as_road(item);
    const resource_server_u* data = static_cast<const resource_server_u*>(resource_server);
    // The looks array does not check its index, so this test keeps a bad road_type from reading
    // past it.
    if (!road || !data || road->road_type >= uint32_t(data->road_looks.count)) return nullptr;
    return &data->road_looks[int32_t(road->road_type)];
}

int32_t base_ctrl_u::get_road_look_lanes(kdop_item_u* item) const
{
    const road_look_t* look = get_road_look(item);
    return look ? look->lanes : 0;
}

bool base_ctrl_u::is_road_look_one_way(kdop_item_u* item) const
{
    const road_look_t* look = get_road_look(item);
    return look && (look->flags & ROAD_LOOK_ONE_WAY);
}

}  // namespace zelvo
