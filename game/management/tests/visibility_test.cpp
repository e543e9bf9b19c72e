// The view volumes, the item trees and their walks in the visibility pass, and the box,
// decal and cut queries, over test items that record their segment steps.
#include <gtest/gtest.h>

#include <set>

#include "game/management/item_tree_walk.h"
#include "game/world/network/node_item.h"
#include "game/world/points/cut_plane_item.h"
#include "world_map_fixture.h"
#include "zxshared/render/matrix_stack.h"
#include "zxshared/render/view_stack.h"

namespace zelvo {
namespace {

const mat4_t identity = [] {
    mat4_t m{};
    for (unsigned i = 0; i < 4; ++i) m.m[i * 4 + i] = 1.0f;
    return m;
}();

void expect_volume(const kdop_t& volume, const float (&min)[KDOP_AXES], const float (&max)[KDOP_AXES])
{
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
        EXPECT_NEAR(volume.min[axis], min[axis], 1e-3f) << "axis " << axis;
        EXPECT_NEAR(volume.max[axis], max[axis], 1e-3f) << "axis " << axis;
    }
}

TEST(view_volumes, a_camera_at_the_origin_looking_down_minus_z_boxes_its_frustum_at_four_depths)
{
    kdop_t inner[WORLD_VIEW_VOLUMES];
    kdop_t outer[WORLD_VIEW_VOLUMES];
    world_view_volumes(inner, outer, identity, vec3_t(0, 0, 0), 90.0f, 800.0f, 600.0f, 550.0f);
    expect_volume(inner[0], {-550, -412.5f, -550, -550, -275}, {550, 412.5f, 0, 275, 550});
    const struct {
        float draw_distance;
        float depths[WORLD_VIEW_VOLUMES];
    } cases[] = {{550, {550, 1100, 1650, 2200}}, {1100, {1100, 1100, 1650, 2200}}};
    for (const auto& c : cases) {
        world_view_volumes(inner, outer, identity, vec3_t(0, 0, 0), 90.0f, 800.0f, 600.0f, c.draw_distance);
        for (unsigned v = 0; v < WORLD_VIEW_VOLUMES; ++v) {
            SCOPED_TRACE(testing::Message() << c.draw_distance << " volume " << v);
            const float d = c.depths[v];
            const float o = d * 1.31f;
            expect_volume(inner[v], {-d, -0.75f * d, -d, -d, -d / 2}, {d, 0.75f * d, 0, d / 2, d});
            expect_volume(outer[v], {-o, -0.75f * o, -o, -o, -o / 2}, {o, 0.75f * o, 0, o / 2, o});
        }
    }
}

TEST(view_volumes, two_hulls_overlap_while_they_touch_on_every_axis)
{
    kdop_t a;
    a.set_box({0, 0, 0}, {1, 1, 1});
    kdop_t b;
    b.set_box({1, 0, 0}, {2, 1, 1});
    EXPECT_TRUE(kdop_overlaps(a, b));
    b.set_box({1.001f, 0, 0}, {2, 1, 1});
    EXPECT_FALSE(kdop_overlaps(a, b));
    EXPECT_FALSE(kdop_overlaps(a, kdop_t())) << "the empty hull meets nothing";
}

class visibility : public world_map_test {
protected:
    void SetUp() override
    {
        world_map_test::SetUp();
        gfx_view_reset();
        viewport_t view;
        view.rect = rect_t{0.0f, 800.0f, 600.0f, 0.0f};
        view.fov = 90.0f;
        gfx_view_push(&view);
    }
    void TearDown() override
    {
        gfx_view_reset();
        world_map_test::TearDown();
    }
    // A test item of code, a cube of half size 1 around centre.
    map_test_item_u* at(uint32_t code, const vec3_t& centre, const char* label = "")
    {
        return add_box_item(code, centre - vec3_t(1, 1, 1), centre + vec3_t(1, 1, 1), label);
    }
    // The items a walk of the tree against everything reaches.
    std::set<const kdop_item_u*> tree_items(unsigned kind)
    {
        kdop_t all;
        all.set_box({-1e30f, -1e30f, -1e30f}, {1e30f, 1e30f, 1e30f});
        std::set<const kdop_item_u*> out;
        item_tree_walk(*world, kind, all, [&](kdop_item_u* item) {
            out.insert(item);
            return true;
        });
        return out;
    }
    void frame()
    {
        world->update();
        world->update_visibility();
    }
};

TEST_F(visibility, each_kind_lands_in_its_tree_and_a_leaf_bounds_the_union_of_its_items)
{
    map_test_item_u* road = at(ITEM_TYPE_ROAD, {0, 0, -10});
    map_test_item_u* model = at(ITEM_TYPE_MODEL, {40, 0, -10});
    map_test_item_u* city = at(ITEM_TYPE_CITY, {0, 0, -10});
    map_test_item_u* cut = at(ITEM_TYPE_CUT_PLANE, {0, 0, -10});
    world->rebuild_item_trees();
    EXPECT_EQ(tree_items(WORLD_GEOMETRY_TREE), (std::set<const kdop_item_u*>{road, model}));
    EXPECT_EQ(tree_items(WORLD_MARKER_TREE), std::set<const kdop_item_u*>{city});
    EXPECT_EQ(tree_items(WORLD_CUT_TREE), std::set<const kdop_item_u*>{cut});

    // Items within the least extent share one leaf: the root.
    world->clear_map();
    map_test_item_u* a = add_box_item(ITEM_TYPE_ROAD, {0, 0, 0}, {0.2f, 0.1f, 0.2f});
    map_test_item_u* b = add_box_item(ITEM_TYPE_ROAD, {0.5f, 0, 0.4f}, {0.6f, 0.3f, 0.5f});
    world->rebuild_item_trees();
    const kdop_t* root = static_cast<const kdop_t*>(world->item_trees[WORLD_GEOMETRY_TREE]);
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(root->is_leaf());
    ASSERT_EQ(kdop_leaf_count(root), 2);
    kdop_t both = a->bounds;
    both.extend(b->bounds);
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
        EXPECT_EQ(root->min[axis], both.min[axis]) << axis;
        EXPECT_EQ(root->max[axis], both.max[axis]) << axis;
    }
}

