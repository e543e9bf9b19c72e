// Linking an edge item into its two nodes, and measuring the curve between them.
//
// An edge item (a road, a row of buildings, a mover) runs from its start node a to its end
// node b along a cubic curve that leaves a along a's direction. Linking makes the item a's
// forward edge and b's backward edge and turns the nodes' directions towards the chord;
// the measures give the curve's length, which the road and the buildings row keep.
#pragma once

#include "zxcore/math/vec.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class kdop_item_u;
class node_item_u;

// Links item between its start node a and its end node b and answers the edge's length
// (edge_length_estimate):
// - a gets NODE_FLAG_START;
// - each node's direction becomes normalise(direction + chord direction), unless the node
//   is fixed or one of its edges is a live item of type 3 or above (a prefab and the other
//   items that are neither roads nor buildings rows);
// - at a, a forward edge of type 3 or above moves to the backward side and a's direction
//   is negated; otherwise a fixed a has its two edges swapped; then item becomes a's
//   forward edge;
// - at b, a backward edge of type 3 or above moves to the forward side and b's direction
//   is negated; then item becomes b's backward edge.
// Two nodes at one position have no chord: their directions stay, the edges are linked
// and the length is 0 (such an edge builds no geometry).
float link_edge_nodes(kdop_item_u* item, node_item_u* a, node_item_u* b);

// The length of the edge from a to b: four rounds of curve_length with both tangents
// a.direction x L / 3, starting from L = 3.
float edge_length_estimate(const kdop_item_u* item, const node_item_u* a, const node_item_u* b);

// The length of the cubic curve of smooth_curve from p0 to p1 with t0 as both tangents,
// summed over 300 chords at the parameters k / 300 (k = 1 ... 300). The last argument does
// not enter the result.
float curve_length(const vec3_t& p0, const vec3_t& t0, const vec3_t& p1, const vec3_t& t1);

}  // namespace zelvo

#pragma GCC visibility pop
