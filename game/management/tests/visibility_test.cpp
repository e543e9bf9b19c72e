// The view volumes, the item trees and their walks in the visibility pass, and the box,
// decal and cut queries, over test items that record their segment steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "game/management/item_tree_walk.h"
#include "game/world/network/node_item.h"
#include "game/world/points/cut_plane_item.h"
#include "world_map_fixture.h"
#include "zxshared/render/matrix_stack.h"
#include "zxshared/render/view_stack.h"

namespace zelvo {
namespace {

// The braces zero the matrix, then elements 0, 5, 10 and 15, the diagonal, become 1.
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

// With a field of view of 90 degrees the half width at depth d is d itself, and 600 / 800 makes
// the half height 0.75 * d. The last two ranges are those of (x + z) / 2 and (x - z) / 2 over the
// box: for d = 550 the first runs from (-550 - 550) / 2 = -550 to (550 + 0) / 2 = 275.
TEST(view_volumes, a_camera_at_the_origin_looking_down_minus_z_boxes_its_frustum_at_four_depths)
{
    kdop_t inner[WORLD_VIEW_VOLUMES];
    kdop_t outer[WORLD_VIEW_VOLUMES];
    world_view_volumes(inner, outer, identity, vec3_t(0, 0, 0), 90.0f, 800.0f, 600.0f, 550.0f);
    expect_volume(inner[0], {-550, -412.5f, -550, -550, -275}, {550, 412.5f, 0, 275, 550});
    // Raising the draw distance from 550 to 1100 deepens volume 0 alone; volume 1 is then just as
    // deep, and the other two keep their depths.
    const struct {
        float draw_distance;
        float depths[WORLD_VIEW_VOLUMES];
    } cases[] = {{550, {550, 1100, 1650, 2200}}, {1100, {1100, 1100, 1650, 2200}}};
    for (const auto& c : cases) {
        world_view_volumes(inner, outer, identity, vec3_t(0, 0, 0), 90.0f, 800.0f, 600.0f, c.draw_distance);
        for (unsigned v = 0; v < WORLD_VIEW_VOLUMES; ++v) {
            SCOPED_TRACE(testing::Message() << c.draw_distance << " volume " << v);
            const float d = c.depths[v];
            // Each outer volume is its inner one scaled by 1.31 about the camera, so depth 550
            // becomes 720.5.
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
    // Both boxes contain x = 1, and that shared face alone counts as an overlap; a gap of 0.001
    // ends it.
    b.set_box({1, 0, 0}, {2, 1, 1});
    EXPECT_TRUE(kdop_overlaps(a, b));
    b.set_box({1.001f, 0, 0}, {2, 1, 1});
    EXPECT_FALSE(kdop_overlaps(a, b));
    EXPECT_FALSE(kdop_overlaps(a, kdop_t())) << "the empty hull meets nothing";
}

class visibility : public world_map_test {
protected:
    // The view has the same 90 degrees and 800 by 600 size as the volume test above, so the depths
    // worked out there can be used to place items in or out of view.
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
        // The box is large enough to meet the hull of every item placed by these tests, except an
        // empty hull, which overlaps nothing.
        kdop_t all;
        all.set_box({-1e30f, -1e30f, -1e30f}, {1e30f, 1e30f, 1e30f});
        // A set drops the order of the walk, so callers compare only which items were reached.
        std::set<const kdop_item_u*> out;
        item_tree_walk(*world, kind, all, [&](kdop_item_u* item) {
            out.insert(item);
            return true;
        });
        return out;
    }
    // Runs one frame, the controller's update and then the visibility pass; the steps the items go
    // through are left in events. It does not rebuild the trees, so tests do that themselves after
    // adding or moving items.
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
    // Together the two boxes span only 0.6 by 0.3 by 0.5. The map was cleared first, so the tree
    // holds nothing but these two and its root can be the leaf.
    map_test_item_u* a = add_box_item(ITEM_TYPE_ROAD, {0, 0, 0}, {0.2f, 0.1f, 0.2f});
    map_test_item_u* b = add_box_item(ITEM_TYPE_ROAD, {0.5f, 0, 0.4f}, {0.6f, 0.3f, 0.5f});
    world->rebuild_item_trees();
    const kdop_t* root = static_cast<const kdop_t*>(world->item_trees[WORLD_GEOMETRY_TREE]);
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(root->is_leaf());
    ASSERT_EQ(kdop_leaf_count(root), 2);
    // The expected hull is built from the items' own bounds and compared without tolerance, since
    // a union only picks existing minima and maxima.
    kdop_t both = a->bounds;
    both.extend(b->bounds);
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
        EXPECT_EQ(root->min[axis], both.min[axis]) << axis;
        EXPECT_EQ(root->max[axis], both.max[axis]) << axis;
    }
}

// The road stands in view at depth 10 from the start, yet neither the frame nor the box query
// touches it until the trees are built. The same frame then builds it, which shows that the
// missing trees were the reason.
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
    // Each step costs 15 ms. The first marker starts at 0 ms and the second at 15 ms, both within
    // the budget; the clock then stands at 30 ms, so the third is left for another frame. Both
    // roads are still built, but are told that the budget is spent.
    step_cost_ms = 15.0;
    frame();
    unsigned built = 0;
    // The walk order decides which two markers are built, so the loop counts them instead of
    // naming them.
    for (map_test_item_u* marker : markers) {
        const std::vector<std::string> done = events_of(marker);
        if (done.empty()) continue;
        ++built;
        EXPECT_EQ(done[0], "build") << "the budget was not spent before either step";
    }
    EXPECT_EQ(built, 2u) << "the third marker comes after 30 ms of a 20 ms budget";
    for (map_test_item_u* road : roads) EXPECT_EQ(events_of(road), std::vector<std::string>{"build over"});
    // Two markers and two roads at 15 ms each make 60 ms, so steps past the budget are counted as
    // well.
    EXPECT_DOUBLE_EQ(world->query_time, 60.0);
}

TEST_F(visibility, items_are_built_within_the_inner_volume_of_their_class_and_classes_past_3_count_as_3)
{
    // The class byte is not itself the volume index: byte 1 at depth 600 would then fall into
    // volume 1, which reaches 1100, but it is not built. Bytes 4 and 10 both use the deepest
    // volume, which reaches 2200, so 2150 is in and 2300 is out.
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
        // Each case starts with an empty map and no events, so whatever is recorded belongs to its
        // single road.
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
    // The flag is set before the first frame; the two markers otherwise differ only in their
    // depth.
    pinned->item_state |= ITEM_STATE_ALWAYS_ACTIVE;
    world->rebuild_item_trees();
    frame();
    EXPECT_EQ(events_of(marker), (std::vector<std::string>{"build", "extras"}));
    EXPECT_EQ(world->active_markers.count, 2u);
    EXPECT_TRUE(marker->item_state & ITEM_STATE_ACTIVE);

    // The camera looks down -z, so z = 5000 lies behind it and outside every volume. The trees
    // still bound the old places and have to be rebuilt before the next frame.
    for (map_test_item_u* item : {marker, pinned}) item->bounds.set_box({0, 0, 5000}, {1, 1, 5001});
    world->rebuild_item_trees();
    events.clear();
    frame();
    EXPECT_TRUE(events_of(marker).empty()) << "flagged, not drawn, in the frame it left";
    EXPECT_TRUE(marker->item_state & ITEM_STATE_LEAVING);
    EXPECT_EQ(events_of(pinned), std::vector<std::string>{"extras"});
    // Leaving takes two frames: the first only sets the leaving flag, the second releases the
    // marker, clears both flags and removes it from the list. The pinned marker gets its extras
    // step in both and ends up as the only entry.
    events.clear();
    frame();
    EXPECT_EQ(events_of(marker), std::vector<std::string>{"release"});
    EXPECT_EQ(marker->item_state & (ITEM_STATE_ACTIVE | ITEM_STATE_LEAVING), 0);
    ASSERT_EQ(world->active_markers.count, 1u);
    EXPECT_EQ(world->active_markers.data[0], pinned);
    EXPECT_EQ(events_of(pinned), std::vector<std::string>{"extras"});
}

// The camera at position turned by yaw radians about y (looking along -z at yaw 0).
void load_camera(const vec3_t& position, float yaw)
{
    // A positive yaw turns the view from -z towards -x: at a quarter turn the third row below is
    // (1, 0, 0), and the camera looks along its negative.
    const float c = std::cos(yaw);
    const float s = std::sin(yaw);
    // Camera space to the world, row vectors: the turned axes, then the position.
    const float to_world[3][3] = {{c, 0, -s}, {0, 1, 0}, {s, 0, c}};
    const float at[3] = {position.x, position.y, position.z};
    mat4_t m{};
    mat4_t inverse{};
    // A rotation is undone by its transpose, so the same nine numbers go into inverse by rows and
    // into m by columns.
    for (unsigned r = 0; r < 3; ++r)
        for (unsigned k = 0; k < 3; ++k) {
            inverse.m[r * 4 + k] = to_world[r][k];
            m.m[k * 4 + r] = to_world[r][k];
        }
    for (unsigned k = 0; k < 3; ++k) {
        inverse.m[12 + k] = at[k];
        // The world has to be shifted by the negated position, measured along each camera axis. At
        // yaw 0 and position (1200, 10, -800) this gives (-1200, -10, 800).
        m.m[12 + k] = -(at[0] * to_world[k][0] + at[1] * to_world[k][1] + at[2] * to_world[k][2]);
    }
    inverse.m[15] = m.m[15] = 1.0f;
    gfx_camera_load(m, inverse);
}

// Steps a generator whose whole state is the caller's seed, so a test that starts from a fixed
// number gets the same field on each run.
float next_unit(uint32_t* seed)
{
    *seed = *seed * 1664525u + 1013904223u;
    // Only the upper 24 bits are used. A float holds 24 bits exactly, so the result can never
    // round up to 1, and a scaled value such as uint8_t(7 * unit) stays at 6 or below.
    return float(*seed >> 8) / float(1u << 24);
}

TEST_F(visibility, the_pass_builds_what_a_scan_of_every_item_finds_in_the_same_order_on_a_random_field)
{
    // Geometry and markers of every class byte (5 and 6 count as class 3) over 6 km.
    uint32_t seed = 11;
    const uint32_t codes[] = {ITEM_TYPE_ROAD, ITEM_TYPE_MODEL, ITEM_TYPE_SERVICES, ITEM_TYPE_MISSION_POINT};
    for (unsigned i = 0; i < 1500; ++i) {
        const vec3_t at((next_unit(&seed) - 0.5f) * 6000.0f, (next_unit(&seed) - 0.5f) * 40.0f,
                        (next_unit(&seed) - 0.5f) * 6000.0f);
        const vec3_t half(1.0f + 20.0f * next_unit(&seed), 1.0f + 5.0f * next_unit(&seed),
                          1.0f + 20.0f * next_unit(&seed));
        map_test_item_u* item = add_box_item(codes[i % 4], at - half, at + half);
        item->lod_class = uint8_t(next_unit(&seed) * 7.0f);
    }
    world->rebuild_item_trees();
    // The lambdas below read the volumes through this pointer when they are called, so each case
    // must call them after its own frame. Called before it, they would test against the previous
    // camera.
    const kdop_t* inner = world->view_volumes[WORLD_INNER_VOLUMES];
    // What the pass must build, in order: the walk of each tree against volume 3 alone,
    // each item tested against its class's volume.
    const auto expected_order = [&](unsigned kind) {
        std::vector<const kdop_item_u*> out;
        item_tree_walk(*world, kind, inner[WORLD_VIEW_VOLUMES - 1], [&](kdop_item_u* item) {
            if (kdop_overlaps(item->bounds, inner[base_ctrl_u::view_class_of(item)])) out.push_back(item);
            return true;
        });
        return out;
    };
    // Finds the items without any tree, by testing each one in the map against its class's volume.
    // It checks expected_order, which itself relies on a tree walk and could miss an item together
    // with the pass.
    const auto scanned = [&](unsigned kind) {
        std::set<const kdop_item_u*> out;
        for (unsigned i = 0; i < world->items.count; ++i) {
            const kdop_item_u* item = static_cast<const kdop_item_u*>(world->items.data[i]);
            if (item->get_tree_index() == int32_t(kind) &&
                kdop_overlaps(item->bounds, inner[base_ctrl_u::view_class_of(item)]))
                out.insert(item);
        }
        return out;
    };
    const struct {
        vec3_t position;
        float yaw;
        float draw_distance;
        double step_cost_ms;  // 0.5: the budget is spent part way
    } cases[] = {
        {{0, 0, 0}, 0.0f, 550.0f, 0.0}, {{1200, 10, -800}, 2.3f, 550.0f, 0.0},
        {{-2500, 0, 2500}, -0.7f, 1100.0f, 0.0}, {{400, 300, 900}, 4.0f, 1650.0f, 0.5},
        {{0, 0, 0}, 1.0f, 550.0f, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "camera at " << c.position.x << ", " << c.position.z << " turned "
                                        << c.yaw);
        // The camera and the draw distance have to be in place before the update and the pass,
        // which work from them.
        load_camera(c.position, c.yaw);
        world->draw_distance = c.draw_distance;
        step_cost_ms = c.step_cost_ms;
        events.clear();
        world->update();
        world->update_visibility();
        std::vector<const kdop_item_u*> built[WORLD_ITEM_TREES];
        // Only geometry steps are entered here, since the marker walk stops at the budget while
        // the geometry walk carries on past it.
        std::vector<bool> was_over;
        for (const item_event_t& event : events) {
            // Markers also record steps such as extras and release, the latter for those an
            // earlier camera had in view; neither says anything about the build order.
            if (event.what != "build" && event.what != "build over") continue;
            const int32_t kind = event.item->get_tree_index();
            built[kind].push_back(event.item);
            if (kind == int32_t(WORLD_GEOMETRY_TREE)) was_over.push_back(event.what == "build over");
        }
        const std::vector<const kdop_item_u*> geometry = expected_order(WORLD_GEOMETRY_TREE);
        const std::vector<const kdop_item_u*> markers = expected_order(WORLD_MARKER_TREE);
        ASSERT_GT(geometry.size(), 10u) << "the field puts items in view";
        EXPECT_EQ(std::set<const kdop_item_u*>(geometry.begin(), geometry.end()), scanned(WORLD_GEOMETRY_TREE));
        EXPECT_EQ(std::set<const kdop_item_u*>(markers.begin(), markers.end()), scanned(WORLD_MARKER_TREE));
        EXPECT_EQ(built[WORLD_GEOMETRY_TREE], geometry);
        if (c.step_cost_ms == 0.0) {
            EXPECT_EQ(built[WORLD_MARKER_TREE], markers);
            EXPECT_EQ(std::count(was_over.begin(), was_over.end(), true), 0);
            continue;
        }
        // The marker walk builds until more than 20 ms are spent: 41 steps of 0.5 ms; the
        // geometry walk goes on, over the budget from its first step.
        ASSERT_GT(markers.size(), 41u);
        EXPECT_EQ(built[WORLD_MARKER_TREE], std::vector<const kdop_item_u*>(markers.begin(), markers.begin() + 41));
        EXPECT_EQ(std::count(was_over.begin(), was_over.end(), false), 0);
    }
}

// The items a walk of the geometry tree reaches that lie in their own class's volume: the
// plain walk against volume 3, or the walk in view over all four.
std::vector<const kdop_item_u*> in_class_volumes(base_ctrl_u& world, const kdop_t (&volumes)[WORLD_VIEW_VOLUMES],
                                                 bool in_view)
{
    std::vector<const kdop_item_u*> out;
    // A walk may reach items that their own class's volume does not meet, and the two walks may
    // differ in those. Filtering here leaves two lists that must agree in content and in order.
    // The visitor always answers true, so neither walk is cut short.
    const auto visit = [&](kdop_item_u* item) {
        if (kdop_overlaps(item->bounds, volumes[base_ctrl_u::view_class_of(item)])) out.push_back(item);
        return true;
    };
    if (in_view) {
        item_tree_walk_in_view(world, WORLD_GEOMETRY_TREE, volumes, visit);
    } else {
        item_tree_walk(world, WORLD_GEOMETRY_TREE, volumes[3], visit);
    }
    return out;
}

TEST_F(visibility, a_walk_in_view_over_volumes_that_do_not_nest_reaches_what_a_walk_against_volume_3_reaches)
{
    uint32_t seed = 5;
    for (unsigned i = 0; i < 400; ++i) {
        const vec3_t at((next_unit(&seed) - 0.5f) * 1000.0f, 0.0f, (next_unit(&seed) - 0.5f) * 1000.0f);
        map_test_item_u* item = add_box_item(ITEM_TYPE_ROAD, at - vec3_t(8, 1, 8), at + vec3_t(8, 1, 8));
        // The scaled value gives class bytes 0 to 4, so every one of the four volumes is used.
        item->lod_class = uint8_t(next_unit(&seed) * 5.0f);
    }
    world->rebuild_item_trees();
    // Class 0's volume lies beside volume 3, and volume 1 reaches past it.
    kdop_t volumes[WORLD_VIEW_VOLUMES];
    // Volumes 0 and 3 share only the corner from -200 to -100 in x and z. A walk that trusted the
    // class volume alone could reach a class 0 item near (-400, -400), which a walk against volume
    // 3 has no reason to visit.
    volumes[0].set_box({-500, -10, -500}, {-100, 10, -100});
    volumes[1].set_box({-300, -10, -300}, {300, 10, 300});
    volumes[2].set_box({0, -10, 0}, {200, 10, 200});
    volumes[3].set_box({-200, -10, -200}, {200, 10, 200});
    const std::vector<const kdop_item_u*> expected = in_class_volumes(*world, volumes, false);
    const std::vector<const kdop_item_u*> reached = in_class_volumes(*world, volumes, true);
    ASSERT_GT(expected.size(), 10u);
    // The lists are compared as vectors, so the order of the visits has to match too.
    EXPECT_EQ(reached, expected);
    // A visitor answering false stops the walk there.
    unsigned visits = 0;
    // The first two visits answer true and the third false, so exactly three happen and the walk
    // itself returns false.
    EXPECT_FALSE(item_tree_walk_in_view(*world, WORLD_GEOMETRY_TREE, volumes, [&](kdop_item_u*) {
        return ++visits < 3;
    }));
    EXPECT_EQ(visits, 3u);
}

TEST_F(visibility, a_walk_in_view_takes_a_subtree_inside_its_volumes_whole_only_where_every_hull_below_is_sound)
{
    // A dense field of class 0 in front of the camera: many subtrees lie inside volume 0.
    uint32_t seed = 9;
    std::vector<map_test_item_u*> items;
    for (unsigned i = 0; i < 600; ++i) {
        const vec3_t at((next_unit(&seed) - 0.5f) * 400.0f, 0.0f, -next_unit(&seed) * 400.0f);
        items.push_back(add_box_item(ITEM_TYPE_ROAD, at - vec3_t(2, 1, 2), at + vec3_t(2, 1, 2)));
    }
    // Hulls changed after the rebuild: one empty then, in view now; one in view then, far
    // away now; one moved within class 0's volume.
    items[10]->bounds.clear();
    items[30]->bounds.set_box({-20, -1, -30}, {-16, 1, -26});
    // The tree takes its bounds from the hulls as they are now. The changes below touch only the
    // items, so from here on the tree and these three items disagree.
    world->rebuild_item_trees();
    // This hull now lies in class 0's volume, so the filter in in_class_volumes would let the item
    // through. It would show up in the list if the walk took the subtree around it whole.
    items[10]->bounds.set_box({-3, -1, -50}, {3, 1, -44});
    items[20]->bounds.set_box({5000, -1, 5000}, {5004, 1, 5004});
    items[30]->bounds.set_box({100, -1, -100}, {104, 1, -96});
    kdop_t volumes[WORLD_VIEW_VOLUMES];
    // Here the volumes nest, each lying inside the next, unlike those of the test before.
    volumes[0].set_box({-150, -10, -300}, {150, 10, 0});
    volumes[1].set_box({-200, -10, -350}, {200, 10, 0});
    volumes[2].set_box({-250, -10, -400}, {250, 10, 0});
    volumes[3].set_box({-300, -10, -450}, {300, 10, 0});
    const std::vector<const kdop_item_u*> expected = in_class_volumes(*world, volumes, false);
    const std::vector<const kdop_item_u*> reached = in_class_volumes(*world, volumes, true);
    // Enough items must be in view for whole subtrees to lie inside volume 0; with only a few, the
    // shortcut might never be taken.
    ASSERT_GT(expected.size(), 200u);
    EXPECT_EQ(reached, expected);
    // The tree bounded the empty hull by nothing: neither walk reaches it where it is now.
    EXPECT_EQ(std::count(reached.begin(), reached.end(), items[10]), 0);
    EXPECT_EQ(std::count(reached.begin(), reached.end(), items[20]), 0);
    EXPECT_EQ(std::count(reached.begin(), reached.end(), items[30]), 1);
}

// The test clock of the staged steps: free_steps segment steps cost nothing, each later one
// step_ms; every reading is counted.
struct staged_clock_t {
    static inline unsigned free_steps = 0;
    static inline double step_ms = 0.0;
    static inline unsigned readings = 0;
    // Derives the time from the build steps recorded so far, so it moves on only when a step has
    // run, however often it is read. The events must be cleared before each run, or the clock
    // would start late.
    static double read()
    {
        ++readings;
        unsigned steps = 0;
        for (const item_event_t& event : world_map_test::events)
            steps += event.what == "build" || event.what == "build over";
        // The comparison guards the unsigned subtraction, which would wrap while free steps
        // remain. With 50 free steps of 100 and 3 ms each after them, 57 steps read as 21 ms.
        return steps > free_steps ? step_ms * double(steps - free_steps) : 0.0;
    }
};

TEST_F(visibility, the_geometry_walk_reads_the_clock_after_every_step_until_the_budget_is_spent)
{
    std::vector<map_test_item_u*> roads;
    // The roads form ten columns from x = -90 to 90 and ten rows from z = -20 to -200, all well
    // inside volume 0, so each frame builds all 100.
    for (unsigned i = 0; i < 100; ++i)
        roads.push_back(at(ITEM_TYPE_ROAD, {float(i % 10) * 20.0f - 90.0f, 0.0f, -20.0f - float(i / 10) * 20.0f}));
    world->rebuild_item_trees();
    world->query_clock = staged_clock_t::read;
    // A step is over when the steps before it took more than 20 ms. At 0.5 ms, 41 steps take 20.5
    // ms and the 42nd is over; at 15 ms two steps take 30 ms, so it is the third; after 50 free
    // steps, seven of 3 ms take 21 ms, so it is the 58th.
    const struct {
        unsigned free_steps;
        double step_ms;
        unsigned first_over;  // the first step over the budget of 20 ms with a fresh clock
    } cases[] = {
        {0, 0.0, 101},  // free steps: never over
        {0, 0.5, 42},   // the flag fresh after each step
        {0, 15.0, 3},
        {50, 3.0, 58},  // long steps after free ones: found at once
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.free_steps << " free steps, then " << c.step_ms << " ms each");
        staged_clock_t::free_steps = c.free_steps;
        staged_clock_t::step_ms = c.step_ms;
        staged_clock_t::readings = 0;
        events.clear();
        frame();
        std::vector<bool> was_over;
        for (const item_event_t& event : events)
            if (event.what == "build" || event.what == "build over") was_over.push_back(event.what == "build over");
        ASSERT_EQ(was_over.size(), roads.size());
        // Counts from 1. When no step was over, find returns the end and the result is 101, one
        // past the last road, which is what the first case expects.
        const unsigned first = unsigned(std::find(was_over.begin(), was_over.end(), true) - was_over.begin()) + 1;
        EXPECT_EQ(first, c.first_over);
        EXPECT_EQ(std::count(was_over.begin() + (first - 1), was_over.end(), false), 0) << "over stays over";
        // For 50 free steps and 3 ms this is 3 * 50 = 150 ms. The steps after the flag came up are
        // included although the clock is no longer read after each of them.
        const double spent_ms = c.step_ms * double(roads.size() - c.free_steps);
        EXPECT_DOUBLE_EQ(world->query_time, float(spent_ms)) << "every step's time is counted";
        // One reading a step until the flag comes up, then none but the walk's last (the
        // frame's other queries read the clock a few times more).
        const unsigned read_steps = std::min(first, unsigned(roads.size()));
        EXPECT_GE(staged_clock_t::readings, read_steps);
        EXPECT_LE(staged_clock_t::readings, read_steps + 4);
    }
}

