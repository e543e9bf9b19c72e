// The road item: a new road, linking, its neighbour, the tunnel railing, and its curve
// and side placements.
#include <cmath>

#include "game/world/items/item_factory.h"
#include "game/world/roads/tests/road_world.h"

namespace zelvo {
namespace {

// Checks a single road item: the values it starts with, how it ties itself to its nodes, which
// road it reports as next, and the points and directions it computes along its curve. The fixture
// adds nothing of its own; the helpers of road_world make the nodes and roads. Most tests link a
// road to two nodes first, because without both of them the curve queries return false and zero
// their outputs. Side placements also depend on the road type, so that test calls load_world_data
// before it asks for them.
class road_item : public road_world {};

// Compares axis by axis with a tolerance of 1 mm in metres, and names the axis that is off.
void expect_near(const vec3_t& actual, const vec3_t& expected)
{
    for (unsigned i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-3f) << "axis " << i;
}

TEST_F(road_item, a_new_road_has_the_defaults_of_its_kind)
{
    kdop_item_u* item = item_create(ITEM_TYPE_ROAD);
    ASSERT_NE(item, nullptr);
    // Checked before the cast below, which is valid only if the factory really made a road_item_u.
    ASSERT_EQ(item->get_descriptor(), &road_item_u::unit_descriptor);
    const road_item_u* road = static_cast<road_item_u*>(item);
    EXPECT_EQ(road->get_type(), ITEM_TYPE_ROAD);
    EXPECT_STREQ(road->get_type_name(), "Road");
    EXPECT_EQ(road->get_tree_index(), 0);
    EXPECT_EQ(road->get_node_count(), 2u);
    EXPECT_EQ(road->road_id, 0xFFFFFFFFu);
    EXPECT_EQ(road->road_type, 0u);
    EXPECT_EQ(road->length, 0.0f);
    for (const road_side_t& side : road->sides) {
        // 0xFFFF stands for none in these index fields, as 0 is a usable index.
        EXPECT_EQ(side.railing, 0xFFFF);
        EXPECT_EQ(side.model, 0xFFFF);
        EXPECT_EQ(side.vegetation, 0xFFFF);
        EXPECT_EQ(side.sidewalk, 0xFFFF);
        EXPECT_EQ(side.quad_count, 8);
        EXPECT_EQ(side.profile_coef, 1.0f);
        EXPECT_EQ(side.model_distance, 4000);
        EXPECT_EQ(side.height_offset, 0);
    }
    // The test created the item itself, so it also disposes of it.
    unit_base_t::discard(item);
}

TEST_F(road_item, set_nodes_links_the_road_and_takes_its_length)
{
    node_item_u* a = add_node(vec3_t(0, 0, 0));
    node_item_u* b = add_node(vec3_t(30, 0, 40));
    // The unit vector along the chord from (0, 0, 0) to (30, 0, 40). With both directions on the
    // chord the curve is straight, and its length is sqrt(900 + 1600) = 50.
    a->direction = b->direction = vec3_t(0.6f, 0, 0.8f);
    road_item_u* road = add_road();
    road->set_nodes(a, b);
    EXPECT_EQ(road->get_node(0), a);
    EXPECT_EQ(road->get_node(1), b);
    // An index past the last node gives null.
    EXPECT_EQ(road->get_node(2), nullptr);
    // The link runs both ways: the road is the forward edge of its start node and the backward
    // edge of its end node. get_next_road depends on this, as it looks at the forward edge of node
    // 1.
    EXPECT_EQ(a->forward_edge.get(), road);
    EXPECT_EQ(b->backward_edge.get(), road);
    EXPECT_NEAR(road->length, 50.0f, 1e-3f);

    road->set_nodes(a, nullptr);
    EXPECT_TRUE(log.contains("set_nodes needs two nodes"));
    EXPECT_EQ(road->get_node(1), b) << "a refused call keeps the nodes";
}

TEST_F(road_item, the_next_road_is_a_live_road_at_the_end_nodes_forward_edge)
{
    enum next_t { ROAD, PREFAB, DEAD_ROAD, NONE, TYPE_2_OF_ANOTHER_CLASS };
    for (next_t next : {ROAD, PREFAB, DEAD_ROAD, NONE, TYPE_2_OF_ANOTHER_CLASS}) {
        SCOPED_TRACE(int(next));
        road_item_u* road = add_straight_road(vec3_t(0, 0, 0), vec3_t(10, 0, 0));
        node_item_u* end = road->get_node(1);
        road_item_u* following = nullptr;
        if (next == ROAD || next == DEAD_ROAD) {
            following = add_road();
            end->forward_edge.set(following);
            // The edge was set before the road is destroyed, so the lookup meets an edge whose
            // road is gone and has to return null.
            if (next == DEAD_ROAD) following->destroy();
        } else if (next == PREFAB) {
            end->forward_edge.set(add_item(ITEM_TYPE_PREFAB, 4));
        } else if (next == TYPE_2_OF_ANOTHER_CLASS) {
            // The type number is that of a road but the object is not a road_item_u. Going by the
            // number alone would hand out an item of the wrong class.
            end->forward_edge.set(add_item(ITEM_TYPE_ROAD));
        }
        EXPECT_EQ(road->get_next_road(), next == ROAD ? following : nullptr);
    }
    road_item_u* lone = add_road();
    EXPECT_EQ(lone->get_next_road(), nullptr) << "a road without nodes";
}

TEST_F(road_item, the_tunnel_railing_on_either_side_counts)
{
    const struct {
        // Railing 18 counts on one side or both; the pair 17 and 19 makes sure that its neighbours
        // do not.
        uint16_t right, left;
        bool expected;
    } cases[] = {{0xFFFF, 0xFFFF, false}, {18, 0xFFFF, true}, {0xFFFF, 18, true}, {17, 19, false}, {18, 18, true}};
    road_item_u* road = add_road();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.right << " " << c.left);
        road->sides[0].railing = c.right;
        road->sides[1].railing = c.left;
        EXPECT_EQ(road->has_railing_18(), c.expected);
    }
}

