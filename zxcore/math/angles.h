// Conversions between directions, angle triples and spherical coordinates.
//
// An angle triple is a vec3_t (pitch about X, yaw about Y, roll about Z) in degrees,
// composed as roll, then pitch, then yaw (quat_t::set_ypr). Spherical coordinates are
// (theta, phi, r) in radians.
#pragma once

#include "zxcore/math/vec.h"

namespace zelvo {

// out = (pitch, yaw, 0) in degrees of the direction dir; (0, 0, 0) for a zero dir. Yaw
// lies in (0, 360]: (0, 0, -1) gives 360 and (1, 0, 0) gives 270.
void cartes_2_ypr(vec3_t* out, const vec3_t& dir);
// The unit direction of an angle triple: (0, 0, -1) through matrix_set_rotate (angles).
void ypr_2_cartes(vec3_t* out, const vec3_t& angles);
// (r sinθ cosφ, r sinθ sinφ, r cosθ) of s = (θ, φ, r), normalised to unit length (a zero
// result stays zero).
void spheric_2_cartes(vec3_t* out, const vec3_t& s);
// out = (θ, φ, r): r = |v|, θ = acos(x/r) (0 when r is 0), φ = atan(y/x) when x > 0 and
// otherwise -1 for y < 0 and +1 for y ≥ 0. Not the inverse of spheric_2_cartes.
void cartes_2_spheric(vec3_t* out, const vec3_t& v);
// The angle in degrees of a sine and a cosine (both clamped to [-1, 1]): -acos(c) when
// both are negative, acos(c) when only c is, otherwise asin(s).
float determine_angle(float s, float c);

}  // namespace zelvo
