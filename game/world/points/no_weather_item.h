// The no-weather item.
//
// A no-weather item marks a rectangle of the map, seen from above, in which no rain or snow
// falls: centred on one road network node, width along x and depth along z, at any height.
// While its segment is built (it is in view) it reports itself to the current environment,
// which keeps the nearest such item for the rain and the snow.
//
// Its map record, after the type code and the common part (kdop_item.h), little-endian:
//   0   4   f32  width
//   4   4   f32  depth (the editor labels it "Height")
//   8   4   i32  node index; -1 for none
//
// Unit class "no_weather_item" with an empty attribute table.
#pragma once

#include "game/render/packets/unit_ref.h"
#include "game/world/items/kdop_item.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The size of the item's own fields in its record.
inline constexpr unsigned NO_WEATHER_RECORD_BYTES = 12;
// The colour of the rectangle's edges in the editor (0xAARRGGBB).
inline constexpr uint32_t NO_WEATHER_LINE_COLOUR = 0xFF20FF20;

// Made by item_create (code 10), owned by the controller's item array. It holds a counted
// reference on its node, which destroy drops.
class no_weather_item_u : public kdop_item_u {
    ZX_UNIT(no_weather_item_u, kdop_item_u);

    // Type code 10, the common part, then the fields above. False when a write failed.
    bool save(file_t* file) override;
    // The common part, then the fields; a failed width or depth read leaves 0 and no later
    // field is read. The node index as point_read_node gives it. True only when every
    // read succeeded and the node resolved.
    bool load(file_t* file, uint32_t node_index_base) override;
    uint32_t get_type() const override { return ITEM_TYPE_NO_WEATHER; }
    const char* get_type_name() const override { return "No weather"; }
    int32_t get_tree_index() const override { return 1; }
    // Always 1, whatever the "Distance type" holds.
    uint32_t get_lod_class() const override { return 1; }
    uint32_t get_node_count() const override { return 1; }
    // The node while it is alive, whatever the index.
    node_item_u* get_node(uint32_t index) const override;
    // Holds node (the index is ignored).
    void set_node(uint32_t index, node_item_u* node) override;
    // Holds a, gives it NODE_FLAG_START and becomes its forward edge; b is ignored.
    void set_nodes(node_item_u* a, node_item_u* b) override;
    // The bounds of the rectangle (point_bounds.h) around the node; nothing without one.
    void refresh() override;
    // The rectangle's four edges at the node's height, in NO_WEATHER_LINE_COLOUR.
    void draw_debug() override;
    // Reports the item to the current environment, which may hold it.
    void build_segments(bool existing_only) override;
    // Tells the current environment that the item is gone from view.
    void on_segment_released() override;
    // The source's width, depth and item_flags.
    void copy_properties(const kdop_item_u* source) override;
    // Runs the "No Weather Item Properties" dialog under the cursor rule and answers its
    // result.
    int32_t edit_properties(int32_t flag) override;

    // Whether the point's x and z lie within the rectangle, borders included; its height
    // is not tested. False without a node.
    bool contains(const vec3_t& point) const;

    float width = 100.0f;  // metres along x
    float depth = 100.0f;  // metres along z
    unit_ref_t<node_item_u> node;
};

}  // namespace zelvo

#pragma GCC visibility pop
