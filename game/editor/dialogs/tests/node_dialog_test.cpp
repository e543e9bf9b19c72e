// The node's property dialog over a chain of nodes joined by two-node items, with a road
// list whose ids are not their list positions.
#include <gtest/gtest.h>

#include <string>

#include "game/editor/dialogs/tests/item_dialog_world.h"
#include "game/management/world_data_units.h"
#include "game/world/network/node_item.h"

namespace zelvo {
namespace {

// Builds a chain of three nodes joined by two items and runs the node property dialog on it by
// script. SetUp links the chain both ways and fills a road list whose ids differ from the list
// positions. A test gives play() a script and a lambda that opens the dialog, then compares the
// returned code, the controls captured in shown() and the fields of the nodes. Escape answers 0
// and enter answers 1.
class node_dialog : public item_dialog_world {
protected:
    void SetUp() override
    {
        item_dialog_world::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // code below would run on a half-built world.
        if (HasFatalFailure()) return;
        const std::pair<const char*, uint32_t> roads[] = {{"Alpha", 10}, {"Beta", 20}, {"Gamma", 30}};
        for (const auto& [name, id] : roads) {
            auto* road = add_unit<road_data_u>(&server->roads, std::string("road.") + name);
            road->road_name = name;
            road->id = id;
        }
        // n0 -e0-> n1 -e1-> n2, all named road 0.
        for (int i = 0; i < 3; ++i) chain[i] = add_node(vec3_t(float(i) * 10, 0, 0));
        for (int i = 0; i < 2; ++i) {
            test_item_u* e = add_item(ITEM_TYPE_ROAD, 2);
            e->nodes[0].set(chain[i]);
            e->nodes[1].set(chain[i + 1]);
            // The middle node gets both links, while the two ends keep one empty link each. The
            // first test relies on this to see a "None" text.
            chain[i]->forward_edge.set(e);
            chain[i + 1]->backward_edge.set(e);
            edges[i] = e;
        }
        for (node_item_u* n : chain) n->road_name_index = 0;
    }

    node_item_u* chain[3] = {};
    test_item_u* edges[2] = {};
};

TEST_F(node_dialog, shows_the_node_its_links_and_the_roads_by_list_position)
{
    node_item_u* node = chain[1];
    node->position = vec3_t(1.5f, -2, 3.25f);
    node->direction = vec3_t(0, 0, 1);
    node->node_flags = NODE_FLAG_NO_CITY_ARROW | NODE_FLAG_START;
    node->road_name_index = 1;
    // Only the forward item of the middle node gets an index, so 1007 reads "7" while the backward
    // item in 1008 still reads "Undef".
    edges[1]->save_index = 7;
    EXPECT_EQ(play("expect 102\npress escape\n", [&] { return node->edit_properties(); }), 0);

    const shown_dialog_t& d = shown();
    EXPECT_EQ(d.text(1000), "1.50000");
    EXPECT_EQ(d.text(1001), "-2.00000");
    EXPECT_EQ(d.text(1002), "3.25000");
    EXPECT_EQ(d.text(1005), "1.00000");
    EXPECT_EQ(d.text(1006), "Undef");
    EXPECT_EQ(d.text(1007), "7");
    EXPECT_EQ(d.text(1008), "Undef");
    EXPECT_EQ(d.text(1009), "0");
    EXPECT_EQ(d.text(900), "Node index : 1, node flags 0x2000001");
    using entries_t = std::vector<std::pair<std::string, uint32_t>>;
    // The values are list positions: Beta has id 20 but is offered as 1, which is also what
    // road_name_index holds. The blank entry with 255 stands for no road.
    EXPECT_EQ(d.entries(1020), (entries_t{{"Alpha", 0}, {"Beta", 1}, {"Gamma", 2}, {" ", 255}}));
    EXPECT_EQ(d.selected(1020), 1u);
    EXPECT_TRUE(d.at(1130).is_checked);
    EXPECT_FALSE(d.at(1131).is_checked);

    // An end of the chain: its empty link shows "None".
    play("expect 102\npress escape\n", [&] { return chain[0]->edit_properties(); });
    EXPECT_EQ(shown().text(1008), "None");
    EXPECT_EQ(shown().text(1009), "");
    EXPECT_EQ(shown().text(1006), "Undef");
}

TEST_F(node_dialog, stores_what_the_user_changed_and_names_the_whole_chain)
{
    struct case_t {
        const char* name;
        const char* actions;
        int32_t result;
        vec3_t position;
        vec3_t direction;
        uint8_t road;
        uint32_t flags;
    };
    const vec3_t start(10, 0, 0);
    const vec3_t ahead(1, 0, 0);
    // "type 1000" without a text empties the field. The dialog still answers 1 then, and the node
    // keeps the number it had.
    const case_t cases[] = {
        {"cancelled", "type 1000 99\nchoose 1020 2\nclick 1130\npress escape\n", 0, start, ahead, 0, 0},
        {"position and direction", "type 1000 4.5\ntype 1002 -3\ntype 1004 0.5\npress enter\n", 1,
         vec3_t(4.5f, 0, -3), vec3_t(1, 0.5f, 0), 0, 0},
        {"an empty or unreadable field keeps its value", "type 1000\ntype 1001 abc\ntype 1003 1,5\npress enter\n", 1,
         start, ahead, 0, 0},
        {"the third road", "choose 1020 2\npress enter\n", 1, start, ahead, 2, 0},
        {"no road name", "choose 1020 255\npress enter\n", 1, start, ahead, 255, 0},
        {"both checks", "click 1130\nclick 1131\npress enter\n", 1, start, ahead, 0,
         NODE_FLAG_NO_CITY_ARROW | NODE_FLAG_SHOW_ROAD_NAME},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one chain and a stored road reaches all three nodes, so resetting the
        // middle node alone would leave the 2 or 255 of an earlier case on its neighbours.
        for (node_item_u* n : chain) n->road_name_index = 0;
        node_item_u* node = chain[1];
        node->position = start;
        node->direction = ahead;
        node->node_flags = 0;
        EXPECT_EQ(play(std::string("expect 102\n") + c.actions, [&] { return node->edit_properties(); }), c.result);
        EXPECT_EQ(node->position, c.position);
        EXPECT_EQ(node->direction, c.direction);
        EXPECT_EQ(node->node_flags, c.flags);
        for (node_item_u* n : chain) EXPECT_EQ(n->road_name_index, c.road) << "the name runs along the chain";
        // The mark has to be clear after cancelled runs as well as confirmed ones.
        for (node_item_u* n : chain) EXPECT_EQ(n->node_flags & NODE_FLAG_VISITED, 0u);
    }
}

TEST_F(node_dialog, lists_at_most_the_first_255_roads_since_255_means_none)
{
    // SetUp made three roads, so starting at 3 brings the list to 300.
    for (int i = 3; i < 300; ++i) add_unit<road_data_u>(&server->roads, "road.r" + std::to_string(i));
    chain[1]->road_name_index = 255;
    play("expect 102\npress escape\n", [&] { return chain[1]->edit_properties(); });
    const auto& entries = shown().entries(1020);
    // Positions 0 to 254 give 255 entries and the blank one makes 256; the roads from position 255
    // on are left out, so 255 cannot mean two things.
    ASSERT_EQ(entries.size(), 256u);
    EXPECT_EQ(entries[254].second, 254u);
    EXPECT_EQ(entries[255], (std::pair<std::string, uint32_t>{" ", 255}));
    EXPECT_EQ(shown().selected(1020), 255u);
}

}  // namespace
}  // namespace zelvo
