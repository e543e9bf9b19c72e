// The cut plane item: its record, the side test and the cut against the camera's side,
// a plane without direction, the second node it places, its bounds and its editor line.
#include "game/world/points/cut_plane_item.h"

#include "points_fixture.h"
#include "zxshared/render/matrix_stack.h"

namespace zelvo {
namespace {

// The camera set through the gfx functions outlives a single test, so it is reset on both sides of
// each one. Without that, a camera placed by one test would decide the camera side in the next.
class cut_plane_item : public points_test {
protected:
    void SetUp() override
    {
        points_test::SetUp();
        gfx_camera_reset();
    }
    void TearDown() override
    {
        gfx_camera_reset();
        points_test::TearDown();
    }
    // A plane from a to b with its lines computed as after a load.
    cut_plane_item_u* plane(const vec3_t& a, const vec3_t& b)
    {
        // Both nodes have to be set before after_load, because the lines are computed from their
        // positions.
        cut_plane_item_u* item = add_point_item<cut_plane_item_u>();
        item->set_node(0, add_node(a));
        item->set_node(1, add_node(b));
        item->after_load();
        return item;
    }
    // Moves the camera to position.
    static void place_camera(const vec3_t& position)
    {
        gfx_camera_reset();
        // The camera is moved by shifting the world the opposite way, hence the minus. Reading the
        // position back catches a wrong sign. A failed ASSERT here leaves only this helper, so the
        // calling test still goes on.
        gfx_camera_translate(-position);
        vec3_t camera;
        gfx_get_camera(&camera);
        ASSERT_TRUE(near(camera, position));
    }
};

TEST_F(cut_plane_item, records_hold_both_node_indices_and_read_back_the_same)
{
    // This node takes index 0 and is not used by the item, so a and b get the indices 1 and 2 and
    // neither can be mistaken for a zeroed field.
    add_node(vec3_t(0, 0, 0));
    node_item_u* a = add_node(vec3_t(0, 0, 0));
    node_item_u* b = add_node(vec3_t(10, 0, 0));
    cut_plane_item_u* item = add_point_item<cut_plane_item_u>();
    item->set_node(0, a);
    item->set_node(1, b);
    item->item_flags = 9;
    const std::vector<uint8_t> bytes = save(item);
    // The item's own part follows the common point fields: the index of node 0 at offset 0 and
    // that of node 1 at offset 4.
    ASSERT_EQ(bytes.size(), POINT_FIELDS + CUT_PLANE_RECORD_BYTES);
    EXPECT_EQ(record_u32(bytes, 0), uint32_t(ITEM_TYPE_CUT_PLANE));
    EXPECT_EQ(record_u32(bytes, POINT_FIELDS), 1u);
    EXPECT_EQ(record_u32(bytes, POINT_FIELDS + 4), 2u);

    // Loading into a second item of the same world must find the very same node objects, as the
    // indices refer to the world's node list. Saving it again then has to give identical bytes.
    cut_plane_item_u* loaded = add_point_item<cut_plane_item_u>();
    ASSERT_TRUE(load(loaded, bytes));
    EXPECT_EQ(loaded->get_node(0), a);
    EXPECT_EQ(loaded->get_node(1), b);
    EXPECT_EQ(loaded->get_node(2), nullptr);
    EXPECT_EQ(save(loaded), bytes);
    loaded->after_load();
    EXPECT_EQ(loaded->side(vec3_t(5, 0, 3)), 1) << "lines computed by after_load";

    // The cut is the number of bytes kept of the item's own part. With 0 or 3 the first index is
    // incomplete; with 4 or 7 it is whole but the second is not. A failed load therefore keeps
    // node 0 when its index could still be read.
    const struct {
        size_t cut;
        bool has_first;
    } cuts[] = {{0, false}, {3, false}, {4, true}, {7, true}};
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.cut);
        cut_plane_item_u* short_one = add_point_item<cut_plane_item_u>();
        EXPECT_FALSE(load(short_one, std::vector<uint8_t>(bytes.begin(), bytes.begin() + POINT_FIELDS + c.cut)));
        EXPECT_EQ(short_one->get_node(0) != nullptr, c.has_first);
        EXPECT_EQ(short_one->get_node(1), nullptr);
    }

    // Three nodes exist already, so the empty slot gets index 3 and the list ends at 4.
    add_empty_node_slots(1);
    std::vector<uint8_t> changed = bytes;
    record_put_u32(&changed, POINT_FIELDS, WORLD_INDEX_NONE);
    record_put_u32(&changed, POINT_FIELDS + 4, 3);
    cut_plane_item_u* partial = add_point_item<cut_plane_item_u>();
    ASSERT_TRUE(load(partial, changed));
    EXPECT_EQ(partial->get_node(0), nullptr) << "-1 leaves no node";
    EXPECT_EQ(partial->get_node(1), node_at(3)) << "an empty slot gets a node";
    record_put_u32(&changed, POINT_FIELDS + 4, 0);
    // The last argument is the base added to stored indices: 0 + 4 = 4 is the first index past the
    // end of the list. The first index stays "none" whatever the base, so it is the second one
    // that fails.
    EXPECT_FALSE(load(add_point_item<cut_plane_item_u>(), changed, 4)) << "past the end";
    EXPECT_TRUE(log.contains("node index 0 (base 4)"));
}

