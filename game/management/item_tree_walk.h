// The walk over one of the world controller's item trees.
//
// Every query and pass of the world goes down an item tree the same way: a node separated
// from the query's hull is skipped with all below it, and each item of a leaf that is
// reached goes to the visitor, through its index into the controller's item array. A
// visitor answering false stops the whole walk (the marker walk once the time budget is
// spent).
#pragma once

#include "game/management/base_ctrl_unit.h"
#include "game/world/items/kdop_item.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Walks the subtree at node of block against hull; false when the visitor stopped it.
template <class visit_fn>
bool item_tree_walk_node(const base_ctrl_u& world, const void* block, const kdop_t* node, const kdop_t& hull,
                         visit_fn& visit)
{
    if (!kdop_overlaps(*node, hull)) return true;
    if (!node->is_leaf())
        return item_tree_walk_node(world, block, kdop_node_at(block, node->child_a), hull, visit) &&
               item_tree_walk_node(world, block, kdop_node_at(block, node->child_b), hull, visit);
    const uint32_t* ids = kdop_leaf_ids(node);
    for (uint16_t i = 0, n = kdop_leaf_count(node); i < n; ++i) {
        if (ids[i] >= world.items.count || !world.items.data[ids[i]]) continue;
        if (!visit(static_cast<kdop_item_u*>(world.items.data[ids[i]]))) return false;
    }
    return true;
}

// Walks item_trees[kind] against hull; visit(kdop_item_u*) -> bool goes on. Items that left
// the array since the rebuild are not visited. False when the visitor stopped it; nothing
// without a tree.
template <class visit_fn>
bool item_tree_walk(const base_ctrl_u& world, unsigned kind, const kdop_t& hull, visit_fn&& visit)
{
    const void* block = world.item_trees[kind];
    if (!block) return true;
    return item_tree_walk_node(world, block, static_cast<const kdop_t*>(block), hull, visit);
}

}  // namespace zelvo

#pragma GCC visibility pop
