// The road surface's strips: the two halves of the surface and the shoulders beside them.
//
// Every road strip is a two-vertex strip: row i holds vertices 2i and 2i + 1, and quad k
// is the triangles (b + 2k, b + 2k + 1, b + 2k + 2) and (b + 2k + 2, b + 2k + 1, b + 2k + 3),
// b the strip's first vertex in its slot. Half A lies on the right from the surface's
// outer edge e = median + half width in to the median's edge, half B on the left from
// the median's edge out to e; the shoulders continue outward. On a city road the
// shoulders (kerb and sidewalk) lie 0.2 m above the surface, starting 1 m out.
#pragma once

#include <cstdint>

#include "game/world/segments/segment.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

struct road_curve_frame_t;
struct road_look_t;

// The height of a city sidewalk above the road surface, m.
inline constexpr float ROAD_SIDEWALK_RISE = 0.2f;

// Where one row of the surface goes: two vertices of each strip.
struct road_surface_row_t {
    segment_vertex_t* half_a;          // slot 3, right half
    segment_vertex_t* half_b;          // slot 3, left half
    segment_vertex_t* shoulder_right;  // slot 0; null: none
    segment_vertex_t* shoulder_left;   // slot 1; null: none
};

// Writes the frame's current row into the strips (two vertices each, at the row's places):
// positions, normal N, v and u (one_way: the texture spans the whole road, edge u at the
// right edge, centre u at the left one), every colour 0xFF000000 | grey.
void road_surface_write_row(const road_curve_frame_t& frame, bool one_way, uint32_t grey,
                            const road_surface_row_t& row);
// Writes the frame's current row of the median (with a median half width above 0): the
// right edge strip from half A's inner vertex 1 m inward, continuing its texture by 1 m;
// the left one from 1 m inside up to half B's inner vertex, likewise; and the median
// surface between the two 1 m marks, with u and v 0. The halves' row must be written.
void road_median_write_row(const road_curve_frame_t& frame, uint32_t grey, const road_surface_row_t& surface,
                           segment_vertex_t* right_edge, segment_vertex_t* left_edge, segment_vertex_t* median);

// The six kerb strips of a city road: tops, faces and gutters, right and left.
inline constexpr unsigned ROAD_KERB_STRIPS = 6;
// The order the kerb strips' quads take in their slot's index list.
inline constexpr unsigned ROAD_KERB_INDEX_ORDER[ROAD_KERB_STRIPS] = {0, 5, 1, 4, 2, 3};
// Writes the frame's current row of the kerb strips (strips[s] the row's two vertices of
// strip s): 0 the right top from 1 m to 0.5 m beyond the surface, 1 the right face down
// the 0.2 m at 0.5 m (normal -S), 2 the right gutter to half A's outer vertex, 3 to 5 the
// same on the left in mirror order (the face's normal +S). The halves' row must be written.
void road_kerbs_write_row(const road_curve_frame_t& frame, uint32_t grey, const road_surface_row_t& surface,
                          segment_vertex_t* const (&strips)[ROAD_KERB_STRIPS]);

// The most painted marking strips of a road.
inline constexpr unsigned ROAD_MARKING_MAX_STRIPS = 8;
// The marking strips of a look, in their order: the double centre line (two strips) or a
// single one, the edge lines, the lane dividers and, with wide dividers, the inner
// lane dividers (two strips each).
unsigned road_marking_strip_count(const road_look_t& look);
// Writes the frame's current row of the look's marking strips (strips[s] the row's two
// vertices of strip s), measured outward from the median's inner edge on each side.
void road_markings_write_row(const road_curve_frame_t& frame, const road_look_t& look, uint32_t grey,
                             segment_vertex_t* const* strips);

// Writes the transition piece (8 vertices, 12 indices) from the finished halves: copies of
// the first two rows of half A and of half B, with the fixed texture coordinates of the
// look's half width (below 5 m, below 10 m, from 10 m), and the two quads' indices.
void road_transition_write(float half_width, const segment_vertex_t* half_a, const segment_vertex_t* half_b,
                           segment_vertex_t* vertices, uint16_t* indices);

// Writes the indices of quads first..steps - 1 of a two-vertex strip whose first vertex
// is base (6 a quad); answers the next free place.
uint16_t* road_strip_indices(uint16_t* out, uint32_t base, uint32_t first, uint32_t steps);

}  // namespace zelvo

#pragma GCC visibility pop
