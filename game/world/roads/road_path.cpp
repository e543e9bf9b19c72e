// How traffic drives a route record over a road: the lane's curve with its sideways and
// height offsets, the hand-over at the road's end, lane changes, the traffic light of the
// prefab ahead and the route through it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "game/management/base_ctrl_unit.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/world_def_records.h"
#include "game/world/items/current_world.h"
#include "game/world/items/traffic_route.h"
#include "game/world/network/node_item.h"
#include "game/world/prefabs/prefab_desc_view.h"
#include "game/world/prefabs/prefab_item.h"
#include "game/world/prefabs/traffic_light_timer.h"
#include "game/world/roads/road_item.h"
#include "game/world/roads/road_surface_build.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

constexpr float THIRD = 0.33333334f;
// A lane change looks one second of travel ahead, and at least this far.
constexpr float LANE_CHANGE_LOOK_AHEAD = 50.0f;

// Falls back to GAME_LANE_WIDTH when there is no current world or when the current world is not a
// game controller, since the cast gives null in both cases.
float world_lane_width()
{
    const game_ctrl_u* game = dynamic_cast<const game_ctrl_u*>(current_world());
    return game ? game->lane_width : GAME_LANE_WIDTH;
}

// Null for a missing, dead or differently typed item, so callers can pass the raw result of
// next_path_item straight in.
prefab_item_u* as_prefab(kdop_item_u* item)
{
    if (!item || !item->is_alive() || item->get_type() != ITEM_TYPE_PREFAB) return nullptr;
    return dynamic_cast<prefab_item_u*>(item);
}

}  // namespace

// The edge is taken raw, so the result can be an item that is no longer alive. advance_path tests
// that itself, and the other callers go through as_prefab.
kdop_item_u* road_item_u::next_path_item(int32_t lane) const
{
    const node_item_u* node = get_node(lane >= 1 ? 1 : 0);
    if (!node) return nullptr;
    return lane >= 1 ? node->forward_edge.get_raw() : node->backward_edge.get_raw();
}

node_item_u* road_item_u::path_end_node(int32_t lane) const
{
    return get_node(lane >= 1 ? 1 : 0);
}

// Fills the record's ramps so that base is the offset where the lane's curve begins and base +
// slope the offset where it ends. The previous road joins at node 0, which is the beginning for
// lanes 1 and up but the end for lanes 0 and below. With real2 of 2 on the previous road and 5
// here, a forward lane gets base 2 and slope 3, a backward lane base 5 and slope -3. Without a
// previous road the ramps get only a base.
void road_item_u::get_lane_offsets(traffic_route_t* route)
{
    const road_look_t* look = get_look();
    if (!look) {
        route->offsets = lane_ramps_t();
        // The fault bit limits the message to one per road, as this runs again for each record
        // that enters the road.
        if (!(reported_faults & ROAD_FAULT_LOOK)) {
            reported_faults |= ROAD_FAULT_LOOK;
            error("Road %u: road type %u is outside the world's road looks; its traffic gets no lane offset",
                  unsigned(save_index), unsigned(road_type));
        }
        return;
    }
    const node_item_u* start = get_node(0);
    road_item_u* prev = start ? as_road(start->backward_edge.get()) : nullptr;
    const road_look_t* prev_look = prev ? prev->get_look() : nullptr;
    const bool backward = route->lane <= 0;
    const road_side_t& side = sides[backward ? 1 : 0];
    lane_ramps_t ramps;
    if (prev_look) {
        const road_side_t& prev_side = prev->sides[backward ? 1 : 0];
        if (backward) {
            ramps.side_base = look->real2;
            ramps.side_slope = prev_look->real2 - look->real2;
            ramps.height_base = float(side.height_offset);
            ramps.height_slope = float(prev_side.height_offset - side.height_offset);
        } else {
            ramps.side_base = prev_look->real2;
            ramps.side_slope = look->real2 - prev_look->real2;
            ramps.height_base = float(prev_side.height_offset);
            ramps.height_slope = float(side.height_offset - prev_side.height_offset);
        }
    } else {
        ramps.side_base = look->real2;
        ramps.height_base = float(side.height_offset);
    }
    const float w = world_lane_width();
    // One-way lanes are counted across the whole carriageway from one edge. With 4 lanes, (4 + 1)
    // / 2 = 2 widths are taken off, so lanes 1 to 4 lie at -1.5, -0.5, 0.5 and 1.5 widths from the
    // base.
    if (look->flags & ROAD_LOOK_ONE_WAY) {
        ramps.side_base -= float((look->lanes + 1) / 2) * w;
        ramps.side_base += float(route->lane) * w - 0.5f * w;
    } else {
        // The two directions are separate here, so only the lane's magnitude counts: lanes 1 and
        // -1 lie half a width out, lanes 2 and -2 one and a half.
        ramps.side_base += float(std::abs(route->lane)) * w - 0.5f * w;
    }
    route->offsets = ramps;
}