TEST_F(road_item, the_middle_and_the_side_placements_of_a_straight_road)
{
    load_world_data();
    road_item_u* road = add_straight_road(vec3_t(0, 0, 0), vec3_t(100, 0, 0));
    ASSERT_NEAR(road->length, 100.0f, 1e-3f);
    // In centimetres: 20 becomes 0.2 m and -30 becomes -0.3 m in the placements below.
    road->sides[0].height_offset = 20;
    road->sides[1].height_offset = -30;

    vec3_t point, tangent;
    ASSERT_TRUE(road->get_curve_middle(&point, &tangent));
    expect_near(point, vec3_t(50, 0, 0));
    expect_near(tangent, vec3_t(1, 0, 0));

    placement_t right, left;
    ASSERT_TRUE(road->get_side_placement(&right, 0.5f, false));
    // Travel is along +x, so right is +z. Both placements lie 4 m from the centre line, and the
    // left one faces backwards.
    expect_near(right.position, vec3_t(50, 0.2f, 4));
    expect_near(right.rotation.get_cartes(), vec3_t(1, 0, 0));
    ASSERT_TRUE(road->get_side_placement(&left, 0.5f, true));
    expect_near(left.position, vec3_t(50, -0.3f, -4));
    expect_near(left.rotation.get_cartes(), vec3_t(-1, 0, 0));
    // The absolute value is taken because a half turn may come out as 180 or -180 degrees.
    EXPECT_NEAR(std::fabs((left.rotation.get_delta(right.rotation)).get_rotation()), 180.0f, 1e-2f);

    road->road_type = 2;  // past the two looks
    for (bool other_side : {false, true}) {
        placement_t on_curve;
        // A type without a look still succeeds but falls back to the curve itself: a quarter of
        // 100 m gives x = 25, with no sideways or height offset and no turn for the other side.
        ASSERT_TRUE(road->get_side_placement(&on_curve, 0.25f, other_side));
        expect_near(on_curve.position, vec3_t(25, 0, 0));
        expect_near(on_curve.rotation.get_cartes(), vec3_t(1, 0, 0));
    }
}

TEST_F(road_item, a_road_without_both_nodes_has_no_curve)
{
    road_item_u* road = add_road();
    road->set_node(0, add_node(vec3_t(1, 2, 3)));
    // Filled with values other than zero, so the checks show that a failed call clears its outputs
    // and does not leave them as they were.
    vec3_t point(9, 9, 9), tangent(9, 9, 9);
    EXPECT_FALSE(road->get_curve_middle(&point, &tangent));
    EXPECT_EQ(point, vec3_t(0, 0, 0));
    EXPECT_EQ(tangent, vec3_t(0, 0, 0));
    placement_t placement(vec3_t(9, 9, 9), quat_t(0, 1, 0, 0));
    EXPECT_FALSE(road->get_side_placement(&placement, 0.5f, false));
    EXPECT_EQ(placement.position, vec3_t(0, 0, 0));
    // The rotation is cleared to the zero quaternion, not to the identity, so it must not be used
    // as a rotation.
    EXPECT_TRUE(placement.rotation.is_zero());
}

}  // namespace
}  // namespace zelvo
