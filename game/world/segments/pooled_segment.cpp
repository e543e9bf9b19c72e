/*
 * Moves segments between the world's pool and the items that own them. The item's slot is kept in
 * step: it is cleared before a failed segment goes back, and it receives a replacement only after
 * the old segment is gone. A null world is tolerated except when allocating.
 */
#include "game/world/segments/pooled_segment.h"

#include "game/management/base_ctrl_unit.h"
#include "game/world/items/kdop_item.h"
#include "game/world/segments/segment.h"
#include "zxcore/log/message.h"

namespace zelvo {

void pooled_segment_give_back(base_ctrl_u* world, segment_t* segment)
{
    segment->item.reset();
    if (world) {
        world->free_segment(segment);
    } else {
        delete segment;
    }
}

bool pooled_segment_rebuild(base_ctrl_u* world, segment_t** slot, kdop_item_u* item, const char* what, unsigned index,
                            const std::function<bool(segment_t*, bool)>& build)
{
    if (!*slot) {
        segment_t* preview = new segment_t(false);
        segment_set_preview(preview);
        // The preview's result is not used: the item still has no segment of its own, so the
        // answer is false.
        build(preview, true);
        preview->update_item_bounds(item);
        return false;
    }
    segment_t* fresh = new segment_t(true);
    segment_t* old = *slot;
    if (!(world && world->replace_in_pool(old, fresh))) {
        error("%s %u: its segment is not in the pool; it is rebuilt as a new one", what, index);
        // If this fails too, the old segment and *slot stay as they were.
        if (!world || !world->segment_pool.append(fresh)) {
            delete fresh;
            return false;
        }
    }
    // Deleted before *slot is written, so whatever the item does to its slot when told cannot undo
    // the new pointer.
    delete old;  // tells the item (on_segment_released)
    *slot = fresh;
    if (build(fresh, false)) return true;
    *slot = nullptr;
    pooled_segment_give_back(world, fresh);
    return false;
}

segment_t* pooled_segment_alloc(base_ctrl_u* world)
{
    return world->alloc_segment();
}

bool pooled_segment_show(base_ctrl_u* world, segment_t* segment, const kdop_item_u* item)
{
    if (world && world->is_cut_away(item)) {
        if (segment->is_visible()) segment->set_visible(false);
        return false;
    }
    if (!segment->is_visible()) segment->set_visible(true);
    segment->move_to_head();
    return true;
}

}  // namespace zelvo
