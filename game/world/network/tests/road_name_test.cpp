// The road name walk along chains of items.
#include <vector>

#include "game/world/network/road_name.h"
#include "game/world/testing/world_fixture.h"

namespace zelvo {
namespace {

class road_name : public world_test {
protected:
    // A chain of count items in a row, item k from node k to node k + 1; the types and
    // flags of the items by position, roads elsewhere. The nodes in order.
    std::vector<node_item_u*> chain(unsigned count, unsigned special = ~0u, uint32_t special_type = ITEM_TYPE_ROAD,
                                    uint32_t special_flags = 0, uint32_t special_nodes = 2)
    {
        std::vector<node_item_u*> nodes;
        for (unsigned k = 0; k <= count; ++k) nodes.push_back(add_node(vec3_t(float(k) * 10, 0, 0)));
        for (unsigned k = 0; k < count; ++k) {
            const bool is_special = k == special;
            test_item_u* item = add_item(is_special ? special_type : uint32_t(ITEM_TYPE_ROAD),
                                         is_special ? special_nodes : 2u, is_special ? special_flags : 0u);
            item->set_node(0, nodes[k]);
            item->set_node(1, nodes[k + 1]);
            nodes[k]->forward_edge.set(item);
            nodes[k + 1]->backward_edge.set(item);
        }
        return nodes;
    }

    // The positions of the nodes that carry the name, and no visited mark on any node.
    std::vector<unsigned> named(const std::vector<node_item_u*>& nodes, uint8_t name)
    {
        std::vector<unsigned> positions;
        for (unsigned k = 0; k < nodes.size(); ++k) {
            if (nodes[k]->road_name_index == name) positions.push_back(k);
            EXPECT_EQ(nodes[k]->node_flags & NODE_FLAG_VISITED, 0u) << "node " << k;
        }
        return positions;
    }
};

TEST_F(road_name, the_name_runs_along_the_chain_in_both_directions_until_it_ends)
{
    const struct {
        const char* what;
        uint32_t middle_type, middle_flags, middle_nodes;
        unsigned start;
        std::vector<unsigned> renamed;
    } cases[] = {
        {"a prefab ending names, edited before it", ITEM_TYPE_PREFAB, PREFAB_FLAG_ENDS_ROAD_NAME, 2, 1, {0, 1, 2}},
        {"a prefab ending names, edited after it", ITEM_TYPE_PREFAB, PREFAB_FLAG_ENDS_ROAD_NAME, 2, 4, {3, 4, 5}},
        {"a prefab without the flag", ITEM_TYPE_PREFAB, 0, 2, 1, {0, 1, 2, 3, 4, 5}},
        {"a road with the flag's bit", ITEM_TYPE_ROAD, PREFAB_FLAG_ENDS_ROAD_NAME, 2, 4, {0, 1, 2, 3, 4, 5}},
        {"an item with three nodes", ITEM_TYPE_PREFAB, 0, 3, 0, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<node_item_u*> nodes = chain(5, 2, c.middle_type, c.middle_flags, c.middle_nodes);
        nodes[5]->node_flags |= NODE_FLAG_VISITED;  // a stale mark does not stop the walk
        propagate_road_name(nodes[c.start], 12);
        EXPECT_EQ(named(nodes, 12), c.renamed);
        world->clear_map();
    }
}

TEST_F(road_name, a_long_road_is_renamed_without_exhausting_the_stack)
{
    const unsigned count = 100000;
    std::vector<node_item_u*> nodes = chain(count);
    propagate_road_name(nodes[count / 2], 3);
    unsigned renamed = 0;
    for (node_item_u* node : nodes) {
        renamed += node->road_name_index == 3;
        ASSERT_EQ(node->node_flags & NODE_FLAG_VISITED, 0u);
    }
    EXPECT_EQ(renamed, count + 1);
}

}  // namespace
}  // namespace zelvo
