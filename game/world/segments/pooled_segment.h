// What every item with a pooled segment (roads, prefabs, models, rows of buildings) does
// with it: take one from the pool and build it, give back a segment that holds no build,
// and show or hide the segment it has.
#pragma once

#include <functional>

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

// Builds the item's segment again with build(segment, is_preview) -> bool. An item without
// one draws a preview and takes its bounds. Otherwise a fresh segment takes the old one's
// place in the pool (one not in the pool is reported as "<what> <index>: ...", and the fresh
// one appended) and the old one is deleted, which tells the item; then the fresh one is
// built into *slot, and given back when that fails. True when the item holds the fresh
// build: the caller ends its own steps and takes the bounds.
bool pooled_segment_rebuild(base_ctrl_u* world, segment_t** slot, kdop_item_u* item, const char* what, unsigned index,
                            const std::function<bool(segment_t*, bool)>& build);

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
