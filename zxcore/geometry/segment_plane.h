// Intersections of segments and rays with planes.
//
// a and b are the end points of a segment, e = b - a its direction; the plane is a
// vec4_t (n, d) (plane_equation.h) and denom = e·n. The parameter t of a hit is
// -(n·a + d)/denom: the hit is a + t·e, at a for t = 0 and at b for t = 1. The box forms
// test the centre of a box of half-sizes e against the plane moved out by the box's
// projected radius r = |n.x·e.x| + |n.y·e.y| + |n.z·e.z| (d replaced by d + r).
#pragma once

#include "zxcore/math/vec.h"

namespace zelvo {

// The line through a and b against the plane. 1 with out = a when the segment is a point
// (|e|² < 1e-8); 0 with out untouched when |denom| ≤ eps (parallel); otherwise out = the
// hit and -1 when t < 0 (the plane lies behind a), else 1 (also for t > 1: a ray test).
int compute_edge_plane_intersection(const vec3_t& a, const vec3_t& b, const vec4_t& plane, vec3_t* out, float eps);
// The same against the plane moved out by the box radius; true when the int result
// above is > 0.
bool compute_edge_plane_intersection(const vec3_t& a, const vec3_t& b, const vec4_t& plane, vec3_t* out,
                                     const vec3_t& half_sizes, float eps);
// t, or 0 when |denom| ≤ 1e-6. The float argument is not used.
float compute_edge_intersection_coef(const vec3_t& a, const vec3_t& b, const vec4_t& plane, float unused);
// The segment against the plane: out = the hit and true when its distance from a along
// the segment, t·|e|, lies within [-eps, |e| + eps]. False with out = b when the segment
// is shorter than 1e-3 (|e|² < 1e-6) or nearly parallel (|denom| ≤ 0.0001).
bool compute_limited_plane_intersection(const vec3_t& a, const vec3_t& b, const vec4_t& plane, vec3_t* out,
                                        float eps);
// out = the hit on the plane moved out by the box radius; nothing is written when
// |denom| ≤ 1e-6. The float argument is not used.
void compute_limited_plane_intersection_c(const vec3_t& a, const vec3_t& b, const vec4_t& plane, vec3_t* out,
                                          const vec3_t& half_sizes, float unused);
// The segment against the plane moved out by the box radius: false when |denom| ≤ 1e-6;
// otherwise out = the hit, and true when t·|e| lies within [-eps, |e| + eps] (hits behind
// a or beyond b by more than eps are refused).
bool compute_limited_plane_intersection(const vec3_t& a, const vec3_t& b, const vec4_t& plane, vec3_t* out,
                                        const vec3_t& half_sizes, float eps);

}  // namespace zelvo
