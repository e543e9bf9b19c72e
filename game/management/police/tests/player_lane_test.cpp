// The game controller's lane question on straight test roads along +x, and the small road
// and ramp accessors.
#include <cmath>

#include "game/management/police/tests/police_fixture.h"
#include "game/management/road_lanes.h"
#include "game/world/network/node_item.h"
#include "zxcore/math/rotation.h"

namespace zelvo {
namespace {

// The rotation that turns the truck's forward direction (0, 0, -1) to +x, or to -x.
quat_t facing(bool along_x)
{
    // Turning about +y by -90 degrees takes (0, 0, -1) to (1, 0, 0), and the opposite sign gives
    // (-1, 0, 0). The offence cases below depend on this sign, so the first test checks both.
    return quat_t().set(vec3_t(0, 1, 0), along_x ? -90.0f : 90.0f);
}

class player_lane_test : public police_test {
protected:
    // The truck on the item at x = 50, z off the centre line, facing along +x or -x.
    float lane_at(kdop_item_u* ground, float z, bool along_x = true)
    {
        player->ground = ground;
        player->placement = placement_t(vec3_t(50, 0, z), facing(along_x));
        return game->get_player_lane();
    }
    // A road that is no longer alive, with one reference of the test.
    road_item_u* dead_road()
    {
        // The extra reference keeps the pointer usable after destroy, so the road can be passed on
        // as a dead item. The caller gives that reference back with release_link.
        road_item_u* road = static_cast<road_item_u*>(road_item_u::create_instance(system));
        road->add_ref();
        road->destroy();
        return road;
    }
};

TEST_F(player_lane_test, the_truck_faces_where_the_tests_say)
{
    EXPECT_NEAR(length(normal_rotate(vec3_t(0, 0, -1), facing(true)) - vec3_t(1, 0, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(length(normal_rotate(vec3_t(0, 0, -1), facing(false)) - vec3_t(-1, 0, 0)), 0.0f, 1e-5f);
}

TEST_F(player_lane_test, the_lane_coordinate_by_side_and_one_way_shift_and_the_wrong_way)
{
    // The one-way road lies at z = 200, so its cases add their offset from the centre line to 200,
    // and z in the table is a world coordinate.
    road_item_u* two_way = add_road(vec3_t(0, 0, 0), vec3_t(100, 0, 0), LOOK_TWO_WAY);
    road_item_u* one_way = add_road(vec3_t(0, 0, 200), vec3_t(100, 0, 200), LOOK_ONE_WAY);
    // Outside the 2 m centre region the coordinate is (offset - 2) / 4.5 + 0.5 with the sign of
    // the side: 4.25 m gives 1, 8.75 m gives 2, 15.5 m gives 3.5. The three-lane one-way road adds
    // 2 on the positive side and 3 on the negative, so 4.25 becomes 3 and -4.25 becomes 2. Against
    // the lane, 4 lies within n + 2 = 5 and is an offence; 5.5 is not, yet the partner is still
    // cleared.
    const struct {
        const char* name;
        road_item_u* road;
        float z;  // off the road's centre line
        bool along_x;
        float lane;
        bool offence;
        bool partner_cleared;
    } cases[] = {
        {"two-way, the positive side", two_way, 4.25f, true, 1.0f, false, false},
        {"two-way, the negative side against the lane", two_way, -4.25f, true, -1.0f, true, true},
        {"two-way, the negative side with the lane", two_way, -4.25f, false, -1.0f, false, false},
        {"two-way, 1.5 m off: the centre region", two_way, -1.5f, true, 0.0f, false, false},
        {"two-way, on the centre line", two_way, 0.0f, false, 0.0f, false, false},
        {"one-way, the positive side", one_way, 200.0f + 4.25f, true, 3.0f, false, false},
        {"one-way, the negative side", one_way, 200.0f - 4.25f, true, 2.0f, false, false},
        {"one-way, against the lane", one_way, 200.0f + 4.25f, false, 3.0f, true, true},
        {"one-way, against it within n + 2 lanes", one_way, 200.0f + 8.75f, false, 4.0f, true, true},
        {"one-way, against it beyond n + 2 lanes", one_way, 200.0f + 15.5f, false, 5.5f, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The offence counter and the partner count add up across calls, so both start at 0 for
        // each case.
        police->reset_offences();
        traffic.partner_clears = 0;
        process->last_delta = 0.25;
        player->ground = c.road;
        player->placement = placement_t(vec3_t(50, 0, c.z), facing(c.along_x));
        const float lane = game->get_player_lane();
        EXPECT_NEAR(lane, c.lane, 1e-4f);
        // A second call with nothing changed shows that the question has its side effects each
        // time: two calls of 0.25 s make the expected 0.5, and the partner is cleared twice.
        game->get_player_lane();
        EXPECT_FLOAT_EQ(police->counters[POLICE_WRONG_WAY], c.offence ? 0.5f : 0.0f) << "every frame, the frame time";
        EXPECT_EQ(traffic.partner_clears, c.partner_cleared ? 2 : 0);
    }
}

TEST_F(player_lane_test, off_the_roads_and_on_a_road_without_a_look_the_lane_is_0_without_an_offence)
{
    road_item_u* no_look = add_road(vec3_t(0, 0, 0), vec3_t(100, 0, 0), LOOK_NONE);
    test_item_u* building = add_item(9);
    // The building gets two nodes just like a road, so it is not a missing node that makes its
    // lane 0.
    building->set_node(0, add_node(vec3_t(0, 0, 0)));
    building->set_node(1, add_node(vec3_t(100, 0, 0)));
    road_item_u* dead = dead_road();
    for (kdop_item_u* ground : std::initializer_list<kdop_item_u*>{nullptr, building, no_look, dead}) {
        EXPECT_EQ(lane_at(ground, 8.0f), 0.0f);
        EXPECT_EQ(police->counters[POLICE_WRONG_WAY], 0.0f);
        EXPECT_EQ(traffic.partner_clears, 0);
    }
    player->vehicle = false;
    // At 8 m off the centre of this road the truck would have a lane, so the missing vehicle alone
    // makes the answer 0.
    road_item_u* two_way = add_road(vec3_t(0, 0, 0), vec3_t(100, 0, 0), LOOK_TWO_WAY);
    EXPECT_EQ(lane_at(two_way, 8.0f), 0.0f) << "no vehicle";
    EXPECT_EQ(game->get_road_look_lanes(nullptr), 0) << "no item";
    unit_base_t::release_link(dead);
}

TEST_F(player_lane_test, the_adjacent_roads_centre_region_blends_in_by_1_minus_m)
{
    road_item_u* road = add_road(vec3_t(0, 0, 0), vec3_t(100, 0, 0), LOOK_TWO_WAY);
    road_item_u* wide = add_road(vec3_t(0, 0, 50), vec3_t(100, 0, 50), LOOK_WIDE);
    road_item_u* no_look = add_road(vec3_t(0, 0, 80), vec3_t(100, 0, 80), LOOK_NONE);
    node_item_u* start = road->get_node(0);
    // At the middle (m = 0.5) the centre region is 2 + 0.5 x (3 - 2) = 2.5 m.
    start->forward_edge.set(wide);
    // (4.75 - 2.5) / 4.5 + 0.5 = 1, while the road's own 2 m would give about 1.11, so the result
    // tells whether the adjacent road was blended in.
    EXPECT_NEAR(lane_at(road, 4.75f), 1.0f, 1e-4f);
    // An adjacent road without a look counts as none: 2 m.
    start->forward_edge.set(no_look);
    EXPECT_NEAR(lane_at(road, 4.75f), (4.75f - 2.0f) / 4.5f + 0.5f, 1e-4f);
    // A link back to the road itself leaves the centre region at its own 2 m.
    start->forward_edge.set(road);
    EXPECT_NEAR(lane_at(road, 4.75f), (4.75f - 2.0f) / 4.5f + 0.5f, 1e-4f);
}

TEST_F(player_lane_test, the_look_length_node_and_link_accessors)
{
    road_item_u* two_way = add_road(vec3_t(0, 0, 0), vec3_t(100, 0, 0), LOOK_TWO_WAY);
    // The start lies off the origin, so that its position cannot be mistaken for the (0, 0, 0)
    // returned for a null item.
    road_item_u* one_way = add_road(vec3_t(5, 1, 2), vec3_t(100, 0, 0), LOOK_ONE_WAY);
    road_item_u* no_look = add_road(vec3_t(0, 0, 0), vec3_t(100, 0, 0), LOOK_NONE);
    EXPECT_EQ(game->get_road_look_lanes(two_way), 2);
    EXPECT_FALSE(game->is_road_look_one_way(two_way));
    EXPECT_EQ(game->get_road_look_lanes(one_way), 3);
    EXPECT_TRUE(game->is_road_look_one_way(one_way));
    EXPECT_EQ(game->get_road_look_lanes(no_look), 0);
    EXPECT_FALSE(game->is_road_look_one_way(no_look));
    EXPECT_NEAR(road_item_length(two_way), 100.0f, 0.01f);
    EXPECT_EQ(road_item_length(add_item(9)), 0.0f);
    EXPECT_EQ(item_node_position(one_way), vec3_t(5, 1, 2));
    EXPECT_EQ(item_node_position(nullptr), vec3_t(0, 0, 0));

    node_item_u* node = add_node(vec3_t(0, 0, 0));
    EXPECT_EQ(linked_item_type(node), 0u) << "an empty link";
    road_item_u* dead = dead_road();
    node->forward_edge.set(dead);
    EXPECT_EQ(linked_item_type(node), 0u) << "a dead item";
    unit_base_t::release_link(dead);
    node->forward_edge.set(two_way);
    EXPECT_EQ(linked_item_type(node), uint32_t(ITEM_TYPE_ROAD));
    EXPECT_EQ(linked_item_type(nullptr), 0u);
}

TEST_F(player_lane_test, a_ramp_with_a_slope_of_at_most_1_keeps_its_base)
{
    // Up to a slope of 1 either way the base is returned whatever t is. Beyond that the value is
    // base + slope x t, so 2 + 1.01 x 0.5 = 2.505 and 2 - 1.01 x 1 = 0.99. The height is the same
    // result times 0.01, for example 0.02505.
    const struct {
        float base, slope, t;
        float side, height;
    } cases[] = {
        {2.0f, 1.0f, 0.5f, 2.0f, 0.02f},      {2.0f, -1.0f, 1.0f, 2.0f, 0.02f},
        {2.0f, 1.01f, 0.5f, 2.505f, 0.02505f}, {2.0f, -1.01f, 1.0f, 0.99f, 0.0099f},
        {-3.0f, 0.0f, 0.7f, -3.0f, -0.03f},
    };
    for (const auto& c : cases) {
        lane_ramps_t ramps;
        ramps.side_base = ramps.height_base = c.base;
        ramps.side_slope = ramps.height_slope = c.slope;
        EXPECT_NEAR(lane_offset_at(ramps, c.t), c.side, 1e-5f) << c.slope;
        EXPECT_NEAR(height_offset_at(ramps, c.t), c.height, 1e-6f) << c.slope;
    }
}

}  // namespace
}  // namespace zelvo
