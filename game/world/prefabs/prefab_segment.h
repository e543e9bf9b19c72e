// The prefab segment: a prefab item's model and terrain baked into world space.
//
// A prefab's segment (kind 3) holds, in this proto order, the pieces of its model's part
// "vis" moved through the prefab world matrix (each vertex shaded by the noise grey, with
// the alpha of its own colour), then one terrain strip per node slot (empty when the
// slot's exit has no edge points or no quads), and behind the protos the boundary band:
// for every strip a pair of wall points per edge point, which only gives the collision of
// the boundary wall (prefab_collision.h) and the editor's view of it.
//
// Strip of node slot k (exit d = (origin + k) mod n, w edge points, q quad rows): column j
// runs from edge point j outward, along the direction interpolated from the first edge
// point's outward direction (away from slot k's node) to the last one's (away from slot
// k - 1's node). Row r lies the sum of the terrain profile's first r steps out and rises
// by profile height r times the exit's profile coefficient (row 0 stays on the edge);
// from row 2 on the terrain noise moves it, with the amplitude of the road at slot k's
// node for column 0 and that of the road at slot k - 1's node for the others. The wall
// pair of column j stands 32 m below and above the row 3 point (8 m out when the strip is
// narrower). Strip vertex (j, r) is j (q + 1) + r.
//
// Unless previewing, a build also gives the segment the item and the nearest city's shade
// map, grows the strips' vegetation (prefab_vegetation.h), evens the strips with the
// adjoining roads' terrain (prefab_stitch.h) and hands the item to the segment cache.
//
// One memory block holds the per-proto tables and the band (segment_layout_block), then
// proto by proto the vertices and the indices (each index run padded to 4 bytes, so the
// next vertices stay aligned).
//
// Faults, each reported once for the prefab with the name of its descriptor: a quad count
// above 63 builds 63 rows; an exit's terrain profile or vegetation outside the world data
// leaves that exit without strip or vegetation, a terrain material outside it leaves the
// strip without material; a strip past 65,535 vertices and a node slot without a node fail
// the build; a model without the part "vis" fails the build with "Part 'vis' not found in
// prefab %s" (every time: the model may be fixed between builds).
#pragma once

#include <cstddef>
#include <cstdint>

#include "zxcore/math/quat.h"
#include "zxcore/math/vec.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class kdop_item_u;
class model_template_u;
class node_item_u;
class prefab_desc_view_t;
class prefab_item_u;
class resource_server_u;
class road_item_u;
class segment_t;

// The most quad rows a strip builds: one profile entry a row.
inline constexpr uint32_t PREFAB_MAX_QUADS = 63;
// The distance of a narrow strip's wall from the edge, and half a wall's height, m.
inline constexpr float PREFAB_NARROW_WALL_DISTANCE = 8.0f;
// The colour of the editor's boundary walls.
inline constexpr uint32_t PREFAB_WALL_COLOUR = 0xFF0000FFu;
// The row whose points carry the boundary wall.
inline constexpr uint32_t PREFAB_WALL_ROW = 3;

// prefab_item_u::reported_faults.
enum prefab_fault_t : uint8_t {
    PREFAB_FAULT_PROFILE = 0x1,
    PREFAB_FAULT_VEGETATION = 0x2,
    PREFAB_FAULT_SIZE = 0x4,
    PREFAB_FAULT_NODE = 0x8,
    PREFAB_FAULT_MATERIAL = 0x10,
};

// The prefab world matrix: the prefab's rotation, then the translation to its base (slot
// 0's node minus the rotated origin exit position).
struct prefab_frame_t {
    quat_t rotation;
    vec3_t base = vec3_t(0, 0, 0);

    vec3_t point(const vec3_t& local) const;
    vec3_t normal(const vec3_t& local) const;
};

// One node slot's strip.
struct prefab_strip_t {
    uint32_t exit = 0;      // the descriptor exit of the slot
    uint32_t first = 0;     // its first edge point
    uint32_t columns = 0;   // w: edge points; 0 without a strip
    uint32_t rows = 0;      // q: quad rows, at most 63; 0 without a strip
    uint32_t profile = 0;   // index of the world data's terrain profile
    bool has_strip() const { return columns > 0 && rows > 0; }
    uint32_t vertex_count() const { return has_strip() ? (rows + 1) * columns : 0; }
    uint32_t index_count() const { return has_strip() ? (columns - 1) * rows * 6 : 0; }
};

// What a build counts before it allocates.
struct prefab_counts_t {
    int32_t vis_part = -1;
    uint32_t first_piece = 0;
    uint32_t pieces = 0;  // P
    uint32_t exits = 0;   // n
    uint64_t vertices = 0, indices = 0;  // V and I, the pieces' and the strips'
    uint32_t band = 0;    // X: 2 w per strip
    prefab_strip_t strips[6];
};

// The strips of every node slot from the item's per-exit settings (faults reported on the
// item; data may be null, then profiles are not checked).
void prefab_count_strips(prefab_item_u* item, const prefab_desc_view_t& view, const resource_server_u* data,
                         prefab_counts_t* counts);
// The bytes of the block for the counts (piece index counts as given in index_counts, one a
// piece, for the padding).
size_t prefab_block_bytes(const prefab_counts_t& counts, const uint32_t* piece_index_counts);

void prefab_world_matrix(prefab_frame_t* out, const prefab_item_u& item);
// The mean of the positions of the nodes in the item's slots (the empty ones left out).
vec3_t prefab_centre(const prefab_item_u& item);
// The road beyond the node from the item: the node's backward edge (side 0) when the item
// is its forward edge, else its forward edge (side 1); null unless it is an alive road.
road_item_u* find_road_at_node(uint32_t* side, const node_item_u* node, const kdop_item_u* item);

// The whole build (see above). False when nothing was built: the caller gives the segment
// back.
bool build_prefab_segment(segment_t* segment, prefab_item_u* item, bool preview);

// The editor's view of the prefab's boundary walls: for each slot from the origin exit
// whose strip the segment holds, its wall of w - 1 steps in band order, in 0xFF0000FF;
// nothing with "No Boundary" or without a segment.
void prefab_draw_walls(const prefab_item_u* item);

// The model template of the item's prefab with its look (one reference, the caller's,
// dropped with unit_base_t::release_owned), or null.
model_template_u* prefab_model_template(const prefab_item_u& item);
// The name of the item's prefab descriptor, for messages.
const char* prefab_descriptor_name(const prefab_item_u& item);
// Whether the fault is reported for the first time on the item (and marks it).
bool prefab_first_report(prefab_item_u* item, uint8_t fault);

}  // namespace zelvo

#pragma GCC visibility pop
