// Seam smoothing between neighbouring terrain strips, shared by the road and prefab builders.
//
// Where one segment's terrain ends and the next one's begins, the vertex pairs along the
// seam are made alike, so that no crack or shading step shows: both take the colour whose
// lowest byte is smaller (each keeps its own alpha byte), both take the unit sum of their
// normals (when that sum is shorter than 0.01: the later vertex's normal when the earlier
// one's y is negative, else the earlier one's), and the earlier vertex moves onto the later.
//
// Terrain vertices lie in slot 12 of a segment: the right side's grid of (q + 1) vertices a
// row first, then the left side's, each of n + 1 rows along the road (q the side's quad
// count; a side without quads has no grid).
#pragma once

#include <cstdint>

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class kdop_item_u;
class road_item_u;
class segment_t;
struct segment_vertex_t;

// The slot that holds the terrain vertices.
inline constexpr uint32_t SEGMENT_TERRAIN_SLOT = 12;

// One pair.
void smooth_seam_pair(segment_vertex_t* earlier, segment_vertex_t* later);
// The seam between the last terrain row of earlier and the first of later, side by side
// (quad counts right, left of each); over the smaller quad count of each side. Nothing
// between segments of different kinds or without terrain vertices.
void smooth_seam_segments(segment_t* earlier, const uint32_t earlier_quads[2], segment_t* later,
                          const uint32_t later_quads[2]);
// The seam between a road and the next one, with their sides' quad counts.
void smooth_seam_roads(road_item_u* road, road_item_u* next);

// The seam between a road's end row and one column of a prefab's terrain strip: the
// strip's q + 1 vertices from first_vertex in the prefab segment's slot, paired with the
// road's terrain row from its outer edge, over the smaller quad count. column 0 is the
// strip's first column, 1 its last. A road that ends at the prefab meets the first column
// with its right side and the last with its left one, and moves onto the prefab
// (smooth_seam_road_prefab); a road that starts there meets them with its left and right
// sides, and the prefab moves onto the road (smooth_seam_prefab_road). Nothing unless both
// have a segment with that geometry.
void smooth_seam_road_prefab(road_item_u* road, kdop_item_u* prefab, uint32_t slot, uint32_t quads,
                             uint32_t first_vertex, uint32_t column);
void smooth_seam_prefab_road(kdop_item_u* prefab, road_item_u* road, uint32_t slot, uint32_t quads,
                             uint32_t first_vertex, uint32_t column);

}  // namespace zelvo

#pragma GCC visibility pop
