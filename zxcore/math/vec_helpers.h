// Vector helpers compiled into the library: lengths in the XZ plane, angle cosines,
// comparisons with tolerances, axis ordering and axis alignment.
#pragma once

#include "zxcore/math/mat_sq.h"
#include "zxcore/math/vec.h"

namespace zelvo {

// Length and squared length of v in the XZ plane (Y ignored).
float xz_length(const vec3_t& v);
float xz_length_squared(const vec3_t& v);
// Distance and squared distance of a and b in the XZ plane.
float xz_distance(const vec3_t& a, const vec3_t& b);
float xz_distance_squared(const vec3_t& a, const vec3_t& b);
// Distance of a and b over x and y, through the sqrt_acc slot.
float get_2d_dist(const vec2_t& a, const vec2_t& b);
float get_2d_dist(const vec3_t& a, const vec3_t& b);

// The cosine of the angle between a and b, in [-1, 1]; exactly 1 when |a|·|b| < 0.001.
float vec3_cos(const vec3_t& a, const vec3_t& b);
// vec3_cos with the rough square root slot.
float vec3_cos_rgh(const vec3_t& a, const vec3_t& b);
// acos(vec3_cos(a, b)), radians.
float vec3_angle(const vec3_t& a, const vec3_t& b);
// The angle between a and b in radians: 0 when either is zero, 3.1415927 for opposite
// vectors even when rounding pushes the cosine below -1.
float vec4_angle(const vec3_t& a, const vec3_t& b);

// a*(1 - t) + b*t per component.
vec3_t vec3_lerp(const vec3_t& a, const vec3_t& b, float t);
// vec3_lerp at s = 3t² - 2t³: eases in and out between a (t = 0) and b (t = 1).
vec3_t vec3_lerp_smooth(const vec3_t& a, const vec3_t& b, float t);

// True when |x|, |y| and |z| are each at most limit.
bool valid_point(const vec3_t& p, float limit);
// True when every component of a and b differs by less than 0.01 (or tolerance).
bool compare_vpoint(const vec3_t& a, const vec3_t& b);
bool compare_vpoint(const vec3_t& a, const vec3_t& b, float tolerance);
// Sets every component that is not greater than 0 (a NaN included) to 0.
void vector_positive(vec3_t* v);
// The indices 0, 1, 2 of the components of n by decreasing absolute value; ties keep the
// order x, y, z. The vec4_t form looks at x, y and z.
void axis_importance(const vec3_t& n, int* major, int* middle, int* minor);
void axis_importance(const vec4_t& n, int* major, int* middle, int* minor);
// True when exactly one component of dir has an absolute value above tolerance and the
// other two below it (a value equal to tolerance fails both). On true, out (when not
// null) gets ±1 for that component and 0 for the others; on false out is not written.
bool get_axis_aligned(const vec3_t& dir, vec3_t* out, float tolerance);
// Rows 0, 1, 2 of m = the three axes, no translation, last row 0, 0, 0, 1.
void axis_to_matrix(mat4_t* m, const vec3_t& x_axis, const vec3_t& y_axis, const vec3_t& z_axis);

}  // namespace zelvo
