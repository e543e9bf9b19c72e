// Small answers about roads and their lanes for the traffic, the road items and the map
// editor.
//
// A road item's lanes come from its road look (world_def_records.h); a road whose look
// index lies outside the world's looks has no look and counts as no road here: 0 lanes,
// not one-way. An AI vehicle moving along a road item carries two linear ramps over its
// progress t (0 to 1 along the item), filled by the road item: the sideways offset in
// metres and the height offset in centimetres. A ramp whose slope has a magnitude of at
// most 1 is flat: its base holds along the whole item.
#pragma once

#include <cstdint>

#include "zxcore/math/vec.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class kdop_item_u;
class node_item_u;

// The two ramps of an AI vehicle on a road item: each a base and a slope over t.
struct lane_ramps_t {
    float side_base = 0.0f;    // metres
    float side_slope = 0.0f;   // metres over the item
    float height_base = 0.0f;  // centimetres
    float height_slope = 0.0f; // centimetres over the item
};

// The sideways offset in metres at progress t.
float lane_offset_at(const lane_ramps_t& ramps, float t);
// The height offset in metres at progress t.
float height_offset_at(const lane_ramps_t& ramps, float t);
// The road's length in metres; 0 for an item that is no live road.
float road_item_length(kdop_item_u* item);
// The position of the item's node 0; the origin without one.
vec3_t item_node_position(const kdop_item_u* item);
// The type code of the item at the node's forward link; 0 when the link is empty or its
// item is no longer alive (or for no node).
uint32_t linked_item_type(const node_item_u* node);

}  // namespace zelvo

#pragma GCC visibility pop
