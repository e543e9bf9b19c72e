// Buildings items: a row of building models lining one edge of the road network.
//
// A buildings item (map type 1, "Buildings") runs along the smooth curve from its start
// node (slot 0) to its end node (slot 1). It keeps only its decisions: which building
// model of its scheme stands where, with which looks and part variants (building_row.h
// draws them from a generator seeded with random_seed), and the stretch that makes the
// row fill the edge exactly. The geometry bent along the curve, the collision and the day
// and night looks are built into a pooled segment of kind 2 (buildings_segment.h). Slots 2
// and 3 hold corner nodes that every render build moves to the back corners of the row.
//
// Building entry (u32): byte 0 the building model index, bytes 1 to 3 the looks of layers
// 0 to 2. Variant entry (u32): byte 0 the base variant (0-3), byte 1 the top variant (0-3),
// byte 2 the accessory (0 none, 1-4); byte 3 is 0. A segmented row keeps the model index
// alone and no variants. Bytes of layers a building does not show stay 0.
//
// Map record, little-endian, offsets from the start of the record (97 + 4N + 4M bytes):
//   0    4    u32       type code 1
//   4    45             common part (kdop_item.h)
//   49   4    u32       scheme
//   53   16   4 x i32   node save indices, slots 0 to 3; -1 for none
//   69   4    f32       length
//   73   4    u32       first_building (~0: none)
//   77   4    u32       first_look
//   81   4    u32       random_seed
//   85   4    f32       stretch
//   89   4    u32       N, then N building entries
//   93+4N 4   u32       M, then M variant entries
// The lists are loaded as they stand: a load never draws the row again.
//
// Unit class "buildings_item" with an empty attribute table; made by item_create with
// code 1. A clone copies only the item base; the editor copies the rest with
// copy_properties. Its destroy deletes the segment through the controller's pool and drops
// the four nodes.
#pragma once

#include <cstdint>

#include "game/render/packets/unit_ref.h"
#include "game/world/items/kdop_item.h"
#include "zxcore/collections/arrays/arrays_dyn.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class base_ctrl_u;
class resource_server_u;

// first_building when no building opens the row.
inline constexpr uint32_t BUILDINGS_NO_FIRST = 0xFFFFFFFFu;
// item_flags bit 0: "No Acc", the row's buildings show no accessory layer.
inline constexpr uint32_t BUILDINGS_NO_ACCESSORY = 0x1;
// An edge shorter than this builds no segment, metres.
inline constexpr float BUILDINGS_MIN_LENGTH = 2.5f;
// The size of a record without its two lists.
inline constexpr unsigned BUILDINGS_RECORD_BYTES = 97;
// Node slots.
inline constexpr uint32_t BUILDINGS_START = 0, BUILDINGS_END = 1, BUILDINGS_START_CORNER = 2, BUILDINGS_END_CORNER = 3;

// buildings_item_u::reported: the faults a row has reported once.
enum buildings_fault_t : uint8_t {
    BUILDINGS_FAULT_MODEL = 0x1,     // a building model index outside the world's list
    BUILDINGS_FAULT_PART = 0x2,      // a part the tables name that the model lacks
    BUILDINGS_FAULT_VERTICES = 0x4,  // a material over 65,535 vertices
    BUILDINGS_FAULT_SCHEME = 0x8,    // a scheme outside the list, or without models
    BUILDINGS_FAULT_WIDTH = 0x10,    // a building whose width is too small to lay out
};

// Made by item_create (or by the editor), owned by the controller's item array. It holds a
// counted reference on each of its nodes; its segment belongs to the controller's pool.
class buildings_item_u : public kdop_item_u {
    ZX_UNIT(buildings_item_u, kdop_item_u);

    // Writes the type code, the common part and the fields (above); the nodes as the
    // current world's node indices. False when a write failed.
    bool save(file_t* file) override;
    // Reads the record. A node index of 0 or more names slot node_index_base + index of
    // the current world's node array (an empty or dead slot gets a new node); one past the
    // array's end fails the load with an error naming it. A list count whose entries
    // cannot fit in what is left of the file fails the load before anything is allocated.
    // The lists read replace those held. True only when every read succeeded.
    bool load(file_t* file, uint32_t node_index_base) override;
    uint32_t get_type() const override { return ITEM_TYPE_BUILDINGS; }
    const char* get_type_name() const override { return "Buildings"; }
    int32_t get_tree_index() const override { return 0; }
    uint32_t get_node_count() const override { return 4; }
    // The node of slot 0 to 3 while it is alive, else null.
    node_item_u* get_node(uint32_t index) const override;
    void set_node(uint32_t index, node_item_u* node) override;
    // A new row from start to end: the seed the controller's item count + 1, corner nodes
    // at both nodes + (1, 1, 1) (fixed, this item their forward edge), the edge linked and
    // measured, the row drawn. Null nodes are refused with an error.
    void set_nodes(node_item_u* start, node_item_u* end) override;
    segment_t* get_segment() const override { return segment; }
    // Measures the length again (a change above 0.01 draws the row anew), then rebuilds:
    // with a segment into a new pooled segment in its place, without one into a new
    // preview segment; the bounds come from the new geometry.
    void refresh() override;
    // With a segment: hidden while cut away, else shown and moved to the list's head.
    // Without one (and not existing_only, not cut away): a pooled segment is built and
    // shown; a failed build gives it back.
    void build_segments(bool existing_only) override;
    // The segment as in build_segments but not shown, then its collision unless built,
    // then a touch.
    void ensure_collision() override;
    void on_segment_released() override { segment = nullptr; }
    // Copies scheme, length, first building and look, seed, both lists, stretch,
    // item_flags and lod_class from another buildings item; nothing otherwise.
    void copy_properties(const kdop_item_u* source) override;
    // Runs the "Buildings Edge Properties" dialog under the cursor rule; after OK or "Use
    // as defaults" the length becomes 0, so that the row is laid out anew. Answers the
    // dialog's result; the flag is not used.
    int32_t edit_properties(int32_t flag) override;

    // The layers a building of the model shows here: 1 for a one-layer model, else 3, or
    // 2 with the no-accessory flag. A model outside the world's list counts as ordinary.
    uint32_t get_layer_count(uint32_t model_index) const;

    uint32_t scheme = 0;  // index of the world data's building schemes
    unit_ref_t<node_item_u> nodes[4];  // start, end, start corner, end corner
    float length = 0.0f;  // metres along the curve; 0 forces a new row at the next refresh
    uint32_t first_building = BUILDINGS_NO_FIRST;
    uint32_t first_look = 0;
    uint32_t random_seed = 0;
    array_dyn_t<uint32_t> buildings;  // building entries, in row order
    array_dyn_t<uint32_t> variants;   // variant entries, parallel to buildings
    float stretch = 1.0f;             // nominal lengths x stretch fill the edge
    segment_t* segment = nullptr;     // in the controller's pool, which owns it
    uint8_t reported = 0;             // buildings_fault_t: what the row has reported once

private:
    // Takes a pooled segment and builds the row into it (not shown); false, the segment
    // given back, on failure.
    bool build_pooled(base_ctrl_u* world);
};

// The world data of the module's current world, or null.
resource_server_u* buildings_world_data();

}  // namespace zelvo

#pragma GCC visibility pop
