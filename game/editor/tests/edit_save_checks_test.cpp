// What a save does to the world first: the city marks, the map check over damaged worlds,
// the lane check, the chain numbers and the no-traffic marks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/editor/tests/edit_files_world.h"
#include "game/management/resource_server_unit.h"
#include "game/management/world_def_records.h"
#include "game/world/buildings/buildings_item.h"
#include "game/world/items/item_factory.h"
#include "game/world/points/city_item.h"
#include "game/world/prefabs/prefab_item.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/road_item.h"

#pragma GCC visibility push(hidden)

namespace zelvo {
namespace {

// Every test here starts with a running editor and with empty call and log records, so what a test
// reads back comes from its own steps.
class edit_save_checks : public edit_files_world {
protected:
    void SetUp() override
    {
        edit_files_world::SetUp();
        // A fatal failure or a skip in the base SetUp returns from that function only. Without
        // this check the editor would be started on a world that was not set up.
        if (HasFatalFailure() || IsSkipped()) return;
        ASSERT_NE(start_editor(), nullptr);
        take_calls();
        take_log();
    }

    road_item_u* road(node_item_u* a, node_item_u* b) { return dynamic_cast<road_item_u*>(add_item(a, b)); }

    // The cast is unchecked and passes a null pointer through, so tests that use the definitions
    // assert on the result first.
    resource_server_u* server() const { return static_cast<resource_server_u*>(editor->resource_server); }
};

TEST_F(edit_save_checks, city_marks_cover_the_rectangles_of_cities_with_a_definition)
{
    ASSERT_NE(server(), nullptr);
    ASSERT_GT(server()->cities.count, 0u) << "the sample data has a city";
    auto* city = dynamic_cast<city_item_u*>(add_item(add_node(vec3_t(0, 0, 0)), nullptr, ITEM_TYPE_CITY));
    ASSERT_NE(city, nullptr);
    city->city.set(static_cast<unit_t*>(server()->cities.data[0]));
    // The city stands at the origin, so the sizes reach half to each side: x from -50 to 50 and z
    // from -30 to 30. The border nodes below lie exactly on these edges, and x = 50.5 is just past
    // one.
    city->width = 100.0f;
    city->depth = 60.0f;
    auto* bare = dynamic_cast<city_item_u*>(add_item(add_node(vec3_t(500, 0, 0)), nullptr, ITEM_TYPE_CITY));
    ASSERT_NE(bare, nullptr);
    // Without a definition this city must mark nothing, not even the node five units from its
    // centre.
    bare->city.reset();

    node_item_u* border_x = add_node(vec3_t(50, 0, 0));
    node_item_u* border_z = add_node(vec3_t(-20, 0, -30));
    // Starts with the mark set, to show that marking also clears nodes that lie outside.
    node_item_u* outside = add_node(vec3_t(50.5f, 0, 0), NODE_FLAG_IN_CITY);
    node_item_u* far = add_node(vec3_t(90, 0, 0));
    node_item_u* under_bare = add_node(vec3_t(505, 0, 0));
    // Joins a node on the border with one far outside, so only one of its ends gets marked.
    road_item_u* in_city = road(border_x, far);
    road_item_u* out_of_city = road(outside, under_bare);
    out_of_city->item_flags |= ROAD_IN_CITY_AREA;
    kdop_item_u* prefab = add_item(add_node(vec3_t(10, 0, 10)), nullptr, ITEM_TYPE_PREFAB);
    ASSERT_NE(prefab, nullptr);
    kdop_item_u* row = add_item(border_z, add_node(vec3_t(-20, 0, -60)), ITEM_TYPE_BUILDINGS);
    ASSERT_NE(row, nullptr);
    // The row begins at a marked node and carries just this one bit. Comparing the whole flag word
    // later shows both a cleared bit and an added one.
    row->item_flags = ROAD_IN_CITY_AREA;

    editor->mark_city_areas();
    const struct {
        const char* what;
        const node_item_u* node;
        bool is_marked;
    } node_cases[] = {{"on the x border", border_x, true},
                      {"on the z border", border_z, true},
                      {"just outside", outside, false},
                      {"far outside", far, false},
                      {"under a city without definition", under_bare, false}};
    for (const auto& c : node_cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ((c.node->node_flags & NODE_FLAG_IN_CITY) != 0, c.is_marked);
    }
    EXPECT_NE(in_city->item_flags & ROAD_IN_CITY_AREA, 0u) << "one marked node is enough";
    EXPECT_EQ(out_of_city->item_flags & ROAD_IN_CITY_AREA, 0u) << "an old mark is cleared";
    EXPECT_NE(prefab->item_flags & PREFAB_FLAG_IN_CITY, 0u);
    EXPECT_EQ(row->item_flags, ROAD_IN_CITY_AREA) << "building rows are not touched";
}

TEST_F(edit_save_checks, the_map_check_removes_short_edges_inconsistent_items_and_stray_nodes)
{
    // Two short items in a row (the second takes the first's index), then a good road.
    node_item_u* a = add_node(vec3_t(0, 0, 0));
    // Two units long here and one unit for the road below: both count as too small, while the
    // lengths of 30 and 40 pass.
    node_item_u* b = add_node(vec3_t(2, 0, 0));
    add_item(a, b, ITEM_TYPE_BUILDINGS);
    road(add_node(vec3_t(100, 0, 0)), add_node(vec3_t(101, 0, 0)));
    road_item_u* good = road(add_node(vec3_t(0, 0, 50)), add_node(vec3_t(40, 0, 50)));
    // A road whose end node does not link back to it.
    node_item_u* c = add_node(vec3_t(0, 0, 100));
    node_item_u* d = add_node(vec3_t(30, 0, 100));
    road_item_u* loose = road(c, d);
    // The road still holds d, and c still points to the road, but d no longer does. This one-sided
    // link is what makes the item inconsistent.
    d->backward_edge.reset();
    // A node whose backward item does not hold it, with no forward item.
    node_item_u* stray = add_node(vec3_t(7, 0, 7));
    // The good road holds its own two nodes and not this one, so the link goes one way only. The
    // road must survive while the node goes.
    stray->backward_edge.set(good);
    take_log();

    editor->check_map();
    const std::vector<std::string> log = take_log();
    // The numbers follow the list as it shrinks. Deleting the buildings moves the short road to
    // index 0, and deleting that leaves the good road at 0 and the loose one at 1.
    const std::vector<std::string> expected = {
        "Buildings edge # 0 is too small and will be deleted ...",
        "Road edge # 0 is too small and will be deleted ...",
        "Item 1 has inconsistent linkage",
    };
    for (const std::string& text : expected) EXPECT_TRUE(logged(log, text)) << text;
    EXPECT_TRUE(logged(log, "was orphaned and removed."));
    EXPECT_TRUE(logged(log, "was icorrectly connected and removed."));
    // An ASSERT, because item 0 is read next.
    ASSERT_EQ(editor->items.count, 1u);
    EXPECT_EQ(item_at(0), good);
    // Nine nodes were added above, and seven of them go.
    EXPECT_EQ(editor->nodes.count, 2u) << "the good road's nodes stay";
    EXPECT_NE(c->forward_edge.get_raw(), static_cast<kdop_item_u*>(loose)) << "the removed item's nodes let go of it";
    // The pointer is only compared here, never read through, as its node has been taken out of the
    // world.
    for (unsigned j = 0; j < editor->nodes.count; ++j) EXPECT_NE(node_at(j), stray);
}

TEST_F(edit_save_checks, joined_roads_with_other_lane_counts_are_reported_by_both_and_the_save_goes_on)
{
    ASSERT_NE(server(), nullptr);
    // Two looks of our own: 3 lanes and 2 lanes.
    auto& looks = server()->road_looks;
    // The array belongs to the server, so its pointer and count are kept and put back after the
    // save.
    road_look_t* const saved_data = looks.data;
    const auto saved_count = looks.count;
    looks.data = new road_look_t[2];
    looks.count = 2;
    looks.data[0].lanes = 3;
    looks.data[1].lanes = 2;
    node_item_u* a = add_node(vec3_t(0, 0, 0));
    node_item_u* b = add_node(vec3_t(30, 0, 0));
    node_item_u* c = add_node(vec3_t(60, 0, 0));
    node_item_u* d = add_node(vec3_t(90, 0, 0));
    // The roads become items 0, 1 and 2 in this order, which are the numbers in the messages. Each
    // is 30 units long, so none is removed as too small, which would shift the numbers.
    road(a, b)->road_type = 0;
    road(b, c)->road_type = 1;
    road(c, d)->road_type = 9;  // no look: not compared
    take_log();
    EXPECT_TRUE(editor->save_map_file("lanes.mbd", false));
    const std::vector<std::string> log = take_log();
    // Restored before the ASSERT further down, which could leave the test early with the server
    // still holding the test's own array.
    delete[] looks.data;
    looks.data = saved_data;
    looks.count = saved_count;
    EXPECT_TRUE(logged(log, "Bad road item (1)!!! Burn it!! it has 2 lanes, but the prev item has 3!"));
    EXPECT_TRUE(logged(log, "Bad road item (0)!!! Burn it!! it has 3 lanes, but the next item has 2!"));
    EXPECT_FALSE(logged(log, "Bad road item (2)"));
    // The joint between items 0 and 1 is reported from both sides, once as next and once as
    // previous. The joint with item 2 adds no box.
    ASSERT_EQ(dialogs.boxes.size(), 2u) << "one warning each";
    for (const auto& box : dialogs.boxes) EXPECT_EQ(box.text, "Haven't you fixed those lanes yet?");
}

TEST_F(edit_save_checks, chains_are_numbered_in_item_order_both_ways_and_no_traffic_marks_both_nodes)
{
    node_item_u* w = add_node(vec3_t(0, 0, 0));
    node_item_u* x = add_node(vec3_t(30, 0, 0));
    node_item_u* y = add_node(vec3_t(60, 0, 0));
    node_item_u* z = add_node(vec3_t(90, 0, 0));
    // Added first, so it is item 0 although it lies in the middle. Numbering starts here and has
    // to walk both ways to reach the other two.
    road_item_u* middle = road(x, y);
    road_item_u* before = road(w, x);
    road_item_u* after = road(y, z);
    // Marked beforehand though its road allows traffic, so the mark must be gone at the end.
    node_item_u* p = add_node(vec3_t(0, 0, 200), NODE_FLAG_NO_TRAFFIC);
    node_item_u* q = add_node(vec3_t(30, 0, 200));
    road_item_u* alone = road(p, q);
    after->item_flags |= ROAD_NO_TRAFFIC;
    // An old number that has to be replaced by that of the second chain.
    alone->road_id = 7;

    editor->number_road_chains();
    EXPECT_EQ(middle->road_id, EDIT_FIRST_CHAIN_NUMBER);
    EXPECT_EQ(before->road_id, EDIT_FIRST_CHAIN_NUMBER) << "reached backwards from the middle";
    EXPECT_EQ(after->road_id, EDIT_FIRST_CHAIN_NUMBER) << "and forwards";
    EXPECT_EQ(alone->road_id, EDIT_FIRST_CHAIN_NUMBER + 1);

    editor->mark_no_traffic_nodes();
    // This node is shared with the middle road, which allows traffic; one road without traffic is
    // enough to mark it.
    EXPECT_NE(y->node_flags & NODE_FLAG_NO_TRAFFIC, 0u);
    EXPECT_NE(z->node_flags & NODE_FLAG_NO_TRAFFIC, 0u);
    for (const node_item_u* node : {w, x, p, q}) EXPECT_EQ(node->node_flags & NODE_FLAG_NO_TRAFFIC, 0u);
}

TEST_F(edit_save_checks, a_chain_of_100000_roads_is_numbered_without_deep_calls)
{
    // Item 0 begins the chain: a walk by calls would go 100000 deep.
    constexpr unsigned count = 100000;
    editor->nodes.reserve(count + 1);
    editor->items.reserve(count);
    node_item_u* previous = add_node(vec3_t(0, 0, 0));
    for (unsigned i = 0; i < count; ++i) {
        node_item_u* next = add_node(vec3_t(float(i + 1) * 10.0f, 0, 0));
        kdop_item_u* item = item_create(ITEM_TYPE_ROAD);
        ASSERT_NE(item, nullptr);
        item->add_ref();
        item->set_owned(true);
        auto* road = static_cast<road_item_u*>(item);
        road->nodes[0].set(previous);
        road->nodes[1].set(next);
        // Each inner node gets its backward link from one road and its forward link from the next.
        // That makes all the roads a single chain, which a walk can follow from item 0 to the end.
        previous->forward_edge.set(item);
        next->backward_edge.set(item);
        editor->items.append(item);
        previous = next;
    }
    editor->number_road_chains();
    // Steps of 997 check 101 roads, the last of them number 99700. The chain's end at 99999 is not
    // among them and is checked on its own below.
    for (unsigned i = 0; i < count; i += 997)
        ASSERT_EQ(static_cast<road_item_u*>(item_at(i))->road_id, EDIT_FIRST_CHAIN_NUMBER) << i;
    EXPECT_EQ(static_cast<road_item_u*>(item_at(count - 1))->road_id, EDIT_FIRST_CHAIN_NUMBER);
}

}  // namespace
}  // namespace zelvo

#pragma GCC visibility pop
