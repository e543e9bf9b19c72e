// Segments and lines against triangles, and points against triangles in a 2D projection.
//
// p0, p1, p2 are the corners of a triangle, a and b the end points of a segment. The
// triangle's plane comes from points_compute_equation (plane_equation.h). A hit is inside
// the triangle when, in the projection that drops the largest component of the plane
// normal (x before y before z on ties), the three edge functions of p0→p1, p1→p2 and
// p2→p0 at the hit are all ≤ 0 or all ≥ 0: points on an edge are inside and either
// winding is accepted. A degenerate triangle (collinear corners, zero normal) is never
// hit.
#pragma once

#include "zxcore/math/vec.h"

namespace zelvo {

// The segment a-b against the triangle: true with out = the hit when the hit lies on the
// segment (compute_limited_plane_intersection, eps 0.01), at least one unit away from b,
// and inside the triangle. out is written whenever the segment is not parallel to the
// triangle (and is b when it is).
bool triangle_interval_intersection(const vec3_t& p0, const vec3_t& p1, const vec3_t& p2, const vec3_t& a,
                                    const vec3_t& b, vec3_t* out);
// The same with the triangle's plane given.
bool triangle_interval_intersection(const vec3_t& p0, const vec3_t& p1, const vec3_t& p2, const vec4_t& plane,
                                    const vec3_t& a, const vec3_t& b, vec3_t* out);
// The whole line through a and b against the triangle (hits behind a and beyond b
// included): true with out = the hit when it is inside; false when the line is parallel
// to the triangle's plane.
bool compute_triangle_intersection(const vec3_t& p0, const vec3_t& p1, const vec3_t& p2, const vec3_t& a,
                                   const vec3_t& b, vec3_t* out);
// In the projection on the axes i and j (0 = x, 1 = y, 2 = z): true when
// p = a + t·(b - a) + s·(c - a) with s ≥ 0, t ≥ 0, s ≤ 1 and s + t ≤ 1 (the boundary is
// inside), s and t then written. False, s and t untouched, when the projected triangle is
// degenerate, p is outside or an axis index is not 0, 1 or 2.
bool point_inside_triangle(const vec3_t& p, const vec3_t& a, const vec3_t& b, const vec3_t& c, int i, int j,
                           float* s, float* t);
bool point_inside_triangle(const vec3_t& p, const vec3_t& a, const vec3_t& b, const vec3_t& c, int i, int j);

}  // namespace zelvo
