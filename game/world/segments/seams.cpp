/*
 * Joins the terrain edges of two neighbouring builds in position, normal and colour. The public
 * functions for roads, prefabs and segments find the row of vertices on either side of the seam,
 * then pair them column by column through smooth_seam_pair over the narrower width. Both segments
 * must already hold their geometry, since vertices are changed in place; a seam without it is
 * skipped. The earlier piece gives way in position, so the order of the arguments matters.
 */
#include "game/world/segments/seams.h"

#include <cmath>

#include "game/world/items/kdop_item.h"
#include "game/world/roads/road_item.h"
#include "game/world/roads/road_terrain.h"
#include "game/world/segments/segment.h"

namespace zelvo {

namespace {

constexpr float SHORT_NORMAL_SUM = 0.01f;

// Where a side's terrain grid starts in slot 12, and its rows; false without one.
bool terrain_grid(const segment_t* segment, const uint32_t quads[2], uint32_t side, uint32_t* base, uint32_t* rows)
{
    if (!segment->vertex_data || segment->proto_count <= SEGMENT_TERRAIN_SLOT) return false;
    // A non-zero quads[side] also makes columns at least 2 below, so the division is defined.
    if (!segment->vertex_data[SEGMENT_TERRAIN_SLOT] || quads[side] == 0) return false;
    // A side with q quads has q + 1 vertices per row, a side without quads none. With quads {4, 6}
    // a row takes 5 + 7 = 12 vertices, so 120 vertices make 10 rows; side 0 is stored whole first
    // and side 1 starts at 5 x 10 = 50.
    const uint32_t columns = (quads[0] ? quads[0] + 1 : 0) + (quads[1] ? quads[1] + 1 : 0);
    const uint32_t row_count = segment->vertex_counts[SEGMENT_TERRAIN_SLOT] / columns;
    if (row_count == 0) return false;
    *rows = row_count;
    *base = side == 1 && quads[0] ? (quads[0] + 1) * row_count : 0;
    return true;
}

// The road's terrain vertex at column c of its first (at_end false) or last row on a side,
// or null.
segment_vertex_t* road_seam_row(road_item_u* road, uint32_t side, bool at_end, uint32_t* quads)
{
    segment_t* segment = road ? road->get_segment() : nullptr;
    if (!segment) return nullptr;
    const resource_server_u* data = road_world_data();
    const uint32_t road_quads[2] = {road_terrain_quads(*road, 0, segment->kind, data),
                                    road_terrain_quads(*road, 1, segment->kind, data)};
    uint32_t base = 0, rows = 0;
    if (!terrain_grid(segment, road_quads, side, &base, &rows)) return nullptr;
    *quads = road_quads[side];
    const uint32_t row = at_end ? rows - 1 : 0;
    return segment->vertex_data[SEGMENT_TERRAIN_SLOT] + base + row * (road_quads[side] + 1);
}

// The prefab strip's column, or null when the slot does not hold that many vertices.
segment_vertex_t* prefab_seam_column(kdop_item_u* prefab, uint32_t slot, uint32_t quads, uint32_t first_vertex)
{
    segment_t* segment = prefab ? prefab->get_segment() : nullptr;
    if (!segment || !segment->vertex_data || slot >= segment->proto_count || !segment->vertex_data[slot]) return nullptr;
    // Widened to 64 bits so that a large first_vertex cannot wrap round and pass the test.
    if (uint64_t(first_vertex) + quads + 1 > segment->vertex_counts[slot]) return nullptr;
    return segment->vertex_data[slot] + first_vertex;
}

void smooth_seam_road_and_prefab(road_item_u* road, kdop_item_u* prefab, uint32_t slot, uint32_t quads,
                                 uint32_t first_vertex, uint32_t column, bool road_first)
{
    // A road that starts at the prefab has it behind: its left side meets the first column.
    const uint32_t side = road_first ? (column == 0 ? 0u : 1u) : (column == 0 ? 1u : 0u);
    uint32_t road_quads = 0;
    // road_first doubles as at_end: a road that comes first meets the prefab with its last row,
    // one that comes second with its first row.
    segment_vertex_t* row = road_seam_row(road, side, road_first, &road_quads);
    segment_vertex_t* strip = prefab_seam_column(prefab, slot, quads, first_vertex);
    if (!row || !strip) return;
    // Only as many columns as both strips have are joined; the wider one keeps the rest of its
    // vertices. The loop includes c == width, since n quads have n + 1 vertices.
    const uint32_t width = road_quads < quads ? road_quads : quads;
    if (width == 0) return;
    for (uint32_t c = 0; c <= width; ++c) {
        // The pair function moves its first argument onto its second, so the road moves here and
        // the prefab strip in the other branch.
        if (road_first) {
            smooth_seam_pair(&row[c], &strip[c]);
        } else {
            smooth_seam_pair(&strip[c], &row[c]);
        }
    }
}

}  // namespace

void smooth_seam_pair(segment_vertex_t* earlier, segment_vertex_t* later)
{
    // Takes the darker colour by its low byte, the earlier one on a tie; the top byte of each
    // vertex is kept. Colours 0xFF808080 and 0x00606060 become 0xFF606060 and 0x00606060.
    const uint32_t chosen = (earlier->colour & 0xFF) <= (later->colour & 0xFF) ? earlier->colour : later->colour;
    earlier->colour = (earlier->colour & 0xFF000000u) | (chosen & 0x00FFFFFFu);
    later->colour = (later->colour & 0xFF000000u) | (chosen & 0x00FFFFFFu);
    const vec3_t sum = earlier->normal + later->normal;
    const float length = std::sqrt(length_squared(sum));
    vec3_t normal;
    if (length < SHORT_NORMAL_SUM) {
        // Nearly opposite normals cancel, so their sum gives no usable direction. The earlier
        // normal is kept unless it points down, which of two opposite normals picks the upward
        // one.
        normal = earlier->normal.y < 0.0f ? later->normal : earlier->normal;
    } else {
        normal = sum * (1.0f / length);
    }
    earlier->normal = later->normal = normal;
    earlier->position = later->position;
}

void smooth_seam_segments(segment_t* earlier, const uint32_t earlier_quads[2], segment_t* later,
                          const uint32_t later_quads[2])
{
    if (!earlier || !later || earlier->kind != later->kind) return;
    for (uint32_t side = 0; side < 2; ++side) {
        const uint32_t width = earlier_quads[side] < later_quads[side] ? earlier_quads[side] : later_quads[side];
        uint32_t earlier_base = 0, earlier_rows = 0, later_base = 0, later_rows = 0;
        // A side that cannot be joined is passed over and the other is still tried.
        if (width == 0 || !terrain_grid(earlier, earlier_quads, side, &earlier_base, &earlier_rows) ||
            !terrain_grid(later, later_quads, side, &later_base, &later_rows))
            continue;
        segment_vertex_t* from = earlier->vertex_data[SEGMENT_TERRAIN_SLOT];
        segment_vertex_t* to = later->vertex_data[SEGMENT_TERRAIN_SLOT];
        // The earlier segment's last row meets the later one's first: base 50, 10 rows and 6 quads
        // give 50 + 9 x 7 = 113.
        const uint32_t last_row = earlier_base + (earlier_rows - 1) * (earlier_quads[side] + 1);
        for (uint32_t k = 0; k <= width; ++k) smooth_seam_pair(&from[last_row + k], &to[later_base + k]);
    }
}

void smooth_seam_roads(road_item_u* road, road_item_u* next)
{
    if (!road || !next) return;
    segment_t* earlier = road->get_segment();
    segment_t* later = next->get_segment();
    if (!earlier || !later) return;
    const resource_server_u* data = road_world_data();
    // Each road is measured with its own segment's kind; differing kinds are turned away in
    // smooth_seam_segments.
    const uint32_t road_quads[2] = {road_terrain_quads(*road, 0, earlier->kind, data),
                                    road_terrain_quads(*road, 1, earlier->kind, data)};
    const uint32_t next_quads[2] = {road_terrain_quads(*next, 0, later->kind, data),
                                    road_terrain_quads(*next, 1, later->kind, data)};
    smooth_seam_segments(earlier, road_quads, later, next_quads);
}

void smooth_seam_road_prefab(road_item_u* road, kdop_item_u* prefab, uint32_t slot, uint32_t quads,
                             uint32_t first_vertex, uint32_t column)
{
    smooth_seam_road_and_prefab(road, prefab, slot, quads, first_vertex, column, true);
}

void smooth_seam_prefab_road(kdop_item_u* prefab, road_item_u* road, uint32_t slot, uint32_t quads,
                             uint32_t first_vertex, uint32_t column)
{
    smooth_seam_road_and_prefab(road, prefab, slot, quads, first_vertex, column, false);
}

}  // namespace zelvo
