/*
 * Passes a route record's moves to its traffic when it has one, else writes item and lane
 * directly, and places the record on its curve.
 */
#include "game/world/items/traffic_route.h"

#include "game/world/items/kdop_item.h"
#include "game/world/network/node_item.h"
#include "game/world/prefabs/traffic_light_timer.h"
#include "zxcore/signal/curves.h"

namespace zelvo {

bool route_enter(traffic_route_t* route, kdop_item_u* item, uint32_t curve_or_lane)
{
    if (route->traffic) return route->traffic->enter_road_item(route, item, curve_or_lane);
    route->item.set(item);
    // The cast keeps the bits, so a signed lane passed as unsigned comes back whole: 0xFFFFFFFF is
    // stored as -1.
    route->lane = int32_t(curve_or_lane);
    return true;
}

void route_leave(traffic_route_t* route)
{
    if (route->traffic) route->traffic->leave_road_item(route);
}

bool route_enqueue(traffic_route_t* route, kdop_item_u* item, int32_t lane)
{
    if (route->traffic) return route->traffic->enqueue_vehicle(route, item, lane);
    route->item.set(item);
    route->lane = lane;
    return true;
}

void route_drop_light(traffic_route_t* route)
{
    route->light_index = -1;
    route->light_timer.reset();
}

void route_place_on_curve(traffic_route_t* route, float t)
{
    vec3_t point, derivative;
    smooth_curve(route->start, route->start_tangent, route->end, route->end_tangent, t, &point, &derivative);
    route->position = point;
    // When the derivative cannot be normalised the last tangent stays, so the orientation below
    // still has a direction to follow.
    if (normalize(&derivative)) route->tangent = derivative;
    route->orientation.set_cartes(route->tangent);
}

}  // namespace zelvo
