// Rotating vectors and points by quaternions and angle triples.
//
// The forms that take a quaternion rotate by R(q) (quat.h); the _inv forms by its inverse,
// the conjugate for a unit quaternion. The forms that take an angle triple (pitch, yaw,
// roll in degrees) rotate by the matrix of matrix_set_rotate and its inverse. A rotation
// matrix has no translation and a last row 0, 0, 0, 1, so the point and normal forms give
// the same result; the overloads that return a vector and those that write through out
// compute the same.
#pragma once

#include "zxcore/math/quat.h"
#include "zxcore/math/vec.h"

namespace zelvo {

// R(q)*v, computed directly as 2*((w² - 0.5)*v + (u·v)*u + w*(u × v)).
vec3_t normal_rotate(const vec3_t& v, const quat_t& q);
void normal_rotate(vec3_t* out, const vec3_t& v, const quat_t& q);
// v through the transposed rotation matrix of q.
vec3_t normal_rotate_inv(const vec3_t& v, const quat_t& q);
void normal_rotate_inv(vec3_t* out, const vec3_t& v, const quat_t& q);
// p through the rotation matrix of q (or its transpose).
vec3_t point_rotate(const vec3_t& p, const quat_t& q);
void point_rotate(vec3_t* out, const vec3_t& p, const quat_t& q);
vec3_t point_rotate_inv(const vec3_t& p, const quat_t& q);
void point_rotate_inv(vec3_t* out, const vec3_t& p, const quat_t& q);

// v or p through matrix_set_rotate (angles) or matrix_set_rotate_inv (angles).
void normal_rotate(vec3_t* out, const vec3_t& v, const vec3_t& angles);
void normal_rotate_inv(vec3_t* out, const vec3_t& v, const vec3_t& angles);
void point_rotate(vec3_t* out, const vec3_t& p, const vec3_t& angles);
void point_rotate_inv(vec3_t* out, const vec3_t& p, const vec3_t& angles);

}  // namespace zelvo
