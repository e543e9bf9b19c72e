// What every item with a pooled segment (roads, prefabs, models, rows of buildings) does
// with it: take one from the pool and build it, give back a segment that holds no build,
// and show or hide the segment it has.
#pragma once

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class base_ctrl_u;
class kdop_item_u;
class segment_t;

// Gives a segment that holds no build back to the world's pool (without a world it is
// deleted), without telling its item.
void pooled_segment_give_back(base_ctrl_u* world, segment_t* segment);

// The item's segment in this frame: hidden while the world cuts the item away, else shown
// and moved to the head of the pool. Whether it is shown.
bool pooled_segment_show(base_ctrl_u* world, segment_t* segment, const kdop_item_u* item);

// A segment from the world's pool (null when it is exhausted).
segment_t* pooled_segment_alloc(base_ctrl_u* world);

// Takes a segment from the world's pool into *slot (the item's own, which the build may
// read) and builds it with build(segment) -> bool; a failed build gives the segment back
// and leaves *slot null. Whether it was built.
template <class build_fn>
bool pooled_segment_build(base_ctrl_u* world, segment_t** slot, build_fn&& build)
{
    *slot = pooled_segment_alloc(world);
    if (!*slot) return false;
    if (build(*slot)) return true;
    segment_t* failed = *slot;
    *slot = nullptr;
    pooled_segment_give_back(world, failed);
    return false;
}

}  // namespace zelvo

#pragma GCC visibility pop
