// The node fields of point item records.
//
// Cities, cut planes and movers stand on road network nodes and name them in their map
// records by the node's save index (int32, -1 for none). Loading resolves an index in the
// current world's node array: the index is offset by the load's node index base, and a
// slot that is empty or holds a node that is no longer alive gets a new node, which the
// map's node records fill later. These helpers do that once for every such item.
#pragma once

#include <cstdint>

#include "game/render/packets/unit_ref.h"
#include "zxcore/math/vec.h"

namespace zelvo {
class file_t;
}

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class kdop_item_u;
class node_item_u;

// Reads a node index field and resolves it (above). *out is the world's node at index +
// node_index_base, or null for a negative index. False, *out null, for a short read, and,
// logged with the index, when there is no world, when index + base lies past the end of
// the node array or when no node can be made.
bool point_read_node(file_t* file, uint32_t node_index_base, node_item_u** out);
// The same into a counted reference: set on success (empty for a negative index),
// untouched on failure.
bool point_read_node(file_t* file, uint32_t node_index_base, unit_ref_t<node_item_u>* out);
// Writes the node's index from the current world's node numbering; -1 for null, or for a
// node when there is no world. False when the write failed.
bool point_write_node(file_t* file, const node_item_u* node);
// A new node at position appended to the current world's node array (owned by it), or
// null, logged, when there is no world or no node can be made.
node_item_u* point_append_node(const vec3_t& position);
// Links a one-node item into its node: the node gets NODE_FLAG_START and the item becomes
// its forward edge. Nothing for a null node.
void point_hold_node(kdop_item_u* item, node_item_u* node);

}  // namespace zelvo

#pragma GCC visibility pop
