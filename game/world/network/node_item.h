// The road network's node.
//
// The road network is a graph of nodes joined by items. A node is a point with a direction
// of travel; the edge item that leaves it along that direction is its forward edge, the one
// that arrives at it its backward edge. Chains of such links make the roads that traffic
// follows. The controller owns the node array; item records refer to nodes, and node
// records to items, by their save indices.
//
// The node's map record, 37 bytes, little-endian, unpadded:
//   0   12  3 x f32  position x, y, z
//   12  12  3 x f32  direction x, y, z
//   24  4   u32      save index of the backward edge; 0xFFFFFFFF for none
//   28  4   u32      save index of the forward edge; 0xFFFFFFFF for none
//   32  4   u32      node_flags
//   36  1   u8       road_name_index
//
// Unit class "node_item" with an empty attribute table.
#pragma once

#include <cstdint>

#include "game/render/packets/unit_ref.h"
#include "game/world/items/kdop_item.h"
#include "zxcore/math/vec.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// node_flags bits.
inline constexpr uint32_t NODE_FLAG_START = 0x1;                 // node 0 of its forward edge
inline constexpr uint32_t NODE_FLAG_SHOW_ROAD_NAME = 0x2;        // "Show road name in UI map"
inline constexpr uint32_t NODE_FLAG_FIXED = 0x4;                 // linking never turns its direction
inline constexpr uint32_t NODE_FLAG_NO_TRAFFIC = 0x8;            // on both nodes of a road without traffic
inline constexpr uint32_t NODE_FLAG_IN_CITY = 0x1000000;         // inside a city area
inline constexpr uint32_t NODE_FLAG_NO_CITY_ARROW = 0x2000000;   // "Disable city arrow"
inline constexpr uint32_t NODE_FLAG_VISITED = 0x80000000;        // mark of the road name walk

// The road name index of a node without a road name.
inline constexpr uint8_t NODE_NO_ROAD_NAME = 255;

// The size of a node's map record.
inline constexpr unsigned NODE_RECORD_BYTES = 37;

// Made by node_create (item_factory.h), owned by the controller's node array, referenced by
// the items that hang on it; it holds a counted reference on each of its two edges, which
// destroy drops.
class node_item_u : public unit_base_t {
    ZX_UNIT(node_item_u, unit_base_t);

    // At the origin, direction (1, 0, 0), no edges, flags 0, no road name, the next node
    // serial.
    explicit node_item_u(unit_system_t* system);

    // Copies position, direction, node_flags and road_name_index; the edges, the save
    // index and the serial stay.
    virtual void copy(const node_item_u* source);
    // Writes the record (above), the edges as the current world's item indices; false when
    // a write failed (a vector stops at its first failed component).
    virtual bool save(file_t* file);
    // Reads the record. An edge index of 0xFFFFFFFF leaves the link empty; one below the
    // current world's item count links the item at item_index_base + index, one at or past
    // it is reported ("wrong item index") and leaves the link empty, as does a position
    // outside the array. The flags and the road name index are assigned only from reads
    // that succeeded. True only when every read succeeded.
    virtual bool load(file_t* file, uint32_t item_index_base);

    // Runs the "Node Properties" dialog under the cursor rule and answers its result (0
    // cancelled, 1 OK); when the road name index changed, the new one runs along the
    // node's chain of roads (propagate_road_name).
    virtual int32_t edit_properties();

    // Exchanges the forward and the backward edge.
    void swap_edges();

    // The type code (ITEM_TYPE_*) of the item linked on the node's backward side; 0 for a
    // null node, no backward item, or one that is no longer alive. Reads the link only.
    static int backward_item_type(const node_item_u* node);

    vec3_t position = vec3_t(0, 0, 0);     // world metres
    vec3_t direction = vec3_t(1, 0, 0);    // unit direction of travel through the node
    unit_ref_t<kdop_item_u> backward_edge; // the item that ends here
    unit_ref_t<kdop_item_u> forward_edge;  // the item that starts here and leaves along direction
    uint32_t node_flags = 0;               // NODE_FLAG_* bits
    uint32_t road_name_index : 8;          // index into the world's road names; 255: none
    uint32_t save_index : 24;              // written by the controller before a save and while loading
    uint32_t serial;                       // from the module's node counter
};

}  // namespace zelvo

#pragma GCC visibility pop
