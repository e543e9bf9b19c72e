// The city item.
//
// A city item marks where a city of the world definitions lies on the map: a rectangle
// centred on one road network node, width along x and depth along z, bound to one city
// definition unit ("city.<name>", city_data_u of the resource server). Mission points take
// the name of the nearest city item and the editor's find dialog moves to the city items of
// a city; both find them by their type code 11.
//
// Its map record, after the type code and the common part (kdop_item.h), little-endian:
//   0   8   u64  the token of the city unit's name after its first dot; 0 for no city
//   8   4   f32  width
//   12  4   f32  depth (the editor labels it "Height")
//   16  4   i32  node index; -1 for none
//
// Unit class "city_item" with an empty attribute table.
#pragma once

#include "game/render/packets/unit_ref.h"
#include "game/world/items/kdop_item.h"

namespace zelvo {
class unit_t;
}

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class base_ctrl_u;
class city_data_u;

// The size of the city's own fields in its record.
inline constexpr unsigned CITY_RECORD_BYTES = 20;
// The colour of the rectangle's edges in the editor (0xAARRGGBB).
inline constexpr uint32_t CITY_LINE_COLOUR = 0xFF2020FF;

// Made by item_create (code 11), owned by the controller's item array. It holds counted
// references on its city unit and its node, which destroy drops.
class city_item_u : public kdop_item_u {
    ZX_UNIT(city_item_u, kdop_item_u);

    // Type code 11, the common part, then the fields above. False when a write failed, or
    // when the city's name gives no token (logged; the record is then incomplete).
    bool save(file_t* file) override;
    // The common part, then the fields; a failed token read leaves no city, a failed width
    // or depth read 0, and no field after a failed one is read (it stays 0 or empty). A
    // token names the live unit "city.<token>" or none. The node index as point_read_node
    // gives it. True only when every read succeeded and the node resolved.
    bool load(file_t* file, uint32_t node_index_base) override;
    uint32_t get_type() const override { return ITEM_TYPE_CITY; }
    const char* get_type_name() const override { return "city"; }
    int32_t get_tree_index() const override { return 1; }
    // Always 3, the farthest view volume: a city is seen from anywhere in the view.
    uint32_t get_lod_class() const override { return 3; }
    uint32_t get_node_count() const override { return 1; }
    // The node while it is alive, whatever the index.
    node_item_u* get_node(uint32_t index) const override;
    // Holds node (the index is ignored).
    void set_node(uint32_t index, node_item_u* node) override;
    // Holds a, gives it NODE_FLAG_START and becomes its forward edge; b is ignored.
    void set_nodes(node_item_u* a, node_item_u* b) override;
    // The bounds of the rectangle (point_bounds.h) around the node; nothing without one.
    void refresh() override;
    // The rectangle's four edges at the node's height, in CITY_LINE_COLOUR.
    void draw_debug() override;
    // The source city's city unit (null clears it), width, depth and item_flags.
    void copy_properties(const kdop_item_u* source) override;
    // Runs the "City Item Properties" dialog under the cursor rule and answers its result.
    int32_t edit_properties(int32_t flag) override;

    unit_ref_t<unit_t> city;  // the city definition unit; null for none
    float width = 100.0f;     // metres along x
    float depth = 100.0f;     // metres along z
    unit_ref_t<node_item_u> node;
};

// The city of the city item among world's items whose node stands nearest to position (by
// squared distance, the first of equals winning), or null: without a city item with a
// node, or when the nearest one names no live city definition.
const city_data_u* city_item_nearest(const base_ctrl_u* world, const vec3_t& position);

}  // namespace zelvo

#pragma GCC visibility pop
