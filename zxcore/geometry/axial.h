// A frame with its inverse: a 4x4 transform M kept together with M⁻¹ while transforms are
// composed onto it, so that both directions are at hand without inverting a matrix.
//
// Composition follows mat_sq.h: X→M applies X first, then M. Every operation keeps M⁻¹
// the inverse of M as long as the pairs it is given are exact inverses of each other
// (rotations and translations are exact; a scale of 0 has no inverse and is mapped to 0).
// 32 floats, no virtual table.
#pragma once

#include <type_traits>

#include "zxcore/math/mat_sq.h"
#include "zxcore/math/quat.h"
#include "zxcore/math/vec.h"

namespace zelvo {

// A frame and its inverse; value type, owned by whoever holds it.
class axial_t {
public:
    mat4_t m;   // the frame
    mat4_t mi;  // its inverse

    // The identity frame.
    axial_t() { identity(); }

    // M = M⁻¹ = identity.
    void identity();
    // M = x→M, M⁻¹ = M⁻¹→xi: x is put before the frame; xi must be x's inverse.
    void mult(const mat4_t& x, const mat4_t& xi);
    // M = M→x, M⁻¹ = xi→M⁻¹: x is put after the frame.
    void mult_i(const mat4_t& x, const mat4_t& xi);
    // M has the rows x, y, z (no translation), M⁻¹ its transpose; the axes must be
    // orthonormal.
    void set(const vec3_t& x, const vec3_t& y, const vec3_t& z);
    // The rotation of an angle triple (degrees) put before the frame.
    void rotate(const vec3_t& angles);
    // The rotation of q put before the frame; the identity (w ≥ 1) changes nothing.
    void qrotate(const quat_t& q);
    // The inverse rotation of q put before the frame.
    void neg_qrotate(const quat_t& q);
    // The translation by v (or by -v) put before the frame.
    void translate(const vec3_t& v);
    void neg_translate(const vec3_t& v);
    // The scale s put before the frame.
    void scale(const vec3_t& s);
    // A right-handed orthonormal frame whose x (y, z) axis is dir normalised: M maps the
    // local axes onto the frame's axes (they are its columns), M⁻¹ is its transpose. A
    // zero dir gives the identity.
    void set_x(const vec3_t& dir);
    void set_y(const vec3_t& dir);
    void set_z(const vec3_t& dir);

private:
    void set_columns(const vec3_t& x, const vec3_t& y, const vec3_t& z);
};

static_assert(sizeof(axial_t) == 32 * sizeof(float) && std::is_standard_layout_v<axial_t> &&
              std::is_trivially_copyable_v<axial_t>);

}  // namespace zelvo
