// What the editor does to the road network just before a save: the lane check between
// joined roads, the chain numbers of the roads, and the no-traffic marks of the nodes.
#include <cstddef>
#include <vector>

#include "game/editor/dialogs/editor_prompts.h"
#include "game/editor/edit_ctrl_unit.h"
#include "game/world/items/kdop_item.h"
#include "game/world/network/node_item.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/road_item.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

constexpr const char* LANES_WARNING = "Haven't you fixed those lanes yet?";

// The road at the end of a link: alive, of type 2.
road_item_u* live_road(const unit_ref_t<kdop_item_u>& link)
{
    // A link can still hold an item that is no longer alive, so both null and dead are ruled out
    // before the type is read.
    kdop_item_u* item = link.get();
    if (!item || !item->is_alive() || item->get_type() != ITEM_TYPE_ROAD) return nullptr;
    return dynamic_cast<road_item_u*>(item);
}

// Unlike live_road this does not ask whether the item is alive; an empty slot or an item of
// another type gives null, which the callers skip.
road_item_u* road_at(const owned_units_t& items, unsigned i)
{
    auto* item = static_cast<kdop_item_u*>(items.data[i]);
    return item && item->get_type() == ITEM_TYPE_ROAD ? dynamic_cast<road_item_u*>(item) : nullptr;
}

}  // namespace

// Compares each road with the road before node 0 and the one after node 1. It logs and warns but
// changes nothing and returns nothing, so it does not itself stop a save. A joint between a 2-lane
// and a 3-lane road that both pass the filter is met from either side and so reported twice.
void edit_ctrl_u::check_road_lanes()
{
    for (unsigned i = 0; i < items.count; ++i) {
        road_item_u* road = road_at(items, i);
        if (!road || (road->item_flags & ROAD_TERRAIN) || !get_road_look(road)) continue;
        const int lanes = get_road_look_lanes(road);
        const node_item_u* start = road->get_node(0);
        road_item_u* previous = start ? live_road(start->backward_edge) : nullptr;
        if (previous && get_road_look(previous) && get_road_look_lanes(previous) != lanes) {
            error("Bad road item (%zu)!!! Burn it!! it has %d lanes, but the prev item has %d!", size_t(i), lanes,
                  int(get_road_look_lanes(previous)));
            show_warning(LANES_WARNING);
        }
        const node_item_u* end = road->get_node(1);
        road_item_u* next = end ? live_road(end->forward_edge) : nullptr;
        if (next && get_road_look(next) && get_road_look_lanes(next) != lanes) {
            error("Bad road item (%zu)!!! Burn it!! it has %d lanes, but the next item has %d!", size_t(i), lanes,
                  int(get_road_look_lanes(next)));
            show_warning(LANES_WARNING);
        }
    }
}

// A flood fill over joined roads. With A joined to B and C alone, stored as A, C, B, roads A and B
// get the first number and C the next.
void edit_ctrl_u::number_road_chains()
{
    // ROAD_NO_ID doubles as the mark for a road not reached yet, so the numbers of an earlier save
    // must be wiped before the walk.
    for (unsigned i = 0; i < items.count; ++i)
        if (road_item_u* road = road_at(items, i)) road->road_id = ROAD_NO_ID;
    uint32_t number = EDIT_FIRST_CHAIN_NUMBER;
    // A walk with its own stack: a chain of any length is numbered without deep calls.
    std::vector<road_item_u*> pending;
    for (unsigned i = 0; i < items.count; ++i) {
        road_item_u* first = road_at(items, i);
        if (!first || first->road_id != ROAD_NO_ID) continue;
        // The number is set before the push, here and below, so a road enters the stack at most
        // once and a closed ring of roads ends the walk.
        first->road_id = number;
        pending.push_back(first);
        while (!pending.empty()) {
            road_item_u* road = pending.back();
            pending.pop_back();
            // The walk goes both ways, because the first road found may lie in the middle of its
            // chain.
            const node_item_u* start = road->get_node(0);
            const node_item_u* end = road->get_node(1);
            for (road_item_u* joined :
                 {start ? live_road(start->backward_edge) : nullptr, end ? live_road(end->forward_edge) : nullptr}) {
                if (!joined || joined->road_id != ROAD_NO_ID) continue;
                joined->road_id = number;
                pending.push_back(joined);
            }
        }
        ++number;
    }
}

// Clears every node's mark before setting any. A node shared by two roads therefore stays marked
// when just one of them has ROAD_NO_TRAFFIC, whatever their order in the array.
void edit_ctrl_u::mark_no_traffic_nodes()
{
    for (unsigned j = 0; j < nodes.count; ++j)
        if (auto* node = static_cast<node_item_u*>(nodes.data[j])) node->node_flags &= ~NODE_FLAG_NO_TRAFFIC;
    for (unsigned i = 0; i < items.count; ++i) {
        road_item_u* road = road_at(items, i);
        if (!road || !(road->item_flags & ROAD_NO_TRAFFIC)) continue;
        for (uint32_t k = 0; k < 2; ++k)
            if (node_item_u* node = road->get_node(k)) node->node_flags |= NODE_FLAG_NO_TRAFFIC;
    }
}

}  // namespace zelvo
