// The world controller's per-frame visibility pass.
//
// The pass walks the item trees against the view volumes: the cut planes in view are
// gathered first (so that the markers behind them are cut away), then the markers get
// their segment steps within the frame's time budget, then every geometry item in view
// gets its step, told whether the budget is spent so that it only does cheap work. Last
// the active markers are drawn, or flagged when they left the view and released in the
// next pass.
#include "game/game_proc.h"
#include "game/management/item_tree_walk.h"
#include "game/world/items/kdop_item.h"

namespace zelvo {

namespace {

bool updates_paused()
{
    const game_proc_t* process = game_proc();
    return process && process->is_update_paused();
}

}  // namespace

void base_ctrl_u::release_active_markers()
{
    while (active_markers.count > 0) {
        kdop_item_u* item = active_markers.data[active_markers.count - 1];
        active_markers.resize(active_markers.count - 1);
        item->item_state &= ~(ITEM_STATE_ACTIVE | ITEM_STATE_LEAVING);
        unit_base_t::release_link(item);
    }
    cut_planes_in_view.resize(0);
}

void base_ctrl_u::update_visibility()
{
    update_view_volumes();
    const kdop_t* inner = view_volumes[WORLD_INNER_VOLUMES];
    const kdop_t& farthest = inner[WORLD_VIEW_VOLUMES - 1];

    if (item_trees[WORLD_CUT_TREE]) {
        cut_planes_in_view.resize(0);
        item_tree_walk(*this, WORLD_CUT_TREE, farthest, [&](kdop_item_u* item) {
            if (!kdop_overlaps(item->bounds, farthest)) return true;
            item->build_segments(false);
            cut_planes_in_view.append(item);
            return true;
        });
    }

    if (item_trees[WORLD_MARKER_TREE] && !updates_paused()) {
        item_tree_walk(*this, WORLD_MARKER_TREE, farthest, [&](kdop_item_u* item) {
            if (query_time > query_budget) return false;
            if (!kdop_overlaps(item->bounds, inner[view_class_of(item)])) return true;
            if (is_cut_away(item)) {
                if (item->get_type() != ITEM_TYPE_CITY) item->item_state &= ~ITEM_STATE_ACTIVE;
                return true;
            }
            const double start = query_clock();
            item->build_segments(query_time > query_budget);
            if (!(item->item_state & ITEM_STATE_ACTIVE) && active_markers.append(item)) {
                item->add_ref();
                item->item_state |= ITEM_STATE_ACTIVE;
            }
            query_time += float(query_clock() - start);
            return true;
        });
    }

    if (item_trees[WORLD_GEOMETRY_TREE]) {
        item_tree_walk(*this, WORLD_GEOMETRY_TREE, farthest, [&](kdop_item_u* item) {
            if (!kdop_overlaps(item->bounds, inner[view_class_of(item)])) return true;
            const double start = query_clock();
            item->build_segments(query_time > query_budget);
            query_time += float(query_clock() - start);
            return true;
        });
    }

    for (unsigned i = 0; i < active_markers.count; ++i) {
        kdop_item_u* item = active_markers.data[i];
        if (item->item_state & ITEM_STATE_LEAVING) {
            item->on_segment_released();
            item->item_state &= ~(ITEM_STATE_ACTIVE | ITEM_STATE_LEAVING);
            active_markers.remove(i--);
            unit_base_t::release_link(item);
            continue;
        }
        const bool is_in_view =
            !kdop_outside_view(item->bounds, view_class_of(item)) && (item->item_state & ITEM_STATE_ACTIVE);
        if (is_in_view || (item->item_state & ITEM_STATE_ALWAYS_ACTIVE))
            item->draw_extras();
        else
            item->item_state |= ITEM_STATE_LEAVING;
    }
}

}  // namespace zelvo