TEST_F(visibility, without_trees_the_pass_and_the_queries_do_nothing)
{
    map_test_item_u* road = at(ITEM_TYPE_ROAD, {0, 0, -10});
    at(ITEM_TYPE_CITY, {0, 0, -10});
    frame();
    world->query_box({0, 0, -10}, {5, 5, 5});
    EXPECT_TRUE(events.empty());
    world->rebuild_item_trees();
    frame();
    EXPECT_EQ(events_of(road), std::vector<std::string>{"build"});
}

TEST_F(visibility, the_marker_walk_stops_at_the_budget_while_the_geometry_walk_goes_on_over_it)
{
    map_test_item_u* markers[3];
    for (unsigned i = 0; i < 3; ++i) markers[i] = at(ITEM_TYPE_CITY, {0, 0, -10.0f - 30.0f * float(i)});
    map_test_item_u* roads[2] = {at(ITEM_TYPE_ROAD, {0, 0, -10}), at(ITEM_TYPE_ROAD, {50, 0, -100})};
    world->rebuild_item_trees();
    step_cost_ms = 15.0;
    frame();
    unsigned built = 0;
    for (map_test_item_u* marker : markers) {
        const std::vector<std::string> done = events_of(marker);
        if (done.empty()) continue;
        ++built;
        EXPECT_EQ(done[0], "build") << "the budget was not spent before either step";
    }
    EXPECT_EQ(built, 2u) << "the third marker comes after 30 ms of a 20 ms budget";
    for (map_test_item_u* road : roads) EXPECT_EQ(events_of(road), std::vector<std::string>{"build over"});
    EXPECT_DOUBLE_EQ(world->query_time, 60.0);
}

