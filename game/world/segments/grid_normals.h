// Normals of a vertex grid, shared by the road and prefab builders.
//
// A grid has rows + 1 rows of columns + 1 vertices, row after row (vertex (r, c) at
// r * (columns + 1) + c). A vertex's across vector A runs from its left neighbour to its
// right one (one-sided at the first and last columns), its along vector B from the vertex
// above to the one below (one-sided in the first and last rows); the normal is A x B, or
// B x A with the winding flag, made unit length. Where A x B has no length (coincident
// neighbours) the vertex takes (0, 1, 0), turned by the winding flag like the others.
#pragma once

#include <cstdint>

#include "zxcore/math/vec.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

struct segment_vertex_t;

// Rows 1 to rows - 1. Their one-sided first and last columns ignore the height difference.
// With edge_normals (one per row, indexed by row) column 0 of each of these rows takes the
// row's given normal instead.
void grid_normals_inner(uint32_t rows, uint32_t columns, segment_vertex_t* vertices, bool winding,
                        const vec3_t* edge_normals);
// Rows 0 and rows.
void grid_normals_ends(uint32_t rows, uint32_t columns, segment_vertex_t* vertices, bool winding);

}  // namespace zelvo

#pragma GCC visibility pop
