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
#include "game/world/segments/segment.h"
#include "game/world/segments/segment_cache.h"

namespace zelvo {

namespace {

// An unbuilt, hidden segment farther than this from the camera goes from the pool (2000
// units, squared).
constexpr float FAR_SEGMENT_DISTANCE_SQ = 4000000.0f;

bool updates_paused()
{
    const game_proc_t* process = game_proc();
    return process && process->is_update_paused();
}

// The query time of a walk's segment steps, one clock reading a step: each step adds the
// time since the last reading (the walk's start, else the step before), so the walk's own
// time between steps counts too and the budget flag of every step is as fresh as the last
// step's end.
class step_timer_t {
public:
    explicit step_timer_t(base_ctrl_u* world) : world_(world), last_ms_(world->query_clock()) {}
    // Adds the time since the last reading to the query time.
    void lap()
    {
        const double now_ms = world_->query_clock();
        world_->query_time += float(now_ms - last_ms_);
        last_ms_ = now_ms;
    }

private:
    base_ctrl_u* world_;
    double last_ms_;
};

// The query time of the geometry walk, which never stops: one clock reading a step while
// the budget lasts, so that every step's over-budget flag is as fresh as the step before's
// end; none once it is spent (every later step is over it whatever the clock says), and one
// at the walk's end, which adds the time of the steps not read.
class walk_timer_t {
public:
    explicit walk_timer_t(base_ctrl_u* world) : world_(world), last_ms_(world->query_clock()) {}
    bool is_over_budget() const { return world_->query_time > world_->query_budget; }
    // Counts one step done; reads the clock while the budget is not spent.
    void step()
    {
        ++unread_;
        if (!is_over_budget()) lap();
    }
    // Adds the time of the steps not read yet (the walk's end).
    void finish()
    {
        if (unread_ > 0) lap();
    }

private:
    void lap()
    {
        const double now_ms = world_->query_clock();
        world_->query_time += float(now_ms - last_ms_);
        unread_ = 0;
        last_ms_ = now_ms;
    }

    base_ctrl_u* world_;
    double last_ms_;
    unsigned unread_ = 0;
};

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

void base_ctrl_u::take_in_markers()
{
    if (!item_trees[WORLD_MARKER_TREE]) return;
    const kdop_t* inner = view_volumes[WORLD_INNER_VOLUMES];
    step_timer_t timer(this);
    item_tree_walk_in_view(*this, WORLD_MARKER_TREE, inner, [&](kdop_item_u* item) {
        if (query_time > query_budget) return false;
        if (!kdop_overlaps(item->bounds, inner[item_view_class(item)])) return true;
        if (is_cut_away(item)) {
            if (item->get_type() != ITEM_TYPE_CITY) item->item_state &= ~ITEM_STATE_ACTIVE;
            return true;
        }
        item->build_segments(query_time > query_budget);
        if (!(item->item_state & ITEM_STATE_ACTIVE) && active_markers.append(item)) {
            item->add_ref();
            item->item_state |= ITEM_STATE_ACTIVE;
        }
        timer.lap();
        return true;
    });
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

    if (!updates_paused()) take_in_markers();

    if (item_trees[WORLD_GEOMETRY_TREE]) {
        walk_timer_t timer(this);
        item_tree_walk_in_view(*this, WORLD_GEOMETRY_TREE, inner, [&](kdop_item_u* item) {
            if (!kdop_overlaps(item->bounds, inner[item_view_class(item)])) return true;
            item->build_segments(timer.is_over_budget());
            timer.step();
            return true;
        });
        timer.finish();
        update_pooled_segments();
    }

    if (segment_cache_u* cache = segment_cache_of(main_segment_cache)) cache->draw();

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

void base_ctrl_u::update_pooled_segments()
{
    const uint64_t now = uint64_t(query_clock() * 1000.0);
    array_dyn_t<unsigned> far_away;
    for (unsigned i = 0; i < segment_pool.count; ++i) {
        segment_t* segment = segment_pool.data[i];
        segment->expire(now);
        kdop_item_u* item = segment->item.get();
        if (segment->is_visible()) {
            if (item && kdop_outside_view(item->bounds, view_class_of(item)))
                segment->set_visible(false);
            else
                segment->draw(false);
        } else if (item && !segment->is_built() &&
                   length_squared(segment->centre - camera_position) > FAR_SEGMENT_DISTANCE_SQ) {
            far_away.append(i);
        }
    }
    // From the last to the first, so that the places still to go stay where they were.
    for (unsigned k = far_away.count; k > 0; --k) {
        segment_t* segment = segment_pool.data[far_away.data[k - 1]];
        segment_pool.remove(far_away.data[k - 1]);
        delete segment;
    }
}

void base_ctrl_u::draw_near_view()
{
    kdop_t inner[WORLD_VIEW_VOLUMES];
    kdop_t outer[WORLD_VIEW_VOLUMES];
    camera_volumes(inner, outer, WORLD_NEAR_VIEW_DEPTH);
    const kdop_t& near = inner[0];
    if (!updates_paused()) {
        item_tree_walk(*this, WORLD_MARKER_TREE, near, [&](kdop_item_u* item) {
            if (!kdop_overlaps(item->bounds, near)) return true;
            item->build_segments(false);
            if (!(item->item_state & ITEM_STATE_ACTIVE) && active_markers.append(item)) {
                item->add_ref();
                item->item_state |= ITEM_STATE_ACTIVE;
            }
            return true;
        });
    }
    item_tree_walk(*this, WORLD_GEOMETRY_TREE, near, [&](kdop_item_u* item) {
        if (kdop_overlaps(item->bounds, near)) item->build_segments(false);
        return true;
    });
    for (unsigned i = 0; i < segment_pool.count; ++i) {
        segment_t* segment = segment_pool.data[i];
        const kdop_item_u* item = segment->item.get();
        if (item && kdop_overlaps(item->bounds, near)) segment->draw(true);
    }
    for (unsigned i = 0; i < active_markers.count; ++i) {
        kdop_item_u* item = active_markers.data[i];
        if (!kdop_overlaps(item->bounds, near)) continue;
        item->item_state &= ~ITEM_STATE_LEAVING;
        item->draw_extras();
    }
}

void base_ctrl_u::gather_segments_near(const vec3_t& point, segment_cache_u* cache, r_proto_t** out_proto,
                                       array_dyn_t<kdop_item_u*>* list)
{
    const vec3_t reach(WORLD_GATHER_RADIUS, WORLD_GATHER_RADIUS, WORLD_GATHER_RADIUS);
    kdop_t hull;
    hull.set_box(point - reach, point + reach);
    item_tree_walk(*this, WORLD_GEOMETRY_TREE, hull, [&](kdop_item_u* item) {
        if (kdop_overlaps(item->bounds, hull)) item->build_segments(false);
        return true;
    });
    for (unsigned i = 0; i < segment_pool.count; ++i) {
        segment_t* segment = segment_pool.data[i];
        kdop_item_u* item = segment->item.get();
        if (!item || !kdop_overlaps(item->bounds, hull)) continue;
        if (cache) cache->add_segment(segment);
        if (out_proto && segment->extra_proto) *out_proto = segment->extra_proto;
        if (list) list->append(item);
    }
}

}  // namespace zelvo
