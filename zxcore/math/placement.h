// Placements: a position with an orientation, optionally with a uniform or per-axis scale.
//
// World items, models, cameras, physics bodies and transform nodes store where they are
// as placements. A placement maps a local point p to position + R(rotation)*p (quat.h),
// with the scale applied as each class says; the conversions go between the local space
// and the enclosing space. All three are plain floats in a fixed order (no virtual table)
// and are stored in files and unit attributes as they lie in memory.
#pragma once

#include <type_traits>

#include "zxcore/math/mat_sq.h"
#include "zxcore/math/quat.h"
#include "zxcore/math/vec.h"

namespace zelvo {

// A position and a rotation: 7 floats. Value type, owned by whoever holds it.
class placement_t {
public:
    vec3_t position;
    quat_t rotation;

    constexpr placement_t() = default;
    constexpr placement_t(const vec3_t& position_, const quat_t& rotation_) : position(position_), rotation(rotation_) {}

    // position += R(rotation)*v: a move along the placement's own axes.
    void translate_local(const vec3_t& v);
    // Rotates the placement by q about the origin of the enclosing space:
    // position = R(q)*position, rotation = q*rotation.
    void rotate_global(const quat_t& q);
    // Rotates the placement by q (in the axes of the enclosing space) about the point
    // pivot given in local coordinates; that point stays where it is.
    void rotate_local(const vec3_t& pivot, const quat_t& q);
    // m = the rotation, then the translation.
    void compute_matrix(mat4_t* m) const;
    // m = the exact inverse of compute_matrix for a unit rotation.
    void compute_inverse_matrix(mat4_t* m) const;
    // Position linearly, rotation with quat_t::slerp, from a (t = 0) to b (t = 1).
    void interpolate(const placement_t& a, const placement_t& b, float t);

    // A local point in the enclosing space, and back.
    vec3_t from_local_space(const vec3_t& p) const;
    vec3_t to_local_space(const vec3_t& p) const;
    // The placement local (relative to this one) in the enclosing space: mapping a point
    // through *out equals mapping it through local, then through this. out may be this
    // or &local.
    void from_local_space(placement_t* out, const placement_t& local) const;
    // The exact inverse of from_local_space: world relative to this placement.
    void to_local_space(placement_t* out, const placement_t& world) const;
};

// A position, a uniform scale and a rotation: 8 floats. The scale applies first.
class placement_scale_t {
public:
    vec3_t position;
    float scale = 1.0f;
    quat_t rotation;

    constexpr placement_scale_t() = default;
    constexpr placement_scale_t(const vec3_t& position_, float scale_, const quat_t& rotation_)
        : position(position_), scale(scale_), rotation(rotation_) {}

    // position + R(rotation)*(scale*p), and back (a scale of 0 maps back to position 0).
    vec3_t from_local_space(const vec3_t& p) const;
    vec3_t to_local_space(const vec3_t& p) const;
    // local (an unscaled placement relative to this one) in the enclosing space: its
    // position is scaled, then both are rotated by this rotation (out.rotation =
    // rotation*local.rotation, the local rotation applied first). out may be &local.
    void from_local_space(placement_t* out, const placement_t& local) const;
    // The inverse of from_local_space.
    void to_local_space(placement_t* out, const placement_t& world) const;
    // m = scale, then rotation, then translation.
    void compute_matrix(mat4_t* m) const;
    // m = the inverse of compute_matrix (the adjugate when the scale is 0).
    void compute_inverse_matrix(mat4_t* m) const;
    // Position and scale linearly, rotation with quat_t::slerp.
    void interpolate(const placement_scale_t& a, const placement_scale_t& b, float t);
};

// A position, a scale per axis and a rotation: 10 floats. Note that the point
// conversions scale after the rotation (in the enclosing axes) while the matrix scales
// before it (in the local axes); the two agree only for uniform scales or rotations that
// keep the axes.
class placement_nonuniform_t {
public:
    vec3_t position;
    vec3_t scale = vec3_t(1, 1, 1);
    quat_t rotation;

    constexpr placement_nonuniform_t() = default;
    constexpr placement_nonuniform_t(const vec3_t& position_, const vec3_t& scale_, const quat_t& rotation_)
        : position(position_), scale(scale_), rotation(rotation_) {}

    // position + scale ⊙ (R(rotation)*p).
    vec3_t from_local_space(const vec3_t& p) const;
    // The exact inverse of from_local_space; an axis with scale 0 maps back to 0.
    vec3_t to_local_space(const vec3_t& p) const;
    // m maps p to position + R(rotation)*(scale ⊙ p).
    void compute_matrix(mat4_t* m) const;
    // m = the inverse of compute_matrix (the adjugate when a scale is 0).
    void compute_inverse_matrix(mat4_t* m) const;
    // Position and scale linearly, rotation with quat_t::slerp.
    void interpolate(const placement_nonuniform_t& a, const placement_nonuniform_t& b, float t);
};

static_assert(sizeof(placement_t) == 7 * sizeof(float) && std::is_standard_layout_v<placement_t>);
static_assert(sizeof(placement_scale_t) == 8 * sizeof(float) && std::is_standard_layout_v<placement_scale_t>);
static_assert(sizeof(placement_nonuniform_t) == 10 * sizeof(float) &&
              std::is_standard_layout_v<placement_nonuniform_t>);
static_assert(std::is_trivially_copyable_v<placement_t> && std::is_trivially_copyable_v<placement_scale_t> &&
              std::is_trivially_copyable_v<placement_nonuniform_t>);

}  // namespace zelvo
