#include "game/world/network/road_name.h"

#include <vector>

#include "game/management/base_ctrl_unit.h"
#include "game/world/items/current_world.h"
#include "game/world/network/node_item.h"

namespace zelvo {

namespace {

void clear_visited(const std::vector<node_item_u*>& visited)
{
    if (base_ctrl_u* world = current_world()) {
        for (unsigned i = 0; i < world->nodes.count; ++i) {
            if (unit_base_t* node = world->nodes.data[i])
                static_cast<node_item_u*>(node)->node_flags &= ~NODE_FLAG_VISITED;
        }
    }
    // Nodes outside the world's array are cleared too.
    for (node_item_u* node : visited) node->node_flags &= ~NODE_FLAG_VISITED;
}

// The node at the other end of the edge when the name runs on through it, else null.
node_item_u* next_node(const unit_ref_t<kdop_item_u>& edge, const node_item_u* current)
{
    const kdop_item_u* item = edge.get();
    if (!item || item->get_node_count() != 2) return nullptr;
    if (item->get_type() == ITEM_TYPE_PREFAB && (item->item_flags & PREFAB_FLAG_ENDS_ROAD_NAME)) return nullptr;
    node_item_u* first = item->get_node(0);
    return first == current ? item->get_node(1) : first;
}

}  // namespace

void propagate_road_name(node_item_u* start, uint8_t road_name_index)
{
    std::vector<node_item_u*> visited;
    clear_visited(visited);
    // The forward side is pushed last, so that it is walked first, as a recursive walk
    // would.
    std::vector<node_item_u*> pending{start};
    while (!pending.empty()) {
        node_item_u* node = pending.back();
        pending.pop_back();
        if (!node || (node->node_flags & NODE_FLAG_VISITED)) continue;
        node->node_flags |= NODE_FLAG_VISITED;
        node->road_name_index = road_name_index;
        visited.push_back(node);
        pending.push_back(next_node(node->backward_edge, node));
        pending.push_back(next_node(node->forward_edge, node));
    }
    clear_visited(visited);
}

}  // namespace zelvo
