/*
 * Counts the vertices and indices of a road's surface slots from its flags, its look and the
 * number of steps, so that memory can be reserved before anything is written. The counts must
 * match what the strip writers put out, or those would run past their arrays. Railing slots stay
 * at 0 here and are filled in by the build before the fit check.
 */
#include "game/world/roads/road_surface_sizes.h"

#include "game/world/network/node_item.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/road_item.h"
#include "game/world/roads/road_surface_strips.h"
#include "zxcore/log/message.h"

namespace zelvo {

bool road_needs_transition(const road_item_u& road)
{
    const node_item_u* start = road.get_node(0);
    const kdop_item_u* edge = start ? start->backward_edge.get() : nullptr;
    if (!edge || edge->get_type() != ITEM_TYPE_ROAD) return false;
    return static_cast<const road_item_u*>(edge)->road_shader != road.road_shader;
}

road_surface_sizes_t road_surface_size(const road_item_u& road, const road_look_t& look, uint32_t steps)
{
    road_surface_sizes_t sizes;
    sizes.steps = steps;
    const uint64_t strip_vertices = 2 * uint64_t(steps) + 2;
    const uint64_t strip_indices = 6 * uint64_t(steps);
    // Counts past 32 bits stay at the largest value: the road fails the size check.
    const auto add = [&](uint32_t slot, uint32_t strips) {
        // The sum is made in 64 bits before it is capped. For 10 steps, 2 strips add 44 vertices
        // and 120 indices.
        const uint64_t vertices = sizes.vertices[slot] + strips * strip_vertices;
        const uint64_t indices = sizes.indices[slot] + strips * strip_indices;
        sizes.vertices[slot] = vertices > UINT32_MAX ? UINT32_MAX : uint32_t(vertices);
        sizes.indices[slot] = indices > UINT32_MAX ? UINT32_MAX : uint32_t(indices);
    };
    const bool city = (road.item_flags & ROAD_CITY) != 0;
    // Outside a city both sides have a shoulder. In a city the side's own size field, shifted down
    // to its lowest bits, decides.
    sizes.shoulder_right = !city || ((road.item_flags & ROAD_RIGHT_SIDEWALK_SIZE) >> 10) != ROAD_SIDEWALK_SIZE_NONE;
    sizes.shoulder_left = !city || ((road.item_flags & ROAD_LEFT_SIDEWALK_SIZE) >> 8) != ROAD_SIDEWALK_SIZE_NONE;
    add(ROAD_SLOT_SURFACE, 2);
    if (sizes.shoulder_right) add(ROAD_SLOT_SHOULDER_RIGHT, 1);
    if (sizes.shoulder_left) add(ROAD_SLOT_SHOULDER_LEFT, 1);
    sizes.marking_strips = road_marking_strip_count(look);
    add(ROAD_SLOT_MARKINGS, sizes.marking_strips);
    if (look.real2 > 0.0f) {
        add(ROAD_SLOT_MEDIAN_EDGES, 2);
        add(ROAD_SLOT_MEDIAN, 1);
    }
    if (city) add(ROAD_SLOT_KERBS, ROAD_KERB_STRIPS);
    if (road_needs_transition(road)) {
        // The piece has fixed counts whatever the steps. With 10 steps the surface falls from 120
        // to 108 indices, and a single step leaves exactly 0.
        sizes.transition = 1;
        sizes.vertices[ROAD_SLOT_TRANSITION] = ROAD_TRANSITION_VERTICES;
        sizes.indices[ROAD_SLOT_TRANSITION] = ROAD_TRANSITION_INDICES;
        // The piece replaces the first quad of each half.
        sizes.indices[ROAD_SLOT_SURFACE] -= 12;
    }
    return sizes;
}

bool road_surface_sizes_fit(const road_surface_sizes_t& sizes, const road_item_u& road, bool report)
{
    for (uint32_t slot = 0; slot < ROAD_SURFACE_SLOTS; ++slot) {
        if (sizes.vertices[slot] <= ROAD_SLOT_MAX_VERTICES) continue;
        if (report)
            error("Road %u: slot %u would hold %u vertices, more than 16-bit indices reach", unsigned(road.save_index),
                  unsigned(slot), unsigned(sizes.vertices[slot]));
        return false;
    }
    return true;
}

}  // namespace zelvo
