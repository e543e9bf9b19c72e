// Stitching a prefab's terrain strips to the terrain of the roads at its exits.
//
// For every strip of a prefab with a segment, the road at the strip's own node (slot k) is
// evened against the strip's first column and the road at slot k - 1's node against its
// last column (seams.h), when that road has a segment. A prefab build stitches itself
// after its strips; a road build stitches the prefabs at its two ends, so the seam holds
// whichever of the two is built last.
//
// A road's terrain also blends into the prefab's at its ends: the profile of connection k
// (the node slot that holds the road's node) or of the next connection is the working
// profile of that slot's exit: its world terrain profile, the heights times its profile
// coefficient.
#pragma once

#include <cstdint>

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class kdop_item_u;
class node_item_u;
class prefab_item_u;
class resource_server_u;
class road_item_u;

// The prefab's strips with the roads at its nodes; nothing without a segment.
void prefab_stitch_roads(prefab_item_u* prefab);
// The prefabs with segments at the road's start (its start node's backward edge) and end
// (its end node's forward edge) stitched.
void prefab_stitch_road_ends(road_item_u* road);

// When item is an alive prefab whose slot k holds node: the working profile (64 heights
// and steps) of connection (k + offset) mod n, true. False for another item, or when the
// exit's terrain profile is outside the world data's.
bool prefab_connection_profile(const kdop_item_u* item, const node_item_u* node, uint32_t offset,
                               const resource_server_u& data, float* heights, float* steps);

}  // namespace zelvo

#pragma GCC visibility pop
