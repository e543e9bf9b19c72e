// What every item with a pooled segment (roads, prefabs, models, rows of buildings) does
// with it: give back a segment that holds no build, and show or hide the segment it has.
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

}  // namespace zelvo

#pragma GCC visibility pop
