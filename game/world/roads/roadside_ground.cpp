/*
 * Gathers ground triangles into one tree: first the road's own segment, then a segment for the
 * neighbour at each end, built on the spot for a road that has none. The tree's top is rebuilt
 * once, after the last addition.
 */
#include "game/world/roads/roadside_ground.h"

#include "game/render/kdop/kdop_tree.h"
#include "game/world/network/node_item.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/road_item.h"
#include "game/world/roads/road_surface_build.h"
#include "game/world/segments/segment.h"

namespace zelvo {

road_roadside_segments_t::~road_roadside_segments_t()
{
    for (segment_t*& segment : temporary) {
        delete segment;
        segment = nullptr;
    }
}

void road_roadside_tree(road_item_u* road, kdop_tree_t* tree, road_roadside_segments_t* temporary)
{
    if (!road || !tree) return;
    if (road->segment) road->segment->add_to_kdop_tree(tree);
    const node_item_u* end = road->get_node(1);
    const node_item_u* start = road->get_node(0);
    kdop_item_u* neighbours[2] = {end ? end->forward_edge.get() : nullptr,
                                  start ? start->backward_edge.get() : nullptr};
    for (unsigned i = 0; i < 2; ++i) {
        kdop_item_u* neighbour = neighbours[i];
        // A road that closes on itself is its own neighbour, and its segment has already been
        // added.
        if (!neighbour || neighbour == road) continue;
        const uint32_t type = neighbour->get_type();
        if (type != ITEM_TYPE_ROAD && type != ITEM_TYPE_PREFAB) continue;
        if (segment_t* own = neighbour->get_segment()) {
            own->add_to_kdop_tree(tree);
            continue;
        }
        // A prefab without a segment has no stand-alone build here.
        road_item_u* other = as_road(neighbour);
        // as_road gives null for a prefab, so one without a segment ends here.
        if (!other || (other->item_flags & ROAD_TERRAIN)) continue;
        auto* built = new segment_t(false);
        if (!build_road_surface_segment(built, other, true)) {
            delete built;
            continue;
        }
        // The holder takes ownership in the slot of this end; a build that failed was deleted
        // above and never gets here.
        temporary->temporary[i] = built;
        built->add_to_kdop_tree(tree);
    }
    tree->rebuild_top();
}

}  // namespace zelvo
