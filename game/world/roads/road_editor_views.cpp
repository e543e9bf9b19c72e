/*
 * Draws debug lines over a road's generated terrain: the boundary walls and the outline of the
 * quad a stamp occupies. Both work from the vertices held by the road's segment and recompute the
 * row and quad counts from the road to find their indices. They therefore rely on the segment
 * having been built with the same counts, and they draw nothing when the segment or the needed
 * vertices are absent.
 */
#include "game/world/roads/road_editor_views.h"

#include "game/render/support/debug_lines.h"
#include "game/world/roads/road_curve_frame.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/road_item.h"
#include "game/world/roads/road_terrain.h"
#include "game/world/roads/stamp_item.h"
#include "game/world/segments/seams.h"
#include "game/world/segments/segment.h"

namespace zelvo {

namespace {

// Lifts the outline along y so that its lines do not coincide with the terrain surface.
constexpr float OUTLINE_RAISE = 0.2f;

// The road's rows by its kind.
uint32_t steps_of(const road_item_u& road)
{
    return (road.item_flags & ROAD_TERRAIN) ? terrain_step_count(road) : road_surface_step_count(road);
}

}  // namespace

void road_draw_walls(const road_item_u* road)
{
    const segment_t* segment = road ? road->segment : nullptr;
    if (!segment || !segment->can_draw_debug(road)) return;
    if (segment->kind != SEGMENT_ROAD && segment->kind != SEGMENT_TERRAIN) return;
    const uint32_t steps = steps_of(*road);
    if (steps == 0 || (road->item_flags & ROAD_NO_BOUNDARY) || !segment->vertex_data[segment->proto_count]) return;
    const uint32_t colour = (road->item_flags & ROAD_HALF_STEP) ? ROAD_HALF_STEP_WALL_COLOUR : ROAD_WALL_COLOUR;
    const resource_server_u* data = road_world_data();
    // The wall points are laid out side after side, two a row over steps + 1 rows. With 4 steps
    // the left wall starts at point 10, even when the right side has no quads.
    const unsigned sides = segment->kind == SEGMENT_ROAD ? 2 : 1;
    for (unsigned side = 0; side < sides; ++side)
        if (road_terrain_quads(*road, side, segment->kind, data) != 0)
            segment->draw_band_wall(side * (2 * steps + 2), steps, colour);
}

void stamp_item_u::draw_outline(const road_item_u* road) const
{
    const segment_t* segment = road ? road->segment : nullptr;
    if (!segment || !segment->block || segment->proto_count <= SEGMENT_TERRAIN_SLOT) return;
    const segment_vertex_t* terrain = segment->vertex_data[SEGMENT_TERRAIN_SLOT];
    if (!terrain) return;
    const resource_server_u* data = road_world_data();
    const uint32_t steps = steps_of(*road);
    const uint32_t right = road_terrain_quads(*road, 0, segment->kind, data);
    const uint32_t left = road_terrain_quads(*road, 1, segment->kind, data);
    // Columns count from 1 outwards, positive on the right and negative on the left; 0 names no
    // quad.
    if (row >= steps || column == 0) return;
    uint32_t first = 0, width = 0;
    if (column > 0) {
        if (uint32_t(column) > right) return;
        width = right + 1;
        first = row * width + uint32_t(column) - 1;
    } else {
        // Negating in 64 bits keeps the lowest 32-bit value from overflowing.
        if (uint32_t(-int64_t(column)) > left) return;
        width = left + 1;
        // The left grid follows the whole right grid. With 4 steps, 6 right and 5 left quads, row
        // 2 and column -3 give base 35, width 6 and first 35 + 12 + 3 - 1 = 49.
        const uint32_t base = right ? (right + 1) * (steps + 1) : 0;
        first = base + row * width + uint32_t(-int64_t(column)) - 1;
    }
    // The corners: the vertex, the next row's, the one after that, the next in the row.
    const uint32_t corners[4] = {first, first + width, first + width + 1, first + 1};
    // This corner has the highest index of the four, so one test covers them all.
    if (corners[2] >= segment->vertex_counts[SEGMENT_TERRAIN_SLOT]) return;
    const vec3_t up(0, OUTLINE_RAISE, 0);
    for (unsigned k = 0; k < 4; ++k)
        debug_line_add(terrain[corners[k]].position + up, terrain[corners[(k + 1) % 4]].position + up,
                       STAMP_OUTLINE_COLOUR, nullptr);
}

}  // namespace zelvo