TEST_F(visibility, items_are_built_within_the_inner_volume_of_their_class_and_classes_past_3_count_as_3)
{
    const struct {
        uint8_t lod_class;
        float depth;
        bool is_built;
    } cases[] = {
        {0, 500, true}, {0, 600, false}, {1, 600, false}, {2, 1000, true}, {4, 2150, true},
        {4, 2300, false}, {10, 2150, true}, {10, 2300, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "class byte " << int(c.lod_class) << " at " << c.depth);
        world->clear_map();
        events.clear();
        map_test_item_u* road = at(ITEM_TYPE_ROAD, {0, 0, -c.depth});
        road->lod_class = c.lod_class;
        world->rebuild_item_trees();
        frame();
        EXPECT_EQ(!events_of(road).empty(), c.is_built);
    }
}

TEST_F(visibility, markers_join_the_active_list_leave_it_a_frame_after_the_view_and_flag_4_keeps_them_drawn)
{
    map_test_item_u* marker = at(ITEM_TYPE_SERVICES, {0, 0, -20});
    map_test_item_u* pinned = at(ITEM_TYPE_SERVICES, {0, 0, -30});
    pinned->item_state |= ITEM_STATE_ALWAYS_ACTIVE;
    world->rebuild_item_trees();
    frame();
    EXPECT_EQ(events_of(marker), (std::vector<std::string>{"build", "extras"}));
    EXPECT_EQ(world->active_markers.count, 2u);
    EXPECT_TRUE(marker->item_state & ITEM_STATE_ACTIVE);

    for (map_test_item_u* item : {marker, pinned}) item->bounds.set_box({0, 0, 5000}, {1, 1, 5001});
    world->rebuild_item_trees();
    events.clear();
    frame();
    EXPECT_TRUE(events_of(marker).empty()) << "flagged, not drawn, in the frame it left";
    EXPECT_TRUE(marker->item_state & ITEM_STATE_LEAVING);
    EXPECT_EQ(events_of(pinned), std::vector<std::string>{"extras"});
    events.clear();
    frame();
    EXPECT_EQ(events_of(marker), std::vector<std::string>{"release"});
    EXPECT_EQ(marker->item_state & (ITEM_STATE_ACTIVE | ITEM_STATE_LEAVING), 0);
    ASSERT_EQ(world->active_markers.count, 1u);
    EXPECT_EQ(world->active_markers.data[0], pinned);
    EXPECT_EQ(events_of(pinned), std::vector<std::string>{"extras"});
}

// A wall from (-100, 0, -50) to (100, 0, -50): the camera at the origin stands before it.
cut_plane_item_u* add_wall(base_ctrl_u* world, node_item_u* a, node_item_u* b)
{
    cut_plane_item_u* cut = static_cast<cut_plane_item_u*>(cut_plane_item_u::create_instance(world->get_system()));
    cut->add_ref();
    cut->set_owned(true);
    world->items.append(cut);
    cut->set_node(0, a);
    cut->set_node(1, b);
    cut->after_load();
    cut->refresh();
    return cut;
}

TEST_F(visibility, markers_behind_a_cut_plane_in_view_lose_flag_2_unless_they_are_cities)
{
    add_wall(world, add_node({-100, 0, -50}), add_node({100, 0, -50}));
    node_item_u* behind = add_node({0, 0, -100});
    map_test_item_u* service = at(ITEM_TYPE_SERVICES, {0, 0, -100});
    map_test_item_u* city = at(ITEM_TYPE_CITY, {0, 0, -100});
    for (map_test_item_u* item : {service, city}) {
        item->node_count = 1;
        item->set_node(0, behind);
        item->item_state |= ITEM_STATE_ACTIVE;
    }
    world->rebuild_item_trees();
    frame();
    EXPECT_EQ(world->cut_planes_in_view.count, 1u);
    EXPECT_EQ(service->item_state & ITEM_STATE_ACTIVE, 0);
    EXPECT_TRUE(city->item_state & ITEM_STATE_ACTIVE);
    EXPECT_TRUE(events_of(service).empty());
    EXPECT_TRUE(events_of(city).empty());
}