// Sets up only the curve, the indicators and the light; distance and offsets are the caller's,
// which is why get_lane_offsets is called beside it. While a node is missing the old end points
// stay, but the length is still replaced.
void road_item_u::begin_path(traffic_route_t* route)
{
    const node_item_u* a = get_node(0);
    const node_item_u* b = get_node(1);
    const float handle = length * THIRD;
    if (a && b) {
        if (route->lane >= 1) {
            route->start = a->position;
            route->end = b->position;
            route->start_tangent = a->direction * handle;
            route->end_tangent = b->direction * handle;
        } else {
            route->start = b->position;
            route->end = a->position;
            // Node directions point from node 0 towards node 1, so the handles are negated for a
            // lane driven the other way.
            route->start_tangent = b->direction * -handle;
            route->end_tangent = a->direction * -handle;
        }
    }
    route->curve_length = length;
    route->indicator_first = 0;
    route->indicator_second = 0;
    route->indicator = 0;

    prefab_item_u* prefab = as_prefab(next_path_item(route->lane));
    if (!prefab || !(prefab->item_flags & PREFAB_FLAG_TRAFFIC_LIGHTS)) {
        route_drop_light(route);
        return;
    }
    const std::unique_ptr<prefab_desc_view_t> view = prefab->open_descriptor();
    if (!view) {
        route_drop_light(route);
        return;
    }
    const uint32_t curve = prefab->lane_curve_at(*view, path_end_node(route->lane), route->lane);
    if (curve == PREFAB_NO_CURVE) return;  // no lane into the prefab: the light stays as it was
    base_ctrl_u* world = current_world();
    const uint32_t n = view->exit_count();
    // The number of exits picks which of the world's two timers drives the light: three exits take
    // timer_b, four take timer_a. Any other number gives the record light index -1.
    traffic_light_timer_u* timer = !world ? nullptr : n == 3 ? world->timer_b : n == 4 ? world->timer_a : nullptr;
    if (n != 3 && n != 4) {
        route->light_index = -1;
        return;
    }
    route->light_index = int32_t(view->curve(curve).light_index);
    route->light_timer.set(timer);
}