TEST_F(cut_plane_item, points_lie_on_either_side_between_the_nodes_and_on_none_beyond_them)
{
    cut_plane_item_u* item = plane(vec3_t(0, 0, 0), vec3_t(10, 0, 0));
    // The plane runs along x from 0 to 10, with +z as side 1 and -z as side -1. A point exactly on
    // the line counts as side 1, the ends x = 0 and x = 10 still count as between the nodes, and
    // height plays no part, as y = 99 shows.
    const struct {
        vec3_t point;
        int32_t side;
    } cases[] = {
        {{5, 0, 3}, 1},  {{5, 0, -3}, -1}, {{-1, 0, 3}, 0}, {{11, 0, 3}, 0},
        {{5, 0, 0}, 1},  {{0, 0, -3}, -1}, {{10, 0, 3}, 1}, {{5, 99, -3}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y << ", " << c.point.z);
        EXPECT_EQ(item->side(c.point), c.side);
    }
}

TEST_F(cut_plane_item, the_camera_side_decides_what_is_cut)
{
    cut_plane_item_u* item = plane(vec3_t(0, 0, 0), vec3_t(10, 0, 0));
    // What lies across the plane from the camera is cut. A camera at z = 20 is on side 1, so the
    // point at z = -3 is cut and the one at z = 3 stays. A camera beyond an end has side 0 and
    // nothing is cut.
    const struct {
        vec3_t camera;
        int32_t camera_side;
        bool cuts_far_side;  // a point at side -1
        bool cuts_near_side; // a point at side +1
    } cases[] = {
        {{5, 2, 20}, 1, true, false},
        {{5, 2, -20}, -1, false, true},
        {{-5, 2, 20}, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.camera_side);
        place_camera(c.camera);
        // The camera's side is taken in this call, so the camera must be placed before it and
        // is_cut asked after it.
        item->build_segments(false);
        EXPECT_EQ(item->camera_side, c.camera_side);
        EXPECT_EQ(item->is_cut(vec3_t(5, 0, -3)), c.cuts_far_side);
        EXPECT_EQ(item->is_cut(vec3_t(5, 0, 3)), c.cuts_near_side);
        EXPECT_FALSE(item->is_cut(vec3_t(-1, 0, 3))) << "a point beyond an end";
    }
}

TEST_F(cut_plane_item, two_nodes_at_one_ground_position_give_a_plane_that_cuts_nothing)
{
    // The nodes differ only in height, so the direction on the ground has length zero. Dividing by
    // that length would give NaN, which the last check rules out.
    cut_plane_item_u* item = plane(vec3_t(4, 0, 4), vec3_t(4, 30, 4));
    for (const vec3_t& point : {vec3_t(4, 0, 4), vec3_t(5, 0, 3), vec3_t(0, 0, 0)}) {
        EXPECT_EQ(item->side(point), 0);
        EXPECT_FALSE(item->is_cut(point));
    }
    place_camera(vec3_t(5, 0, 20));
    item->build_segments(false);
    EXPECT_EQ(item->camera_side, 0);
    EXPECT_FALSE(std::isnan(item->wall_line.a));
}

TEST_F(cut_plane_item, placing_on_a_node_adds_the_second_node_and_refresh_pads_the_bounds)
{
    add_node(vec3_t(0, 0, 0));
    node_item_u* a = add_node(vec3_t(100, 2, 50));
    cut_plane_item_u* item = add_point_item<cut_plane_item_u>();
    // With no second node given, the item makes one at an offset of (5, 0, 5) from the first. Two
    // nodes exist already, so the new one lands at index 2.
    item->set_nodes(a, nullptr);
    ASSERT_EQ(world->nodes.count, 3u);
    node_item_u* b = node_at(2);
    EXPECT_EQ(item->get_node(1), b);
    EXPECT_TRUE(near(b->position, vec3_t(105, 2, 55)));
    EXPECT_EQ(a->forward_edge.get(), item);
    EXPECT_EQ(b->forward_edge.get(), item);
    EXPECT_TRUE(a->node_flags & NODE_FLAG_START);

    item->refresh();
    // Node 0 padded by 10, node 1 by 5; both lie at (x-z)/2 = 25.
    const float lo[5] = {90, -8, 40, 75 - 10, 25 - 10};
    // Axis 3 is (x+z)/2, 75 at node 0 and 80 at node 1, so both padded spans end at 85. On each
    // axis the span of node 1 lies within that of node 0, for example 100 to 110 within 90 to 110
    // on x, which is why node 0 alone gives the limits.
    const float hi[5] = {110, 12, 60, 80 + 5, 25 + 10};
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
        SCOPED_TRACE(axis);
        EXPECT_FLOAT_EQ(item->bounds.min[axis], lo[axis]);
        EXPECT_FLOAT_EQ(item->bounds.max[axis], hi[axis]);
    }
    // The plane now runs diagonally along (5, 5). The point is at (1, 2) from node 0, and 5 * 2 -
    // 5 * 1 = 5 is positive, hence side 1.
    EXPECT_EQ(item->side(vec3_t(101, 0, 52)), 1) << "refresh computes the lines";
    EXPECT_EQ(item->edit_properties(1), -1);
    EXPECT_EQ(item->get_tree_index(), 2);
    EXPECT_STREQ(item->get_type_name(), "Cut plane");

    cut_plane_item_u* copy = add_point_item<cut_plane_item_u>();
    item->item_flags = 4;
    item->lod_class = 3;
    // Flags and the level of detail class are copied but the nodes are not, so a copy still has to
    // be given nodes of its own.
    copy->copy_properties(item);
    EXPECT_EQ(copy->item_flags, 4u);
    EXPECT_EQ(copy->lod_class, 3u);
    EXPECT_EQ(copy->get_node(0), nullptr);

    item->draw_debug();
    const std::vector<drawn_line_t> drawn = lines();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].colour, 0xFF00EFFFu);
    ASSERT_EQ(drawn[0].points.size(), 2u);
    EXPECT_TRUE(near(drawn[0].points[0], a->position));
    EXPECT_TRUE(near(drawn[0].points[1], b->position));
}

}  // namespace
}  // namespace zelvo
