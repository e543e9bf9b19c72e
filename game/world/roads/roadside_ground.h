// The ground a road's signs and roadside models stand on.
//
// After a surface build the road builds its placed signs and its roadside models against a
// mesh set of the ground around it: the triangles of its own segment and of the segments of
// its neighbours, the item at node 1's forward edge and the one at node 0's backward edge,
// when that item is a road or a prefab. A road neighbour without a segment gets a
// temporary stand-alone build of its surface (a terrain strip without a segment is
// skipped), which lives until the signs are built.
#pragma once

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class kdop_tree_t;
class road_item_u;
class segment_t;

// The neighbours' temporary segments; deleted with the holder.
struct road_roadside_segments_t {
    segment_t* temporary[2] = {nullptr, nullptr};

    road_roadside_segments_t() = default;
    ~road_roadside_segments_t();
    road_roadside_segments_t(const road_roadside_segments_t&) = delete;
    road_roadside_segments_t& operator=(const road_roadside_segments_t&) = delete;
};

// Adds the ground of the road's segment and its neighbours' to the tree and builds the
// tree's top; the temporary segments go into temporary, which must outlive the tree's use.
void road_roadside_tree(road_item_u* road, kdop_tree_t* tree, road_roadside_segments_t* temporary);

}  // namespace zelvo

#pragma GCC visibility pop