// Moves the record along its present curve, which is either the lane or a lane change in progress.
// Past the end it hands the unused time to whatever comes next, so one long step can cross several
// items through the recursion.
void road_item_u::advance_path(traffic_route_t* route, float time_step)
{
    route->distance += time_step * route->speed;
    // A curve without length counts as t = 1, which places the record at its end instead of
    // dividing by zero.
    route->t = route->curve_length > 0.0f ? route->distance / route->curve_length : 1.0f;
    if (route->t <= 1.0f) {
        route_place_on_curve(route, route->t);
        const vec3_t side = cross(route->tangent, vec3_t(0, 1, 0));
        route->position += side * lane_offset_at(route->offsets, route->t);
        route->position.y += height_offset_at(route->offsets, route->t);
        return;
    }
    // The time left after reaching the end: 5 m too far at 20 m/s leaves 0.25 s for the next
    // curve.
    const float rest = route->speed > 0.0f ? (route->distance - route->curve_length) / route->speed : 0.0f;
    // The end of a lane-change curve lies on this same road, at target_distance on the new lane.
    // change_lane replaced the offsets and end points, so both are built again before the record
    // goes on. The flag is cleared first, otherwise the recursive call would take this branch
    // again.
    if (route->is_changing_lane) {
        route->is_changing_lane = false;
        route->distance = route->target_distance;
        get_lane_offsets(route);
        begin_path(route);
        advance_path(route, rest);
        if (route->traffic) route->traffic->update_route(route);
        return;
    }

    kdop_item_u* ahead = next_path_item(route->lane);
    node_item_u* end = path_end_node(route->lane);
    route->end_node.set(end);
    // At a route end the record is not placed again, so it keeps the position of its last step.
    if (!ahead || !ahead->is_alive()) {
        route->is_route_end = true;
        return;
    }
    if (ahead->get_type() != ITEM_TYPE_PREFAB) {
        route->item.set(ahead);
        route->distance = 0.0f;
        ahead->get_lane_offsets(route);
        ahead->begin_path(route);
    } else {
        prefab_item_u* prefab = as_prefab(ahead);
        // The descriptor view is needed only to find the lane's curve. Without a prefab, a view or
        // a curve for this lane, the route ends here.
        const std::unique_ptr<prefab_desc_view_t> view = prefab ? prefab->open_descriptor() : nullptr;
        const uint32_t curve = view ? prefab->lane_curve_at(*view, end, route->lane) : PREFAB_NO_CURVE;
        if (curve == PREFAB_NO_CURVE) {
            route->is_route_end = true;
            return;
        }
        // The record leaves its old place before it tries to enter the prefab. If entering fails
        // it has already left, and the route end flag is set.
        route_leave(route);
        if (!route_enter(route, prefab, curve)) {
            route->is_route_end = true;
            return;
        }
        route->distance = 0.0f;
        prefab->get_lane_offsets(route);
        prefab->begin_path(route);
    }
    // The item is read back from the record because the hand-over may have changed it; the call is
    // virtual, so a road or a prefab goes on with the remaining time.
    if (kdop_item_u* now = route->item.get()) now->advance_path(route, rest);
}

// Puts the record on the new lane at the target distance for a moment, reads the position and
// tangent there, then sets it back and joins both points with a curve of its own.
void road_item_u::change_lane(traffic_route_t* route, int32_t lane)
{
    route->is_changing_lane = true;
    const vec3_t p0 = route->position;
    const vec3_t t0 = route->tangent;
    const quat_t orientation = route->orientation;

    route->lane = lane;
    // On a 400 m road, a record at 100 m with speed 20 aims for 150 m and with speed 60 for 160 m;
    // on a 130 m road both aim for 130 m.
    route->distance = std::min(route->distance + std::max(route->speed, LANE_CHANGE_LOOK_AHEAD), length);
    route->target_distance = route->distance;
    get_lane_offsets(route);
    begin_path(route);
    // A step of zero time only places the record. The distance was limited to the road's length,
    // so t stays within 1 and the hand-over code, which would clear is_changing_lane, is not
    // reached.
    advance_path(route, 0.0f);
    const vec3_t p1 = route->position;
    const vec3_t t1 = route->tangent;

    // The record stays where it is, now on the new lane, and follows the lane-change curve.
    route->position = p0;
    route->tangent = t0;
    route->orientation = orientation;
    route->start = p0;
    route->end = p1;
    route->distance = 0.0f;
    route->t = 0.0f;
    // Both end points already contain the lane offsets, so keeping the ramps would add them a
    // second time.
    route->offsets = lane_ramps_t();
    const vec3_t chord = p1 - p0;
    // The straight distance between the points stands for the curve's length, and the handles are
    // a third of it.
    route->curve_length = std::sqrt(dot(chord, chord));
    const float handle = route->curve_length * THIRD;
    route->start_tangent = t0 * handle;
    route->end_tangent = t1 * handle;
    // begin_path may have taken the light for the new lane. It is dropped for the length of the
    // change and looked up again when advance_path returns the record to the lane.
    route_drop_light(route);
}

// Both step lists are emptied first, so each early return leaves an empty plan and not that of an
// earlier prefab. The lane's curve into the prefab is the first step, and collect_route continues
// from it.
void road_item_u::plan_route(traffic_route_t* route)
{
    route->steps.clear();
    route->second_steps.clear();
    prefab_item_u* prefab = as_prefab(next_path_item(route->lane));
    if (!prefab) return;
    const std::unique_ptr<prefab_desc_view_t> view = prefab->open_descriptor();
    if (!view) return;
    const uint32_t curve = prefab->lane_curve_at(*view, path_end_node(route->lane), route->lane);
    if (curve == PREFAB_NO_CURVE) return;
    route->steps.emplace_back(prefab, curve);
    prefab->collect_route(route, curve);
}

}  // namespace zelvo
