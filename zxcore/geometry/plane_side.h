// Side tests of points and boxes against plane equations, and the foot of a point on a
// plane.
//
// dist(p) = a·x + b·y + c·z + d is the signed distance of p to the plane (a, b, c, d),
// positive on the side the normal points to ("right"), negative on the "left". The
// vec4_t point forms include w·d in the sum, so their point's w should be 1. A box is
// given by its centre p and half-sizes e; its projected radius on the normal is
// r = |a·e.x| + |b·e.y| + |c·e.z|. With e = (0, 0, 0) the box forms are the point forms.
#pragma once

#include "zxcore/math/vec.h"

namespace zelvo {

// Points. A point on the plane is both left and right.
bool point_left(const vec3_t& p, const vec4_t& plane);               // dist ≤ 0
bool point_left(const vec4_t& p, const vec4_t& plane);
bool point_left(const vec3_t& p, const vec4_t& plane, float eps);    // dist - eps ≤ 0
bool point_left(const vec4_t& p, const vec4_t& plane, float eps);
bool point_right(const vec3_t& p, const vec4_t& plane);              // dist ≥ 0
bool point_right(const vec4_t& p, const vec4_t& plane);
bool point_right(const vec3_t& p, const vec4_t& plane, float eps);   // dist + eps ≥ 0
bool point_right(const vec4_t& p, const vec4_t& plane, float eps);
// 0 when |dist| ≤ eps, +1 when dist > 0, -1 otherwise.
int point_side(const vec3_t& p, const vec4_t& plane, float eps);
int point_side(const vec4_t& p, const vec4_t& plane, float eps);
// 0 when dist is exactly 0, else ±1 likewise.
int point_side(const vec3_t& p, const vec4_t& plane);
int point_side(const vec4_t& p, const vec4_t& plane);
// |dist| < eps.
bool point_on_plane(const vec3_t& p, const vec4_t& plane, float eps);
bool point_on_plane(const vec4_t& p, const vec4_t& plane, float eps);

// Boxes.
// Some part of the box is on the left: dist - r ≤ 0 (dist - r - eps ≤ 0).
bool point_left(const vec3_t& p, const vec4_t& plane, const vec3_t& e);
bool point_left(const vec3_t& p, const vec4_t& plane, const vec3_t& e, float eps);
// The whole box is on the left: dist + r - eps ≤ 0; the float form is a cube of
// half-size s.
bool point_left_inv(const vec3_t& p, const vec4_t& plane, const vec3_t& e, float eps);
bool point_left_inv(const vec3_t& p, const vec4_t& plane, float s, float eps);
// The whole box is on the right: dist - r ≥ 0 (dist - r + eps ≥ 0).
bool point_right(const vec3_t& p, const vec4_t& plane, const vec3_t& e);
bool point_right(const vec3_t& p, const vec4_t& plane, const vec3_t& e, float eps);
// Some part of the box is on the right: dist + r + eps ≥ 0.
bool point_right_inv(const vec3_t& p, const vec4_t& plane, const vec3_t& e, float eps);
// With s = dist - r: 0 when |s| ≤ eps, +1 when s ≥ 0, -1 otherwise.
int point_side(const vec3_t& p, const vec4_t& plane, const vec3_t& e, float eps);
// With s = dist - r: 0 when s is exactly 0, +1 when s > 0, -1 otherwise.
int point_side(const vec3_t& p, const vec4_t& plane, const vec3_t& e);
// The box touches the plane's slab: -(r + eps) ≤ dist ≤ r + eps.
bool point_on_plane(const vec3_t& p, const vec4_t& plane, const vec3_t& e, float eps);

// The projected radius r of half-sizes e on the plane's normal.
float plane_box_radius(const vec4_t& plane, const vec3_t& e);

// foot = where the line from p along the normal meets the plane (found with
// compute_edge_plane_intersection, eps 0.01); dist (when not null) = |foot - p|. A normal
// too short for that test (|n|² ≤ 0.01) gets the foot p - dist(p)/|n|²·n directly; a zero
// normal gives foot = p and dist 0.
void get_plane_normal_point(const vec3_t& p, const vec4_t& plane, vec3_t* foot, float* dist);
// The same against the plane moved out by the box radius (d replaced by d + r), eps
// 0.0001.
void get_plane_normal_point(const vec3_t& p, const vec4_t& plane, const vec3_t& e, vec3_t* foot, float* dist);
// The dist of get_plane_normal_point: the unsigned distance of p to the plane.
float get_plane_dist(const vec3_t& p, const vec4_t& plane);

}  // namespace zelvo
