// The walk over one of the world controller's item trees.
//
// Every query and pass of the world goes down an item tree the same way: a node separated
// from the query's hull is skipped with all below it, and each item of a leaf that is
// reached goes to the visitor, through its index into the controller's item array. A
// visitor answering false stops the whole walk (the marker walk once the time budget is
// spent). The visibility pass walks in view: each node is tested against the nearest view
// volume that still serves every item class below it, so that a tree of near-drawn items
// is not walked out to the farthest volume.
#pragma once

#include <utility>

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

// The item's view volume class (base_ctrl_u::view_class_of), inline for the walks: a damaged
// map may store any class byte, and the farthest volume stands for those beyond it.
inline uint32_t item_view_class(const kdop_item_u* item)
{
    const uint32_t lod = item->get_lod_class();
    return lod < WORLD_VIEW_VOLUMES ? lod : WORLD_VIEW_VOLUMES - 1;
}

// The view classes' masks: bit c stands for view volume c.
inline constexpr unsigned ITEM_CLASS_MASKS = 1u << WORLD_VIEW_VOLUMES;
inline constexpr uint8_t ITEM_CLASSES_ALL = ITEM_CLASS_MASKS - 1;

// The place of a node's record in base_ctrl_u::item_tree_views: its offset / 48, unique
// because every node takes at least 48 bytes.
inline uint32_t item_tree_view_slot(uint32_t offset)
{
    return offset / uint32_t(sizeof(kdop_t));
}

// reach[mask]: the hull that a node with the classes of mask below it is tested against.
// When each volume lies inside the next (as the camera's do), the volume of the highest
// class in mask; else volume 3 for every mask, as a walk without classes. reach[0] is
// empty and meets nothing. core[mask]: the hull inside the reach of every class set of
// mask, so that each sound node below a node inside it meets its own reach: the volume of
// the lowest class in mask when they nest, else volume 3.
void item_class_reach(const kdop_t volumes[WORLD_VIEW_VOLUMES], kdop_t reach[ITEM_CLASS_MASKS],
                      kdop_t core[ITEM_CLASS_MASKS]);

// Writes to out (room for capacity entries) the items of the leaves of item_trees[kind]
// that a walk in view reaches (below), the last one reached first, and answers their
// number. Only ids below the item count are written, each once, so a room of the item
// count holds them all. The nodes are read in the order they lie in the block (each node's
// second child follows it there), which walks the tree with its children swapped: its
// leaves come in the reverse order, and each leaf's ids are written last first, so that
// out read backwards is the walk's own order. A node inside the core of its classes is not
// walked below: its part of item_tree_order, made in this same order at the rebuild, is
// taken instead.
uint32_t item_tree_gather_in_view(const base_ctrl_u& world, unsigned kind, const kdop_t volumes[WORLD_VIEW_VOLUMES],
                                  item_walk_entry_t* out, uint32_t capacity);

// Walks item_trees[kind] for the items in their view volumes: a node separated from volume
// 3 is skipped, and so is one that meets no volume of the classes below it. The visitor
// tests each item's own hull against its class's volume; every item that passes is
// visited, in the order of a walk against volume 3 alone. The items are gathered first and
// visited after, each fetched from memory a few places ahead of its visit; one emptied
// from the array by an earlier visit is not visited. False when the visitor stopped it;
// nothing without a tree.
template <class visit_fn>
bool item_tree_walk_in_view(base_ctrl_u& world, unsigned kind, const kdop_t volumes[WORLD_VIEW_VOLUMES],
                            visit_fn&& visit)
{
    constexpr unsigned AHEAD = 8;  // items fetched ahead of the visit
    if (!world.item_trees[kind]) return true;
    // The controller's room for the items, taken for the walk (a walk started by a visitor
    // makes its own) and grown to the item count, never shrunk: a frame allocates nothing.
    array_dyn_t<item_walk_entry_t> room(std::move(world.view_walk_items));
    if (room.count < world.items.count && !room.resize(world.items.count)) {
        // Without the room, the plain walk against volume 3 visits the same items in order.
        world.view_walk_items = std::move(room);
        return item_tree_walk(world, kind, volumes[WORLD_VIEW_VOLUMES - 1], visit);
    }
    const uint32_t gathered = item_tree_gather_in_view(world, kind, volumes, room.data, room.count);
    bool is_done = true;
    for (uint32_t k = gathered; k > 0; --k) {
        // What the array held at the gathering is fetched ahead; what it holds now is visited.
        if (k > AHEAD) __builtin_prefetch(room.data[k - 1 - AHEAD].item);
        const uint32_t id = room.data[k - 1].id;
        if (id >= world.items.count || !world.items.data[id]) continue;
        if (!visit(static_cast<kdop_item_u*>(world.items.data[id]))) {
            is_done = false;
            break;
        }
    }
    world.view_walk_items = std::move(room);
    return is_done;
}

}  // namespace zelvo

#pragma GCC visibility pop
