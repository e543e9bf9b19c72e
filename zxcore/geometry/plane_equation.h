// Plane equations: building them from points and normals, moving and transforming them,
// comparing them and intersecting three of them.
//
// A plane equation is a vec4_t (a, b, c, d) with normal n = (a, b, c); the signed
// distance of a point p is dist(p) = n·p + d (a true distance only for a unit normal).
// The foot point of a plane is the point of the plane nearest to the origin,
// -d/|n|²·n. A plane whose normal is zero describes no plane: every function below
// answers such an input with a defined, finite result (documented per function) rather
// than dividing by zero.
#pragma once

#include "zxcore/math/mat_sq.h"
#include "zxcore/math/vec.h"

namespace zelvo {

// out = plane with all four components scaled by 1/|n|. A zero normal is copied
// unchanged.
void plane_normalize(vec4_t* out, const vec4_t& plane);
// out = (normal, -normal·point), the normal as given (not normalised), and true; false
// with out untouched when the normal is zero.
bool construct_equation(const vec3_t& point, const vec3_t& normal, vec4_t* out);
// out.n = (p1 - p0) × (p2 - p0), not normalised; out.d = -n·p0.
void points_compute_normal(const vec3_t& p0, const vec3_t& p1, const vec3_t& p2, vec4_t* out);
// The same normal of unit length; collinear points give (0, 0, 0).
void points_compute_normal(const vec3_t& p0, const vec3_t& p1, const vec3_t& p2, vec3_t* out);
// The plane through point spanned by u and v: out.n = u × v normalised, out.d = -n·point,
// true. False when |u × v| < eps (out.n then holds the unnormalised cross product and
// out.d is untouched); false with out = (0, 0, 0, 0) when u × v is zero and eps does not
// catch it (eps ≤ 0): a zero normal spans no plane.
bool compute_equation(const vec3_t& point, const vec3_t& u, const vec3_t& v, vec4_t* out, float eps);
// compute_equation (p0, p1 - p0, p2 - p0, out, eps).
bool points_compute_equation(const vec3_t& p0, const vec3_t& p1, const vec3_t& p2, vec4_t* out, float eps);
// out.n = b - a (not normalised), out.d = -out.n·point.
void get_plane_equation(const vec3_t& a, const vec3_t& b, const vec3_t& point, vec4_t* out);
// The plane moved by v: (n, d - n·v).
void translate_plane(vec4_t* out, const vec4_t& plane, const vec3_t& v);
void translate_plane(vec4_t* plane, const vec3_t& v);
// The plane through m: its foot point goes through _mult_point_matrix_fast, its normal
// through _mult_normal_matrix (not renormalised; exact for rotations and uniform scales);
// out = (n', -n'·f'). A zero normal uses the origin as its foot point. out may be &plane.
void transform_plane(vec4_t* out, const vec4_t& plane, const mat4_t& m);
void transform_plane(vec4_t* plane, const mat4_t& m);
// The foot point -d/|n|²·n; the origin for a zero normal.
void plane_point(vec3_t* out, const vec4_t& plane);
// Exchanges the two equations.
void swap_planes(vec4_t* p, vec4_t* q);
// Exchanges p0 and p1 when they differ, then p1 and p2 when they differ, then p0 and p1
// again when they differ (three pairwise different planes end in reversed order).
void reorder_equations(vec4_t* p0, vec4_t* p1, vec4_t* p2);

// With dot4 = P·Q over all four components and fP, fQ the foot points:
// the same plane and orientation: dot4 ≥ 1 - eps, dot4 > 0 and |fQ - fP|² ≤ eps².
bool planes_identical(const vec4_t& p, const vec4_t& q, float eps);
// The same plane in either orientation: |dot4| ≥ 1 - eps and |fQ - fP|² ≤ eps².
bool planes_touch(const vec4_t& p, const vec4_t& q, float eps);
// The same plane, opposite orientation: dot4 + 1 < eps and |fQ - fP| < eps.
bool planes_reversed_identical(const vec4_t& p, const vec4_t& q, float eps);

// The point on all three planes, by Cramer's rule on the reordered copies, and true;
// false with out untouched when the determinant of the normals is below eps in absolute
// value or is 0. Results near whole numbers are snapped to hundredths: x from either
// side, y and z only from just below (within 0.01).
bool plane_intersection(const vec4_t& p0, const vec4_t& p1, const vec4_t& p2, vec3_t* out, float eps);
// Solves s·u + t·v + r·w = c by Cramer's rule and answers true; false with s = t = 0 (and
// r = 0) when the determinant of (u, v, w) is 0. r may be null; then only s and t are
// written.
bool solve_formulas(const vec3_t& u, const vec3_t& v, const vec3_t& w, const vec3_t& c, float* s, float* t,
                    float* r);

}  // namespace zelvo
