#include "game/world/segments/seams.h"

#include <cmath>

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
    if (!segment->vertex_data[SEGMENT_TERRAIN_SLOT] || quads[side] == 0) return false;
    const uint32_t columns = (quads[0] ? quads[0] + 1 : 0) + (quads[1] ? quads[1] + 1 : 0);
    const uint32_t row_count = segment->vertex_counts[SEGMENT_TERRAIN_SLOT] / columns;
    if (row_count == 0) return false;
    *rows = row_count;
    *base = side == 1 && quads[0] ? (quads[0] + 1) * row_count : 0;
    return true;
}

}  // namespace

void smooth_seam_pair(segment_vertex_t* earlier, segment_vertex_t* later)
{
    const uint32_t chosen = (earlier->colour & 0xFF) <= (later->colour & 0xFF) ? earlier->colour : later->colour;
    earlier->colour = (earlier->colour & 0xFF000000u) | (chosen & 0x00FFFFFFu);
    later->colour = (later->colour & 0xFF000000u) | (chosen & 0x00FFFFFFu);
    const vec3_t sum = earlier->normal + later->normal;
    const float length = std::sqrt(length_squared(sum));
    vec3_t normal;
    if (length < SHORT_NORMAL_SUM) {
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
        if (width == 0 || !terrain_grid(earlier, earlier_quads, side, &earlier_base, &earlier_rows) ||
            !terrain_grid(later, later_quads, side, &later_base, &later_rows))
            continue;
        segment_vertex_t* from = earlier->vertex_data[SEGMENT_TERRAIN_SLOT];
        segment_vertex_t* to = later->vertex_data[SEGMENT_TERRAIN_SLOT];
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
    const uint32_t road_quads[2] = {road_terrain_quads(*road, 0, earlier->kind, data),
                                    road_terrain_quads(*road, 1, earlier->kind, data)};
    const uint32_t next_quads[2] = {road_terrain_quads(*next, 0, later->kind, data),
                                    road_terrain_quads(*next, 1, later->kind, data)};
    smooth_seam_segments(earlier, road_quads, later, next_quads);
}

}  // namespace zelvo