// A wall from (-100, 0, -50) to (100, 0, -50): the camera at the origin stands before it.
cut_plane_item_u* add_wall(base_ctrl_u* world, node_item_u* a, node_item_u* b)
{
    cut_plane_item_u* cut = static_cast<cut_plane_item_u*>(cut_plane_item_u::create_instance(world->get_system()));
    // The reference and the owned flag are set before the plane joins the world's item list, and
    // both nodes before after_load and refresh, so these two find a wall with both its ends.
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
        // Both markers hang on the one node behind the wall and get the active flag by hand, as if
        // an earlier frame had drawn them. The pass then has a flag to take from the service
        // marker and to leave on the city; neither gets a step.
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
    // No frame runs in this test, so the wall's segments are built and the wall is listed by hand.
    wall->build_segments(false);
    node_item_u* behind = add_node({0, 0, -100});
    node_item_u* before = add_node({0, 0, -10});
    map_test_item_u* item = at(ITEM_TYPE_ROAD, {0, 0, -60});
    map_test_item_u* without_nodes = at(ITEM_TYPE_ROAD, {0, 0, -60});
    EXPECT_FALSE(world->is_cut_away(without_nodes)) << "no cut plane listed";
    world->cut_planes_in_view.append(wall);
    // An item without nodes has none that stands before the plane, so it counts as cut away as
    // soon as a plane is listed.
    EXPECT_TRUE(world->is_cut_away(without_nodes));
    // The item's box stays at z = -60, beyond the wall, in every case, so the answers come from
    // its nodes alone: a single node at z = -10 is enough to keep it.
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
    // The pointer is only stored and never followed, which lets the test below offer made-up
    // segments.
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
    // The second argument has negative components, and the query must still find the box that ends
    // at x = 2 and miss the one that starts at x = 10.
    world->query_box({4, 1, 1}, {-3, -0.5f, -0.5f});
    EXPECT_EQ(events_of(inside), std::vector<std::string>{"touch"});
    EXPECT_TRUE(events_of(outside).empty());
    EXPECT_TRUE(events_of(marker).empty());
    // One touched item at 2 ms: the item outside and the marker add nothing to the time.
    EXPECT_DOUBLE_EQ(world->query_time, 2.0);

    // The two bytes only provide distinct addresses to pass as segments; the test compares them
    // and never reads through them.
    char tokens[2];
    inside->segment = reinterpret_cast<segment_t*>(&tokens[0]);
    outside->segment = reinterpret_cast<segment_t*>(&tokens[1]);
    kdop_t hull;
    // The hull covers 1 to 3 on each axis, so it meets the box from 0 to 2 but not the one from 10
    // to 12.
    hull.set_box({1, 1, 1}, {3, 3, 3});
    recording_receiver_t receiver;
    world->query_tree(hull, &receiver);
    EXPECT_EQ(receiver.offered, std::vector<segment_t*>{inside->segment});
}

TEST_F(visibility, the_outside_test_counts_touching_as_inside)
{
    // The volumes are filled directly, without a frame, from a camera at the origin.
    world_view_volumes(world->view_volumes[WORLD_INNER_VOLUMES], world->view_volumes[WORLD_OUTER_VOLUMES], identity,
                       vec3_t(0, 0, 0), 90.0f, 800.0f, 600.0f, 550.0f);
    for (unsigned c = 0; c < WORLD_VIEW_VOLUMES; ++c) {
        SCOPED_TRACE(c);
        // The right edge of the outer volume is at about 720.5 for class 0 and 2882 for class 3.
        // Floats near 2882 lie about 0.00024 apart, so the step of 0.001 below still moves the
        // hull off the edge.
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
