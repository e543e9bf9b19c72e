#include "game/world/segments/pooled_segment.h"

#include "game/management/base_ctrl_unit.h"
#include "game/world/items/kdop_item.h"
#include "game/world/segments/segment.h"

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