TEST_F(visibility, the_cut_test_needs_every_node_behind_one_listed_plane)
{
    cut_plane_item_u* wall = add_wall(world, add_node({-100, 0, -50}), add_node({100, 0, -50}));
    wall->build_segments(false);
    node_item_u* behind = add_node({0, 0, -100});
    node_item_u* before = add_node({0, 0, -10});
    map_test_item_u* item = at(ITEM_TYPE_ROAD, {0, 0, -60});
    map_test_item_u* without_nodes = at(ITEM_TYPE_ROAD, {0, 0, -60});
    EXPECT_FALSE(world->is_cut_away(without_nodes)) << "no cut plane listed";
    world->cut_planes_in_view.append(wall);
    EXPECT_TRUE(world->is_cut_away(without_nodes));
    const struct {
        std::vector<node_item_u*> nodes;
        bool is_cut;
    } cases[] = {{{behind}, true}, {{behind, behind}, true}, {{behind, before}, false}, {{before}, false}};
    for (const auto& c : cases) {
        item->node_count = uint32_t(c.nodes.size());
        for (unsigned i = 0; i < c.nodes.size(); ++i) item->set_node(i, c.nodes[i]);
        EXPECT_EQ(world->is_cut_away(item), c.is_cut) << c.nodes.size();
    }
}

struct recording_receiver_t : segment_receiver_t {
    void offer_segment(segment_t* segment) override { offered.push_back(segment); }
    std::vector<segment_t*> offered;
};

TEST_F(visibility, the_box_and_decal_queries_reach_only_the_overlapping_geometry)
{
    map_test_item_u* inside = add_box_item(ITEM_TYPE_ROAD, {0, 0, 0}, {2, 2, 2});
    map_test_item_u* outside = add_box_item(ITEM_TYPE_ROAD, {10, 0, 0}, {12, 2, 2});
    map_test_item_u* marker = add_box_item(ITEM_TYPE_CITY, {0, 0, 0}, {2, 2, 2});
    world->rebuild_item_trees();
    step_cost_ms = 2.0;
    world->query_box({4, 1, 1}, {-3, -0.5f, -0.5f});
    EXPECT_EQ(events_of(inside), std::vector<std::string>{"touch"});
    EXPECT_TRUE(events_of(outside).empty());
    EXPECT_TRUE(events_of(marker).empty());
    EXPECT_DOUBLE_EQ(world->query_time, 2.0);

    char tokens[2];
    inside->segment = reinterpret_cast<segment_t*>(&tokens[0]);
    outside->segment = reinterpret_cast<segment_t*>(&tokens[1]);
    kdop_t hull;
    hull.set_box({1, 1, 1}, {3, 3, 3});
    recording_receiver_t receiver;
    world->query_tree(hull, &receiver);
    EXPECT_EQ(receiver.offered, std::vector<segment_t*>{inside->segment});
}

TEST_F(visibility, the_outside_test_counts_touching_as_inside)
{
    world_view_volumes(world->view_volumes[WORLD_INNER_VOLUMES], world->view_volumes[WORLD_OUTER_VOLUMES], identity,
                       vec3_t(0, 0, 0), 90.0f, 800.0f, 600.0f, 550.0f);
    for (unsigned c = 0; c < WORLD_VIEW_VOLUMES; ++c) {
        SCOPED_TRACE(c);
        const float edge = world->view_volumes[WORLD_OUTER_VOLUMES][c].max[0];
        kdop_t hull;
        hull.set_box({edge, 0, -10}, {edge + 5, 1, -9});
        EXPECT_FALSE(world->kdop_outside_view(hull, c));
        hull.set_box({edge + 0.001f, 0, -10}, {edge + 5, 1, -9});
        EXPECT_TRUE(world->kdop_outside_view(hull, c));
    }
}

}  // namespace
}  // namespace zelvo
