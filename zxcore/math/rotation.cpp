/*
 * Rotates one vector or point at a time, by a closed formula or by a matrix built for that one
 * call. The forward normal by quaternion takes the formula. The other computing forms let a flag
 * choose the forward or the inverse matrix, then pass it to a kernel slot with a count of 1. The
 * out forms compute the whole value before they assign it, so out may be the input itself.
 */
#include "zxcore/math/rotation.h"

#include "zxcore/math/matrix_kernels.h"

namespace zelvo {

namespace {

vec3_t through(mult_point_matrix_fn kernel, const mat4_t& m, const vec3_t& v)
{
    vec3_t out;
    kernel(&out, &v, m, 1, sizeof(vec3_t), sizeof(vec3_t));
    return out;
}

vec3_t through_quat(mult_point_matrix_fn kernel, const quat_t& q, bool inverse, const vec3_t& v)
{
    mat4_t m;
    if (inverse)
        q.get_imatrix(&m);
    else
        q.get_matrix(&m);
    return through(kernel, m, v);
}

vec3_t through_angles(mult_point_matrix_fn kernel, const vec3_t& angles, bool inverse, const vec3_t& v)
{
    mat4_t m;
    if (inverse)
        matrix_set_rotate_inv(&m, angles);
    else
        matrix_set_rotate(&m, angles);
    return through(kernel, m, v);
}

}  // namespace

vec3_t normal_rotate(const vec3_t& v, const quat_t& q)
{
    // r is half the result. The -0.5 term uses w² + |u|² = 1, so q must be of unit length. For 90
    // degrees about Z, w = u.z = sqrt(0.5) and v = (1, 0, 0): the first two terms vanish, the
    // cross term gives (0, 0.5, 0), and doubling gives (0, 1, 0).
    const vec3_t u(q.x, q.y, q.z);
    const vec3_t r = (q.w * q.w - 0.5f) * v + dot(u, v) * u + q.w * cross(u, v);
    return 2.0f * r;
}

void normal_rotate(vec3_t* out, const vec3_t& v, const quat_t& q) { *out = normal_rotate(v, q); }

vec3_t normal_rotate_inv(const vec3_t& v, const quat_t& q) { return through_quat(_mult_normal_matrix, q, true, v); }
void normal_rotate_inv(vec3_t* out, const vec3_t& v, const quat_t& q) { *out = normal_rotate_inv(v, q); }

vec3_t point_rotate(const vec3_t& p, const quat_t& q) { return through_quat(_mult_point_matrix, q, false, p); }
void point_rotate(vec3_t* out, const vec3_t& p, const quat_t& q) { *out = point_rotate(p, q); }

vec3_t point_rotate_inv(const vec3_t& p, const quat_t& q) { return through_quat(_mult_point_matrix, q, true, p); }
void point_rotate_inv(vec3_t* out, const vec3_t& p, const quat_t& q) { *out = point_rotate_inv(p, q); }

void normal_rotate(vec3_t* out, const vec3_t& v, const vec3_t& angles)
{
    *out = through_angles(_mult_normal_matrix, angles, false, v);
}

void normal_rotate_inv(vec3_t* out, const vec3_t& v, const vec3_t& angles)
{
    *out = through_angles(_mult_normal_matrix, angles, true, v);
}

void point_rotate(vec3_t* out, const vec3_t& p, const vec3_t& angles)
{
    *out = through_angles(_mult_point_matrix, angles, false, p);
}

void point_rotate_inv(vec3_t* out, const vec3_t& p, const vec3_t& angles)
{
    *out = through_angles(_mult_point_matrix, angles, true, p);
}

}  // namespace zelvo
