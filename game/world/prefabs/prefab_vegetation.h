// The vegetation a prefab grows on its terrain strips.
//
// A strip whose exit chooses a vegetation scheme grows the scheme's models between its
// near and far distance from the edge: each cell between two neighbouring columns, in
// every row but the outermost, is clipped to that band (the distance of each corner from
// its own column's edge point, measured once before any corner moves) and the scatter
// points inside it (bbox_grid_query_quad, the scheme's spacing as the pattern unit)
// become instances of a model drawn at random, with the normal of the cell's outer corner
// on the first column and the grey of the point. The draws come from one generator seeded
// with (save index + 666) x 333, so a prefab grows the same plants on every build. With
// the scheme's darken flag the four corners of every cell that received a plant darken
// to 0.86 of their grey.
//
// Faults, each reported once for the prefab: a vegetation index or a scheme's model index
// outside the world data's lists leaves that exit (or those plants) out.
#pragma once

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class prefab_item_u;
class resource_server_u;
class segment_t;
struct prefab_counts_t;

// Empties the segment's vegetation and grows that of every strip of the counts (the strips
// written, slot P + k holding slot k's). Nothing without world data.
void prefab_vegetation_grow(segment_t* segment, prefab_item_u* item, const prefab_counts_t& counts,
                            const resource_server_u* data);

}  // namespace zelvo

#pragma GCC visibility pop
