/*
 * Evens the two outer columns of a prefab's strips against the roads at its nodes, and supplies
 * the terrain profile a road blends into at a prefab. prefab_stitch_road_ends finds the prefabs
 * beside a road and passes them to prefab_stitch_roads, which recounts the strips from the
 * descriptor and hands their columns to stitch. The strips must already be in the segment, because
 * the recount is compared with its vertex counts.
 */
#include "game/world/prefabs/prefab_stitch.h"

#include <memory>

#include "game/management/resource_server_unit.h"

#include "game/world/network/node_item.h"
#include "game/world/prefabs/prefab_desc_view.h"
#include "game/world/prefabs/prefab_item.h"
#include "game/world/prefabs/prefab_segment.h"
#include "game/world/roads/road_item.h"
#include "game/world/segments/seams.h"
#include "game/world/segments/segment.h"

namespace zelvo {

namespace {

// The road at a node, when it has a segment, evened against one column of the strip.
void stitch(prefab_item_u* prefab, const node_item_u* node, uint32_t slot, const prefab_strip_t& strip,
            uint32_t column)
{
    uint32_t side = 0;
    road_item_u* road = find_road_at_node(&side, node, prefab);
    if (!road || !road->get_segment()) return;
    // A column holds rows + 1 vertices, so with 2 columns and 2 rows the last column starts at
    // vertex (2 - 1) * 3 = 3.
    const uint32_t first = column == 0 ? 0 : (strip.columns - 1) * (strip.rows + 1);
    if (side == 0) {
        smooth_seam_road_prefab(road, prefab, slot, strip.rows, first, column);
    } else {
        smooth_seam_prefab_road(prefab, road, slot, strip.rows, first, column);
    }
}

prefab_item_u* as_prefab(const kdop_item_u* item)
{
    if (!item || !item->is_alive() || item->get_type() != ITEM_TYPE_PREFAB) return nullptr;
    return static_cast<prefab_item_u*>(const_cast<kdop_item_u*>(item));
}

}  // namespace

void prefab_stitch_roads(prefab_item_u* prefab)
{
    segment_t* segment = prefab ? prefab->get_segment() : nullptr;
    if (!segment || !segment->block) return;
    const std::unique_ptr<prefab_desc_view_t> view = prefab->open_descriptor();
    if (!view) return;
    prefab_counts_t counts;
    prefab_count_strips(prefab, *view, road_world_data(), &counts);
    const uint32_t n = counts.exits;
    // Fewer slots than exits would wrap the unsigned subtraction below. The strips fill the last n
    // slots: 3 slots and 2 exits put them in slots 1 and 2.
    if (segment->proto_count < n) return;
    const uint32_t pieces = segment->proto_count - n;
    for (uint32_t k = 0; k < n; ++k) {
        const prefab_strip_t& strip = counts.strips[k];
        // The column offsets come from the recount, so they fit the slot's vertices only while
        // both counts agree.
        if (!strip.has_strip() || segment->vertex_counts[pieces + k] != strip.vertex_count()) continue;
        stitch(prefab, prefab->get_node(k), pieces + k, strip, 0);
        stitch(prefab, prefab->get_node(k == 0 ? n - 1 : k - 1), pieces + k, strip, 1);
    }
}

void prefab_stitch_road_ends(road_item_u* road)
{
    if (!road) return;
    const node_item_u* start = road->get_node(0);
    const node_item_u* end = road->get_node(1);
    if (prefab_item_u* prefab = as_prefab(start ? start->backward_edge.get_raw() : nullptr)) prefab_stitch_roads(prefab);
    if (prefab_item_u* prefab = as_prefab(end ? end->forward_edge.get_raw() : nullptr)) prefab_stitch_roads(prefab);
}


// The first slot that holds node decides, and the connection wraps: slot 2 with offset 1 of 3
// nodes is slot 0. On false, heights and steps are left untouched.
bool prefab_connection_profile(const kdop_item_u* item, const node_item_u* node, uint32_t offset,
                               const resource_server_u& data, float* heights, float* steps)
{
    const prefab_item_u* prefab = as_prefab(item);
    if (!prefab || !node) return false;
    const uint32_t n = prefab->get_node_count();
    for (uint32_t k = 0; k < n && k < PREFAB_SLOTS; ++k) {
        if (prefab->get_node(k) != node) continue;
        const uint32_t slot = (k + offset) % n;
        const uint32_t exit = prefab->exit_of_slot(slot, n);
        // The profile index is the second byte of the terrain word: 0x0204 gives profile 2.
        const uint32_t profile = (prefab->terrain[exit] >> 8) & 0xFFu;
        if (profile >= uint32_t(data.terrain_profiles.count < 0 ? 0 : data.terrain_profiles.count)) return false;
        const terrain_profile_t& values = data.terrain_profiles[int32_t(profile)];
        for (unsigned i = 0; i < TERRAIN_PROFILE_VALUES; ++i) {
            heights[i] = values.heights[i] * prefab->profile_coef[exit];
            steps[i] = values.steps[i];
        }
        return true;
    }
    return false;
}

}  // namespace zelvo
