// How traffic drives a route record over a prefab: along the descriptor's traffic curves,
// on to a next curve drawn at random, out through an exit onto the road beyond, and the
// route planned through the curves ahead.
#include <cstdlib>
#include <memory>
#include <vector>

#include "game/management/world_def_records.h"
#include "game/world/items/traffic_route.h"
#include "game/world/network/node_item.h"
#include "game/world/prefabs/prefab_desc_view.h"
#include "game/world/prefabs/prefab_item.h"
#include "game/world/roads/road_item.h"
#include "zxcore/math/rotation.h"
#include "zxcore/runtime/random.h"

namespace zelvo {

namespace {

// Begin_path scales both tangents by this share of the curve length, so a curve 12 long gets a
// factor of 4.
constexpr float THIRD = 0.33333334f;
// Read when a record runs past the end of the curve, before the next curve or exit is chosen.
constexpr uint32_t CURVE_FLAG_LEAVE_MARK = 1u << 0;
// Choose_next_curve rejects curves with this bit and choose_preferred_curve accepts only them;
// either can still end on the other kind once its trials are used up.
constexpr uint32_t CURVE_FLAG_MARKED = 1u << 2;
constexpr uint32_t CURVE_FLAG_INDICATOR_SECOND = 1u << 3;
constexpr uint32_t CURVE_FLAG_INDICATOR_FIRST = 1u << 4;
// A curve names at most this many next and sibling curves, whatever its counts say.
constexpr uint32_t CURVE_MAX_NEXT = 8;
constexpr uint32_t CURVE_MAX_SIBLINGS = 4;
// A next curve is drawn at most this many times before the one reached is taken anyway.
constexpr unsigned CURVE_TRIALS = 4;

// Clamps the stored count so that indexing next[] stays below CURVE_MAX_NEXT: a count of 12 reads
// as 8. Zero stays zero, and callers test for it before drawing or indexing.
uint32_t next_count(const prefab_curve_t& curve)
{
    return curve.next_count < CURVE_MAX_NEXT ? curve.next_count : CURVE_MAX_NEXT;
}

}  // namespace

uint32_t prefab_item_u::lane_curve_at(const prefab_desc_view_t& view, const node_item_u* node, int32_t lane) const
{
    const uint32_t n = view.exit_count();
    if (!node || n == 0) return PREFAB_NO_CURVE;
    // Lanes count from 1 and their sign gives the direction, so 3 and -3 both become index 2. Lane
    // 0 wraps to the largest uint32_t and fails the range test below. Widening to 64 bits keeps
    // the absolute value of the smallest int32_t representable.
    const uint32_t index = uint32_t(std::abs(int64_t(lane)) - 1);
    if (index >= PREFAB_EXIT_LANES) return PREFAB_NO_CURVE;
    for (uint32_t k = 0; k < n; ++k) {
        if (get_node(k) != node) continue;
        // The loop runs over node slots while the descriptor is ordered by exit, hence the
        // conversion: with 4 exits and origin 2, slot 3 holds exit (2 + 3) mod 4 = 1.
        const uint32_t curve = view.exit(exit_of_slot(k, n)).lanes[index];
        return curve < view.curve_count() ? curve : PREFAB_NO_CURVE;
    }
    return PREFAB_NO_CURVE;
}

void prefab_item_u::get_lane_offsets(traffic_route_t*) {}

void prefab_item_u::begin_path(traffic_route_t* route)
{
    const std::unique_ptr<prefab_desc_view_t> view = open_descriptor();
    const uint32_t id = uint32_t(route->lane);
    // The lane is used as an index into the curve table, so a stale or foreign value ends the
    // route here and leaves the record's geometry as it was.
    if (!view || id >= view->curve_count()) {
        route->is_route_end = true;
        return;
    }
    const prefab_curve_t curve = view->curve(id);
    const float handle = curve.length * THIRD;
    // Points are rotated and then moved by the prefab's position; the tangents below are
    // directions and are only rotated.
    route->start = position + normal_rotate(curve.start, orientation);
    route->end = position + normal_rotate(curve.end, orientation);
    route->start_tangent = normal_rotate(curve.start_tangent, orientation) * handle;
    route->end_tangent = normal_rotate(curve.end_tangent, orientation) * handle;
    route->curve_length = curve.length;
    route_drop_light(route);
    // All three indicator fields are written on each curve, so a signal set by the previous curve
    // does not linger. Flags of 0x10 give first 1, second 0 and the common indicator 1.
    route->indicator_first = (curve.flags & CURVE_FLAG_INDICATOR_FIRST) ? 1 : 0;
    route->indicator_second = (curve.flags & CURVE_FLAG_INDICATOR_SECOND) ? 1 : 0;
    route->indicator = (curve.flags & (CURVE_FLAG_INDICATOR_FIRST | CURVE_FLAG_INDICATOR_SECOND)) ? 1 : 0;
}

void prefab_item_u::advance_path(traffic_route_t* route, float time_step)
{
    route->distance += time_step * route->speed;
    route->t = route->curve_length > 0.0f ? route->distance / route->curve_length : 1.0f;
    if (route->t <= 1.0f) {
        route_place_on_curve(route, route->t);
        return;
    }
    // The time left after the curve's end, taken before distance is reset below. With length 10,
    // speed 5 and distance 12 it is 0.4 s, which the next item then drives.
    const float rest = route->speed > 0.0f ? (route->distance - route->curve_length) / route->speed : 0.0f;
    const std::unique_ptr<prefab_desc_view_t> view = open_descriptor();
    const uint32_t id = uint32_t(route->lane);
    if (!view || id >= view->curve_count()) {
        route->is_route_end = true;
        return;
    }
    const prefab_curve_t curve = view->curve(id);
    if (curve.flags & CURVE_FLAG_LEAVE_MARK) route->leave_mark = ROUTE_LEAVE_MARK;

    // An exit is looked for only when the curve has no usable next curve. Both choices are made
    // before route_leave, so a dead end flags the record while it still stands on this curve.
    const uint32_t next = route->prefers_marked ? choose_preferred_curve(*view, curve) : choose_next_curve(*view, curve);
    if (next != PREFAB_NO_CURVE) {
        route_leave(route);
        if (!route_enter(route, this, next)) {
            route->is_route_end = true;
            return;
        }
    } else {
        kdop_item_u* road = nullptr;
        int32_t lane = 0;
        if (!find_exit(*view, id, &road, &lane)) {
            route->is_route_end = true;
            return;
        }
        route_leave(route);
        if (!route_enqueue(route, road, lane)) {
            route->is_route_end = true;
            return;
        }
    }
    route->distance = 0.0f;
    // The item is read again because the record may now be on a road instead of this prefab. Its
    // begin_path must run before advance_path, which divides by the curve length set there. The
    // call can recurse through several short curves in one time step.
    kdop_item_u* now = route->item.get();
    if (!now) return;
    now->get_lane_offsets(route);
    now->begin_path(route);
    now->advance_path(route, rest);
}

namespace {

// Whether the curve may be taken: some exit it leads to has a node that takes traffic.
bool leads_to_traffic(const prefab_item_u& prefab, uint32_t n, const prefab_curve_t& curve)
{
    for (uint32_t m = 0; m < n; ++m) {
        // Exit m is bit m + 1 of the mask, so a mask of 0b0110 names exits 0 and 1; bit 0 is not
        // looked at here. An exit with an empty node slot does not count.
        if (!(curve.exit_mask & (1u << (m + 1)))) continue;
        const node_item_u* node = prefab.get_node(prefab.slot_of_exit(m, n));
        if (node && !(node->node_flags & NODE_FLAG_NO_TRAFFIC)) return true;
    }
    return false;
}

// The trials of the next curve draw from a random start: a candidate that accept takes is
// returned; after CURVE_TRIALS rejections *fallback gets the candidate reached and the
// answer is false.
template <class Accept>
bool try_next_curves(const prefab_desc_view_t& view, const prefab_curve_t& curve, Accept accept, uint32_t* found)
{
    const uint32_t count = next_count(curve);
    // The count must be at least 1 here, which both callers ensure. With 3 valid entries and a
    // start at 2, rejections visit 2, 0, 1, 2 and the fallback is entry 0.
    uint32_t i = v_rand_u(count);
    for (unsigned trial = 0; trial < CURVE_TRIALS; ++trial) {
        const uint32_t id = curve.next[i];
        if (id < view.curve_count() && accept(view.curve(id))) {
            *found = id;
            return true;
        }
        ++i;
        if (i >= count || curve.next[i] >= view.curve_count()) i = 0;  // the end marker, or past the table
    }
    *found = curve.next[i] < view.curve_count() ? curve.next[i] : PREFAB_NO_CURVE;
    return false;
}

}  // namespace

uint32_t prefab_item_u::choose_next_curve(const prefab_desc_view_t& view, const prefab_curve_t& curve) const
{
    if (next_count(curve) == 0) return PREFAB_NO_CURVE;
    const uint32_t n = view.exit_count();
    uint32_t found = PREFAB_NO_CURVE;
    // The answer is ignored on purpose of the fallback: accepted or not, the curve found is used.
    try_next_curves(
        view, curve,
        [&](const prefab_curve_t& c) { return !(c.flags & CURVE_FLAG_MARKED) && leads_to_traffic(*this, n, c); },
        &found);
    return found;
}

uint32_t prefab_item_u::choose_preferred_curve(const prefab_desc_view_t& view, const prefab_curve_t& curve) const
{
    if (next_count(curve) == 0) return PREFAB_NO_CURVE;
    const uint32_t n = view.exit_count();
    uint32_t found = PREFAB_NO_CURVE;
    // Here a fallback is discarded, and choose_next_curve starts again from a new random entry.
    if (try_next_curves(
            view, curve,
            [&](const prefab_curve_t& c) { return (c.flags & CURVE_FLAG_MARKED) && leads_to_traffic(*this, n, c); },
            &found))
        return found;
    return choose_next_curve(view, curve);
}

bool prefab_item_u::find_exit(const prefab_desc_view_t& view, uint32_t curve, kdop_item_u** next, int32_t* lane) const
{
    const uint32_t n = view.exit_count();
    for (uint32_t m = 0; m < n; ++m) {
        const prefab_exit_t exit = view.exit(m);
        for (uint32_t p = 0; p < PREFAB_EXIT_LANES; ++p) {
            // The first exit that lists the curve as ending decides; a failed test after this
            // point returns false without searching further.
            if (exit.ending[p] != curve) continue;
            const node_item_u* node = get_node(slot_of_exit(m, n));
            if (!node) return false;
            kdop_item_u* beyond =
                node->forward_edge.get_raw() != this ? node->forward_edge.get_raw() : node->backward_edge.get_raw();
            // Only a road carries the record on from an exit.
            road_item_u* road = as_road(beyond);
            if (!road || !road->get_segment()) return false;
            // Place p = 2 becomes lane 3 when the road starts at this node and -3 when it ends
            // here. Adding 1 lets place 0 carry a sign, and lane_curve_at undoes it.
            const int32_t entered = road->get_node(0) == node ? int32_t(p + 1) : -int32_t(p + 1);
            const road_look_t* look = road->get_look();
            if (look && (look->flags & ROAD_LOOK_ONE_WAY) && entered < 0) return false;
            *next = road;
            *lane = entered;
            return true;
        }
    }
    return false;
}

void prefab_item_u::collect_route(traffic_route_t* route, uint32_t curve)
{
    const std::unique_ptr<prefab_desc_view_t> view = open_descriptor();
    if (!view || curve >= view->curve_count()) return;

    // A depth-first walk in the order of the next-curve lists: each frame is a curve of the
    // branch and the place in its list reached.
    struct frame_t {
        uint32_t id;
        prefab_curve_t record;
        uint32_t next = 0;
    };
    const auto within = [&](const prefab_curve_t& c) {
        const vec3_t end = position + normal_rotate(c.end, orientation) - route->reference_position;
        return dot(end, end) <= proximity_distance_sq;
    };
    std::vector<frame_t> branch;
    // Either pushes the curve for its next curves to be walked, or closes the branch: too far away
    // adds nothing, a last curve adds the road beyond its exit.
    const auto enter = [&](uint32_t id) {
        const prefab_curve_t record = view->curve(id);
        if (!within(record)) return;
        if (next_count(record) == 0 || record.next[0] >= view->curve_count()) {
            kdop_item_u* road = nullptr;
            int32_t lane = 0;
            // A negative lane keeps its bits through the cast: -2 is stored as 4294967294.
            if (find_exit(*view, id, &road, &lane)) route->steps.emplace_back(road, uint32_t(lane));
            return;
        }
        branch.push_back(frame_t{id, record});
    };
    enter(curve);
    while (!branch.empty()) {
        frame_t& top = branch.back();
        if (top.next >= next_count(top.record) || top.record.next[top.next] >= view->curve_count()) {
            branch.pop_back();
            continue;
        }
        // The id is copied and the place advanced before enter, whose push_back may move the
        // frames and leave top dangling.
        const uint32_t id = top.record.next[top.next++];
        route->steps.emplace_back(this, id);
        bool on_branch = false;
        // Only the current branch is searched, which stops loops; a curve reached by two branches
        // is walked twice. A repeated curve still gets its step above but is not entered.
        for (const frame_t& f : branch) on_branch = on_branch || f.id == id;
        if (!on_branch) enter(id);
    }
}

void prefab_item_u::plan_route(traffic_route_t* route)
{
    route->steps.clear();
    route->second_steps.clear();
    const uint32_t id = uint32_t(route->lane);
    // Collect_route only appends, so the lists are cleared first. The starting curve itself gets
    // no step from it.
    collect_route(route, id);
    const std::unique_ptr<prefab_desc_view_t> view = open_descriptor();
    if (!view || id >= view->curve_count()) return;
    const prefab_curve_t current = view->curve(id);
    if (next_count(current) == 0 || current.next[0] >= view->curve_count()) return;
    const prefab_curve_t first = view->curve(current.next[0]);
    const uint32_t siblings = first.sibling_count < CURVE_MAX_SIBLINGS ? first.sibling_count : CURVE_MAX_SIBLINGS;
    for (uint32_t s = 0; s < siblings; ++s) {
        const uint32_t sibling = first.siblings[s];
        if (sibling >= view->curve_count()) break;
        // The current curve can be among those siblings and is left out.
        if (sibling != id) route->second_steps.emplace_back(this, sibling);
    }
}

}  // namespace zelvo
