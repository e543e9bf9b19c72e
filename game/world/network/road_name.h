// Renaming a road along its chain of items.
//
// A road name belongs to a whole chain of two-node items: when the editor changes the road
// name of one node, the name runs from it along its forward and its backward edges, node
// after node, until the chain ends.
#pragma once

#include <cstdint>

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class node_item_u;

// The prefab flag at which a road name ends.
inline constexpr uint32_t PREFAB_FLAG_ENDS_ROAD_NAME = 0x40000;

// Gives road_name_index to start and to every node reached from it, forward edge first,
// then backward edge, depth first. The walk goes on through an edge that has exactly two
// nodes and is not a prefab carrying PREFAB_FLAG_ENDS_ROAD_NAME, to the edge's other node;
// it stops at such prefabs, at items with another node count, at empty links and at nodes
// already renamed by this walk. NODE_FLAG_VISITED is clear on every node of the current
// world before and after. The walk keeps its own list of nodes to visit, so a chain of any
// length is renamed.
void propagate_road_name(node_item_u* start, uint8_t road_name_index);

}  // namespace zelvo

#pragma GCC visibility pop
