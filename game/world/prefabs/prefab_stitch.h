// Stitching a prefab's terrain strips to the terrain of the roads at its exits.
//
// For every strip of a prefab with a segment, the road at the strip's own node (slot k) is
// evened against the strip's first column and the road at slot k - 1's node against its
// last column (seams.h), when that road has a segment. A prefab build stitches itself
// after its strips; a road build stitches the prefabs at its two ends, so the seam holds
// whichever of the two is built last.
#pragma once

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class prefab_item_u;
class road_item_u;

// The prefab's strips with the roads at its nodes; nothing without a segment.
void prefab_stitch_roads(prefab_item_u* prefab);
// The prefabs with segments at the road's start (its start node's backward edge) and end
// (its end node's forward edge) stitched.
void prefab_stitch_road_ends(road_item_u* road);

}  // namespace zelvo

#pragma GCC visibility pop
