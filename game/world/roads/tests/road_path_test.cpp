// Route records on roads: lane offsets by look, lane and the road before, the lane's curve
// and the traffic light of the prefab ahead, moving along and over the road's end, lane
// changes and the route through the prefab ahead.
#include <cmath>

#include "game/world/network/node_item.h"
#include "game/world/prefabs/testing/prefab_desc_writer.h"
#include "game/world/prefabs/traffic_light_timer.h"
#include "game/world/roads/tests/road_path_world.h"
#include "zxcore/math/rotation.h"
#include "zxcore/signal/curves.h"

namespace zelvo {
namespace {

using road_path = path_world;

// Measures the distance between the two points, so the tolerance covers the three axes together.
bool near(const vec3_t& a, const vec3_t& b, float tolerance = 1e-3f)
{
    return length(a - b) < tolerance;
}

// A junction of n exits, each with 2 lane curves (ids 0 and 1), curve k's light index 10 + k.
std::string junction(uint32_t n)
{
    prefab_desc_spec_t spec = prefab_test_junction(n, 2, false);
    // Makes the light index reveal the curve it came from: 11 can only be curve 1.
    for (uint32_t k = 0; k < spec.curves.size(); ++k) spec.curves[k].light_index = 10 + k;
    return prefab_desc_write(spec);
}

// Lanes lie 4.5 m apart. With look 0, lane 1 is at 2.75 and lane 2 at 2.75 + 4.5 = 7.25; with look
// 1 the row starts at -6.25, so lane 3 is at -6.25 + 9 = 2.75. Lane -1 has the same offset as lane
// 1, since the offset is measured to the right of travel.
TEST_F(road_path, lane_offsets_by_look_and_lane_and_the_road_before)
{
    road_item_u* road = add_straight_road(vec3_t(0, 0, 0), vec3_t(0, 0, -100));
    // (look, lane, sideways offset in metres)
    const struct {
        uint32_t look;
        int32_t lane;
        float side;
    } cases[] = {{0, 1, 2.75f}, {0, 2, 7.25f}, {0, -1, 2.75f}, {1, 1, -6.25f}, {1, 2, -1.75f}, {1, 3, 2.75f}};
    for (const auto& c : cases) {
        traffic_route_t route;
        road->road_type = c.look;
        route.lane = c.lane;
        road->get_lane_offsets(&route);
        EXPECT_FLOAT_EQ(route.offsets.side_base, c.side) << c.look << " " << c.lane;
        // Without a road before this one there is nothing to blend from, so the offsets are
        // constant.
        EXPECT_EQ(route.offsets.side_slope, 0.0f);
        EXPECT_EQ(route.offsets.height_slope, 0.0f);
    }

    // After a road of another median and height: from the previous values to this road's.
    road_item_u* next = add_road(road->get_node(1), add_node(vec3_t(0, 0, -200)), 2, 100.0f);
    // The offsets are linear over the curve, from the previous road's value at 0 to this road's at
    // 1. For lane 1 the sideways offset goes from 2.75 to 4.25 and the right side's height from 10
    // cm to 40 cm.
    road->road_type = 0;
    road->sides[0].height_offset = 10;
    road->sides[1].height_offset = 20;
    next->sides[0].height_offset = 40;
    next->sides[1].height_offset = 60;
    traffic_route_t route;
    route.lane = 1;
    next->get_lane_offsets(&route);
    EXPECT_FLOAT_EQ(lane_offset_at(route.offsets, 0.0f), 2.75f);
    EXPECT_FLOAT_EQ(lane_offset_at(route.offsets, 1.0f), 4.25f);
    EXPECT_FLOAT_EQ(height_offset_at(route.offsets, 0.0f), 0.10f);
    EXPECT_FLOAT_EQ(height_offset_at(route.offsets, 1.0f), 0.40f);
    route.lane = -1;  // runs from node 1 to the previous road
    next->get_lane_offsets(&route);
    EXPECT_FLOAT_EQ(lane_offset_at(route.offsets, 0.0f), 4.25f);
    EXPECT_FLOAT_EQ(lane_offset_at(route.offsets, 1.0f), 2.75f);
    // A negative lane takes its height from the left side and runs the other way, so it starts at
    // this road's 60 cm and ends at the previous road's 20 cm.
    EXPECT_FLOAT_EQ(height_offset_at(route.offsets, 0.0f), 0.60f);
    EXPECT_FLOAT_EQ(height_offset_at(route.offsets, 1.0f), 0.20f);
    // A difference of 1 cm is ignored: the previous road's height holds.
    next->sides[0].height_offset = 11;
    route.lane = 1;
    next->get_lane_offsets(&route);
    EXPECT_FLOAT_EQ(height_offset_at(route.offsets, 1.0f), 0.10f);

    // A road type outside the looks: no offsets, the road's type logged once.
    next->road_type = 7;
    // A leftover value, to show that an unknown road type resets the offsets and does not keep the
    // old ones.
    route.offsets.side_base = 9.0f;
    log.clear();
    next->get_lane_offsets(&route);
    // The repeated call must add no second message, so the error count below stays at 1.
    next->get_lane_offsets(&route);
    EXPECT_EQ(route.offsets.side_base, 0.0f);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
    EXPECT_TRUE(log.contains("road type 7"));
}

TEST_F(road_path, begin_path_follows_the_lane_direction_and_takes_the_light_ahead)
{
    world->start();
    road_item_u* road = add_straight_road(vec3_t(0, 0, 0), vec3_t(0, 0, -90));
    // Turned 45 degrees away from the chord, so that the tangents of the two ends cannot be
    // mistaken for each other.
    road->get_node(1)->direction = normalized(vec3_t(1, 0, -1));
    traffic_route_t route;
    // Leftovers of an earlier path, which begin_path has to reset: the indicators to 0 and the
    // light to -1.
    route.indicator_first = route.indicator_second = 1;
    route.indicator = 1;
    route.light_index = 4;
    road->begin_path(&route);
    // The tangents are the node directions scaled to a third of the length, 30 m here.
    const float third = 90.0f * 0.33333334f;
    EXPECT_TRUE(near(route.start, vec3_t(0, 0, 0)) && near(route.end, vec3_t(0, 0, -90)));
    EXPECT_TRUE(near(route.start_tangent, vec3_t(0, 0, -third)));
    EXPECT_TRUE(near(route.end_tangent, normalized(vec3_t(1, 0, -1)) * third));
    EXPECT_EQ(route.curve_length, 90.0f);
    EXPECT_EQ(route.indicator_first + route.indicator_second + route.indicator, 0u);
    EXPECT_EQ(route.light_index, -1) << "no prefab ahead";
    route.lane = -2;
    road->begin_path(&route);
    // A negative lane swaps the ends and negates both tangents, so the same curve is run
    // backwards.
    EXPECT_TRUE(near(route.start, vec3_t(0, 0, -90)) && near(route.end, vec3_t(0, 0, 0)));
    EXPECT_TRUE(near(route.start_tangent, normalized(vec3_t(1, 0, -1)) * -third));
    EXPECT_TRUE(near(route.end_tangent, vec3_t(0, 0, third)));

    // The prefab ahead of lane 1: exit 2 at the road's end, its lanes the curves 0 and 1.
    set_prefabs({junction(3), junction(4), junction(5)});
    // (prefab, flags, lane, light index, timer)
    const struct {
        // Lane n uses curve n - 1, so lane 2 finds light 10 + 1 = 11. The timer goes by the number
        // of exits: timer_b for three, timer_a for four, none for five. Lane 3 has no curve and
        // leaves the route's light and timer alone, while a prefab without the traffic light flag
        // clears both.
        uint32_t prefab, flags;
        int32_t lane;
        int32_t light;
        traffic_light_timer_u* timer;
    } cases[] = {
        {0, PREFAB_FLAG_TRAFFIC_LIGHTS, 2, 11, world->timer_b},
        {1, PREFAB_FLAG_TRAFFIC_LIGHTS, 1, 10, world->timer_a},
        {2, PREFAB_FLAG_TRAFFIC_LIGHTS, 1, -1, nullptr},
        {0, PREFAB_FLAG_TRAFFIC_LIGHTS, 3, 4, world->timer_a},  // no lane 3: unchanged
        {0, 0, 1, -1, nullptr},
    };
    node_item_u* end = road->get_node(1);
    for (const auto& c : cases) {
        // The cases share this end node, so the previous prefab is taken off it before the next is
        // attached.
        end->forward_edge.reset();
        prefab_item_u* prefab = add_prefab(c.prefab, c.flags);
        attach(prefab, 2, end);
        traffic_route_t ahead;
        ahead.lane = c.lane;
        // Light 4 and timer_a are set beforehand to tell untouched values from cleared ones.
        ahead.light_index = 4;
        ahead.light_timer.set(world->timer_a);
        road->begin_path(&ahead);
        EXPECT_EQ(ahead.light_index, c.light) << c.prefab << " " << c.lane;
        if (c.light != -1 || c.flags == 0) {
            EXPECT_EQ(ahead.light_timer.get(), c.timer) << c.prefab << " " << c.lane;
        }
        prefab->nodes[2].reset();
    }
}

TEST_F(road_path, advance_path_runs_along_the_lane_and_over_the_end)
{
    road_item_u* road = add_straight_road(vec3_t(0, 0, 0), vec3_t(0, 0, -100));
    node_item_u* far = add_node(vec3_t(0, 0, -200));
    far->direction = vec3_t(0, 0, -1);
    road_item_u* next = add_road(road->get_node(1), far, 0, 100.0f);
    road->sides[0].height_offset = 50;
    traffic_route_t route;
    route.item.set(road);
    route.speed = 10.0f;
    road->get_lane_offsets(&route);
    // The offsets and the curve must be in place before advance_path, which computes the position
    // from them.
    road->begin_path(&route);
    road->advance_path(&route, 3.0f);
    // 30 m along, 2.75 m to the right of travel (along -z: +x) and 0.5 m up.
    EXPECT_TRUE(near(route.position, vec3_t(2.75f, 0.5f, -30.0f))) << route.position.x << " " << route.position.z;
    EXPECT_TRUE(near(route.tangent, vec3_t(0, 0, -1)));
    EXPECT_TRUE(near(normal_rotate(vec3_t(0, 0, -1), route.orientation), vec3_t(0, 0, -1)));
    // 30 m plus 90 m is 120 m on a road of 100 m, so the route moves on to the next road with 20 m
    // already covered.
    road->advance_path(&route, 9.0f);
    EXPECT_EQ(route.item.get(), next);
    EXPECT_FLOAT_EQ(route.distance, 20.0f);
    EXPECT_EQ(route.end_node.get(), road->get_node(1));
    // The next road's height tapers from this road's 50 cm to its own 0.
    EXPECT_TRUE(near(route.position, vec3_t(2.75f, 0.4f, -120.0f)));
    // Passing onto another road does not end the route.
    EXPECT_FALSE(route.is_route_end);

    // Lane -1 runs from node 1 to node 0, to the right of its travel.
    traffic_route_t back;
    back.lane = -1;
    back.speed = 10.0f;
    back.item.set(road);
    road->get_lane_offsets(&back);
    road->begin_path(&back);
    // 10 m from node 1 at z = -100 gives z = -90. Right of travel is now -x, and the height is the
    // left side's 0, not the 50 cm of the right side.
    road->advance_path(&back, 1.0f);
    EXPECT_TRUE(near(back.position, vec3_t(-2.75f, 0.0f, -90.0f)));
    EXPECT_TRUE(near(back.tangent, vec3_t(0, 0, 1)));
}

TEST_F(road_path, the_road_end_hands_over_to_the_prefab_lane_or_ends_the_route)
{
    set_prefabs({junction(3), prefab_desc_write(prefab_test_junction(3, 0, false))});
    // (what lies ahead, route end expected)
    enum ahead_t { NOTHING, DEAD, NO_LANES, NO_SUCH_LANE, LANE };
    for (const ahead_t ahead : {NOTHING, DEAD, NO_LANES, NO_SUCH_LANE, LANE}) {
        road_item_u* road = add_straight_road(vec3_t(0, 0, 0), vec3_t(0, 0, -100));
        node_item_u* end = road->get_node(1);
        prefab_item_u* prefab = nullptr;
        if (ahead != NOTHING) {
            prefab = add_prefab(ahead == NO_LANES ? 1 : 0);
            attach(prefab, 2, end);
            // Ten metres beyond the end of the road.
            prefab->position = vec3_t(0, 0, -110);
        }
        if (ahead == DEAD) prefab->destroy();
        traffic_route_t route;
        route.traffic = &traffic;
        route.item.set(road);
        // The junction has two curves, so lane 2 can go on along curve 1 while lane 3 has none to
        // follow.
        route.lane = ahead == NO_SUCH_LANE ? 3 : 2;
        route.speed = 10.0f;
        road->get_lane_offsets(&route);
        road->begin_path(&route);
        // Drops what the set-up reported, so the list holds the calls of advance_path alone.
        traffic.calls.clear();
        road->advance_path(&route, 10.5f);
        EXPECT_EQ(route.is_route_end, ahead != LANE) << ahead;
        if (ahead != LANE) {
            // When the route ends it stays on its road, and the traffic is told of no leave or
            // enter.
            EXPECT_EQ(route.item.get(), road) << ahead;
            EXPECT_TRUE(traffic.calls.empty()) << ahead;
            continue;
        }
        // The road is left before the prefab is entered. Road lanes count from 1 and prefab lanes
        // from 0, so lane 2 arrives as 1.
        EXPECT_EQ(traffic.calls, (std::vector<std::string>{"leave", "enter 3 1"}));
        EXPECT_EQ(route.item.get(), prefab);
        EXPECT_EQ(route.lane, 1);
        // 10.5 s at 10 m/s is 105 m, and the 5 m past the road's end carry over to the prefab
        // lane.
        EXPECT_NEAR(route.distance, 5.0f, 1e-3f);
    }
}

// The target lies 50 m ahead at speed 20 (10 + 50 = 60) and 80 m ahead at speed 80 (10 + 80 = 90).
// It is held to the road's end, so 170 + 50 becomes 200.
TEST_F(road_path, change_lane_curves_to_the_new_lane_ahead)
{
    road_item_u* road = add_straight_road(vec3_t(0, 0, 0), vec3_t(0, 0, -200));
    // (speed, distance, look-ahead end)
    const struct {
        float speed, distance, target;
    } cases[] = {{20.0f, 10.0f, 60.0f}, {80.0f, 10.0f, 90.0f}, {20.0f, 170.0f, 200.0f}};
    for (const auto& c : cases) {
        traffic_route_t route;
        route.traffic = &traffic;
        route.item.set(road);
        route.speed = c.speed;
        road->get_lane_offsets(&route);
        road->begin_path(&route);
        // Speed times this time is the wanted starting distance, whatever the speed.
        road->advance_path(&route, c.distance / c.speed);
        const vec3_t p0 = route.position;
        route.light_index = 3;
        road->change_lane(&route, 2);
        EXPECT_TRUE(route.is_changing_lane);
        EXPECT_EQ(route.lane, 2);
        EXPECT_FLOAT_EQ(route.target_distance, c.target) << c.speed;
        const vec3_t p1(7.25f, 0.0f, -c.target);
        EXPECT_TRUE(near(route.start, p0) && near(route.end, p1)) << c.speed;
        EXPECT_TRUE(near(route.position, p0));
        const float chord = length(p1 - p0);
        EXPECT_NEAR(route.curve_length, chord, 1e-3f);
        EXPECT_TRUE(near(route.start_tangent, vec3_t(0, 0, -chord * 0.33333334f)));
        EXPECT_TRUE(near(route.end_tangent, vec3_t(0, 0, -chord * 0.33333334f)));
        // While changing lanes the distance counts along the lane-change curve, so it starts again
        // at 0. That curve already runs from lane to lane, and adding the sideways offset would
        // shift the vehicle twice.
        EXPECT_EQ(route.distance, 0.0f);
        EXPECT_EQ(route.offsets.side_base, 0.0f);
        EXPECT_EQ(route.light_index, -1);

        // Halfway along the lane-change curve, then past its end onto the new lane.
        road->advance_path(&route, chord * 0.5f / c.speed);
        vec3_t middle;
        smooth_curve(route.start, route.start_tangent, route.end, route.end_tangent, 0.5f, &middle, nullptr);
        EXPECT_TRUE(near(route.position, middle));
        traffic.calls.clear();
        // The second half of the chord plus a tenth of a second. The distance switches back to
        // that of the road: 60 + 2 = 62 in the first case and 90 + 8 = 98 in the second.
        road->advance_path(&route, chord * 0.5f / c.speed + 0.1f);
        EXPECT_FALSE(route.is_changing_lane);
        EXPECT_NEAR(route.distance, c.target + 0.1f * c.speed, 1e-2f);
        // The third case reaches 200 + 2 = 202, past the road's end with nothing ahead, so its
        // sideways position is not compared.
        if (route.distance <= 200.0f) {
            EXPECT_NEAR(route.position.x, 7.25f, 1e-3f) << c.speed;
        }
        EXPECT_EQ(traffic.calls.back(), "update");
    }
}

TEST_F(road_path, plan_route_enters_the_prefab_ahead)
{
    set_prefabs({junction(3)});
    road_item_u* road = add_straight_road(vec3_t(0, 0, 0), vec3_t(0, 0, -100));
    prefab_item_u* prefab = add_prefab(0);
    attach(prefab, 1, road->get_node(1));
    traffic_route_t route;
    route.lane = 2;
    route.item.set(road);
    // Both step lists start with an old entry: planning has to replace the contents, not append to
    // them.
    route.steps.emplace_back(road, 1);
    route.second_steps.emplace_back(road, 1);
    road->plan_route(&route);
    ASSERT_EQ(route.steps.size(), 1u) << "the junction's curves have no next curves";
    EXPECT_EQ(route.steps[0].item.get(), prefab);
    // The step holds the prefab's lane, again one less than the road's lane 2.
    EXPECT_EQ(route.steps[0].lane, 1u);
    EXPECT_TRUE(route.second_steps.empty());

    route.lane = -1;  // towards node 0: nothing ahead
    // With nothing ahead the list is emptied, so the step planned for lane 2 does not linger.
    road->plan_route(&route);
    EXPECT_TRUE(route.steps.empty());
}

}  // namespace
}  // namespace zelvo
