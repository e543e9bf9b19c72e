// The cut plane item.
//
// A cut plane is an invisible vertical wall between two road network nodes. The controller
// leaves undrawn the items whose nodes all lie on the far side of one of its cut planes as
// seen from the camera (is_cut). The wall acts only where a point's projection falls
// between its two nodes: beyond either end a point is on neither side.
//
// The plane keeps three lines in the ground plane, each A x + B z + C: the wall line through
// both nodes, the start line through node 0 (positive towards node 1) and the end line
// through node 1 (positive towards node 0). Two nodes at one ground position give no
// direction: such a plane has no lines and cuts nothing.
//
// Its map record, after the type code and the common part (kdop_item.h), little-endian:
//   0   4   i32  node 0 index; -1 for none
//   4   4   i32  node 1 index; -1 for none
//
// Unit class "cut_plane_item" with an empty attribute table.
#pragma once

#include "game/render/packets/unit_ref.h"
#include "game/world/items/kdop_item.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The size of the cut plane's own fields in its record.
inline constexpr unsigned CUT_PLANE_RECORD_BYTES = 8;
// The colour of the wall's line in the editor (0xAARRGGBB).
inline constexpr uint32_t CUT_PLANE_LINE_COLOUR = 0xFF00EFFF;

// A line A x + B z + C of the ground plane.
struct ground_line_t {
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;

    float value(float x, float z) const { return a * x + b * z + c; }
};

// Made by item_create (code 7), owned by the controller's item array. It holds counted
// references on its two nodes, which destroy drops.
class cut_plane_item_u : public kdop_item_u {
    ZX_UNIT(cut_plane_item_u, kdop_item_u);

    // Type code 7, the common part, the two node indices; false when a write failed.
    bool save(file_t* file) override;
    // The common part, then node 0 and node 1 as point_read_node gives them; no field after
    // a failed one is read. True only when every read succeeded and both nodes resolved.
    bool load(file_t* file, uint32_t node_index_base) override;
    uint32_t get_type() const override { return ITEM_TYPE_CUT_PLANE; }
    const char* get_type_name() const override { return "Cut plane"; }
    int32_t get_tree_index() const override { return 2; }
    uint32_t get_node_count() const override { return 2; }
    // Node 0 or 1 while it is alive; null for another index.
    node_item_u* get_node(uint32_t index) const override;
    void set_node(uint32_t index, node_item_u* node) override;
    // Node 0 = a, given NODE_FLAG_START; node 1 = a new node of the world at a's position +
    // (5, 0, 5); the plane becomes the forward edge of both. b is ignored.
    void set_nodes(node_item_u* a, node_item_u* b) override;
    // A cut plane has no dialog: -1.
    int32_t edit_properties(int32_t) override { return -1; }
    // Bounds: node 0 padded by 10 m, node 1 by 5 m, on every axis; then the lines.
    void refresh() override;
    // One line from node 0 to node 1 in CUT_PLANE_LINE_COLOUR.
    void draw_debug() override;
    // Records the side on which the camera stands (gfx_get_camera).
    void build_segments(bool existing_only) override;
    // The source's item_flags and lod_class.
    void copy_properties(const kdop_item_u* source) override;
    // Computes the lines.
    void after_load() override;

    // The lines from the nodes' ground positions; a plane without both nodes, or with both
    // at one ground position, has none.
    void compute_lines();
    // -1 or +1 for the wall's two sides (a point on the wall counts +1) where the point's
    // projection lies between the nodes, ends included; 0 beyond either end and for a plane
    // without lines.
    int32_t side(const vec3_t& point) const;
    // False while the camera side is 0; else whether the point lies on the other side.
    bool is_cut(const vec3_t& point) const { return side(point) * camera_side < 0; }

    unit_ref_t<node_item_u> nodes[2];
    ground_line_t wall_line;
    ground_line_t start_line;
    ground_line_t end_line;
    bool has_lines = false;   // false: no direction, nothing is cut
    int32_t camera_side = -1; // the camera's side when the plane was last built
};

}  // namespace zelvo

#pragma GCC visibility pop
