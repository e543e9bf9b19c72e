// Scatter points: where roadside builders place objects scattered over a quad of ground.
//
// A fixed pattern of 625 points covers the unit square (y = 0): a jittered 25 x 25 grid,
// point k inside the grid cell [0.04 (k div 25), 0.04 (k div 25 + 1)) in x and
// [0.04 (k mod 25), 0.04 (k mod 25 + 1)) in z. The pattern is laid four times, in the
// cells at offsets (0, 0), (1, 0), (0, 1) and (1, 1) in x and z, which gives 2500 points
// over the 2 x 2 square; a point's key holds its cell (0-3) in the top 8 bits and its
// index in the pattern in the low 24 bits.
//
// One module-wide hull tree over the 2500 points (nodes as every hull tree, kdop.h, the
// leaf ids being point keys) answers quad queries: a builder gives the four corners of a
// quad in world units and the size of a pattern unit, and receives every point of the
// pattern that falls inside the quad, laid from the quad's own cell origin and scaled to
// world units, with its height on the quad. The world controller builds the tree when it
// starts and frees it when it is destroyed.
#pragma once

#include <cstdint>

#include "game/render/kdop/kdop.h"
#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/math/vec.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

inline constexpr unsigned SCATTER_PATTERN_POINTS = 625;
inline constexpr unsigned SCATTER_CELLS = 4;

// The point of the pattern at index (below SCATTER_PATTERN_POINTS), and the offset of cell
// (below SCATTER_CELLS).
vec3_t scatter_pattern_point(unsigned index);
vec3_t scatter_cell_offset(unsigned cell);

inline uint32_t scatter_point_key(unsigned cell, unsigned index) { return uint32_t(cell) << 24 | index; }
inline unsigned scatter_key_cell(uint32_t key) { return key >> 24; }
inline unsigned scatter_key_index(uint32_t key) { return key & 0x00FFFFFFu; }

// A quad query, filled by the caller. The quad is split along the diagonal from the
// second to the third corner: points on the first corner's side of it are tested against
// the triangle (first, second, third), the others against (fourth, second, third).
struct scatter_quad_query_t {
    vec3_t corners[4];           // world units
    float origin_x = 0.0f;       // the cell origin in pattern units, written by the query
    float origin_z = 0.0f;
    float cell_size = 1.0f;      // world units per pattern unit
    // Whether the first corner lies on the positive side of the diagonal: the cross product
    // (third - second) x (first - second), taken in x and z as dx1 * dz2 - dz1 * dx2, is
    // positive.
    bool is_first_corner_positive = false;
    array_dyn_t<vec3_t> points;  // the output, in world units
};

// Builds the tree over the 2500 points, freeing a tree built before. False, logged, when
// it cannot be built; the module then holds no tree.
bool build_scatter_point_tree();
// Frees the tree; nothing when none is built.
void free_scatter_point_tree();
// The root of the tree (the first node of its block), or null.
const kdop_t* get_scatter_point_tree();

// Empties query->points, then appends every point inside the quad. The cell origin is the
// lowest floor of the corners' x and of their z, divided by the cell size; points are found
// only within two pattern units of it. Heights are left out of the search: a point takes
// the height of the quad where it lies. A cell size of 0 or one that is not finite, or
// corners that are not finite, find nothing; so does a query without a tree.
void bbox_grid_query_quad(scatter_quad_query_t* query);

}  // namespace zelvo

#pragma GCC visibility pop
