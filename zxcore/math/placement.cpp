/*
 * Moves, rotates, blends and converts placements and turns them into matrices. A product q * r
 * applies r first, so a further turn in the enclosing axes goes on the left. The conversions out
 * of local space add position last; the way back subtracts it first and undoes the other steps in
 * reverse. Conversions of whole placements finish their result in a local before writing *out.
 */
#include "zxcore/math/placement.h"

#include "zxcore/math/matrix_kernels.h"
#include "zxcore/math/matrix_ops.h"
#include "zxcore/math/rotation.h"
#include "zxcore/math/scalar.h"

namespace zelvo {

namespace {

// 1/v, or 0 for a v of 0: a flattened axis maps back to 0 rather than to infinity.
float safe_reciprocal(float v)
{
    return v != 0.0f ? 1.0f / v : 0.0f;
}

}  // namespace

void placement_t::translate_local(const vec3_t& v)
{
    position += normal_rotate(v, rotation);
}

void placement_t::rotate_global(const quat_t& q)
{
    position = normal_rotate(position, q);
    rotation = q * rotation;
}

void placement_t::rotate_local(const vec3_t& pivot, const quat_t& q)
{
    // The pivot is taken to the enclosing space before either field changes. At the origin without
    // rotation, pivot (1, 0, 0) and a half turn about Y give position (2, 0, 0), and the pivot
    // still lands on (1, 0, 0).
    const vec3_t centre = position + normal_rotate(pivot, rotation);
    position = normal_rotate(position - centre, q) + centre;
    rotation = q * rotation;
}

void placement_t::compute_matrix(mat4_t* m) const
{
    rotation.get_matrix(m);
    matrix_translate_right(m, position);
}

// Undoes compute_matrix backwards: first the translation, then the rotation, whose conjugate
// -rotation is its inverse only at unit length.
void placement_t::compute_inverse_matrix(mat4_t* m) const
{
    matrix_set_translate(m, -position);
    mult_matrix_quat(m, *m, -rotation);
}

// a or b may be this placement, since each blend is finished in a temporary before its field is
// written.
void placement_t::interpolate(const placement_t& a, const placement_t& b, float t)
{
    const vec3_t p = (1.0f - t) * a.position + t * b.position;
    rotation.slerp(a.rotation, b.rotation, t);
    position = p;
}

vec3_t placement_t::from_local_space(const vec3_t& p) const
{
    return point_rotate(p, rotation) + position;
}

vec3_t placement_t::to_local_space(const vec3_t& p) const
{
    return point_rotate_inv(p - position, rotation);
}

void placement_t::from_local_space(placement_t* out, const placement_t& local) const
{
    const placement_t result(position + normal_rotate(local.position, rotation), rotation * local.rotation);
    *out = result;
}

void placement_t::to_local_space(placement_t* out, const placement_t& world) const
{
    const quat_t inverse = -rotation;
    const placement_t result(normal_rotate(world.position - position, inverse), inverse * world.rotation);
    *out = result;
}

vec3_t placement_scale_t::from_local_space(const vec3_t& p) const
{
    return point_rotate(scale * p, rotation) + position;
}

vec3_t placement_scale_t::to_local_space(const vec3_t& p) const
{
    return point_rotate_inv(p - position, rotation) * safe_reciprocal(scale);
}

// With scale 2, position (5, 0, 0) and no rotation, a local position (1, 0, 0) becomes (2, 0, 0),
// then (7, 0, 0). rotate_global turns the position too, so it has to run before this position is
// added.
void placement_scale_t::from_local_space(placement_t* out, const placement_t& local) const
{
    placement_t result = local;
    result.position *= scale;
    result.rotate_global(rotation);
    result.position += position;
    *out = result;
}

void placement_scale_t::to_local_space(placement_t* out, const placement_t& world) const
{
    placement_t result = world;
    result.position -= position;
    result.rotate_global(-rotation);
    result.position *= safe_reciprocal(scale);
    *out = result;
}

void placement_scale_t::compute_matrix(mat4_t* m) const
{
    matrix_set_scale(m, vec3_t(scale, scale, scale));
    mult_matrix_quat(m, *m, rotation);
    matrix_translate_right(m, position);
}

void placement_scale_t::compute_inverse_matrix(mat4_t* m) const
{
    mat4_t forward;
    compute_matrix(&forward);
    matrix_get_inverse(m, forward);
}

void placement_scale_t::interpolate(const placement_scale_t& a, const placement_scale_t& b, float t)
{
    const vec3_t p = lerp(a.position, b.position, t);
    const float s = lerp(a.scale, b.scale, t);
    rotation.slerp(a.rotation, b.rotation, t);
    position = p;
    scale = s;
}

// With scale (2, 1, 1) and a quarter turn about Z, p = (1, 0, 0) turns to (0, 1, 0) and keeps its
// length; compute_matrix scales first and gives (0, 2, 0), both before position is added.
vec3_t placement_nonuniform_t::from_local_space(const vec3_t& p) const
{
    return position + mul(scale, normal_rotate(p, rotation));
}

vec3_t placement_nonuniform_t::to_local_space(const vec3_t& p) const
{
    const vec3_t d = p - position;
    // The scale was applied in the enclosing axes, so it is divided out before the rotation is
    // undone.
    const vec3_t unscaled(d.x * safe_reciprocal(scale.x), d.y * safe_reciprocal(scale.y),
                          d.z * safe_reciprocal(scale.z));
    return point_rotate_inv(unscaled, rotation);
}

void placement_nonuniform_t::compute_matrix(mat4_t* m) const
{
    matrix_set_scale(m, scale);
    mult_matrix_quat(m, *m, rotation);
    matrix_translate_right(m, position);
}

void placement_nonuniform_t::compute_inverse_matrix(mat4_t* m) const
{
    mat4_t forward;
    compute_matrix(&forward);
    matrix_get_inverse(m, forward);
}

void placement_nonuniform_t::interpolate(const placement_nonuniform_t& a, const placement_nonuniform_t& b, float t)
{
    const vec3_t p = lerp(a.position, b.position, t);
    const vec3_t s = lerp(a.scale, b.scale, t);
    rotation.slerp(a.rotation, b.rotation, t);
    position = p;
    scale = s;
}

}  // namespace zelvo
