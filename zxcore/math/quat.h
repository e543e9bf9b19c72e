// Quaternions: the orientation type of the system.
//
// quat_t is four floats stored w, x, y, z (scalar first); the identity is (1, 0, 0, 0).
// A unit quaternion q with vector part u rotates a vector v actively to q*v*conj(q); its
// matrix R(q) (get_matrix) is, in the element numbering of mat_sq.h,
//   m0 = 1-2y²-2z²  m1 = 2xy-2wz    m2 = 2xz+2wy
//   m4 = 2xy+2wz    m5 = 1-2x²-2z²  m6 = 2yz-2wx
//   m8 = 2xz-2wy    m9 = 2yz+2wx    m10 = 1-2x²-2y²
// with no translation and a last row 0, 0, 0, 1. The Hamilton product a*b rotates by b
// first and then by a. Angles are degrees at the interface; get_rotation_rad is the one
// radian result. The free rotation helpers (normal_rotate, point_rotate ...) are in
// rotation.h.
#pragma once

#include <type_traits>

#include "zxcore/math/mat_sq.h"
#include "zxcore/math/vec.h"

namespace zelvo {

// An orientation (or, when not of unit length, a general quaternion); value type, owned by
// whoever holds it. Stored as it lies in memory by files and unit attributes.
class quat_t {
public:
    float w, x, y, z;

    constexpr quat_t() : w(1), x(0), y(0), z(0) {}
    constexpr quat_t(float w_, float x_, float y_, float z_) : w(w_), x(x_), y(y_), z(z_) {}

    // The rotation by zero degrees, (1, 0, 0, 0).
    static const quat_t& zero;

    // this = this * q (Hamilton product).
    quat_t& operator*=(const quat_t& q);
    // this = this * conj(q); no division by the norm.
    quat_t& operator/=(const quat_t& q);
    quat_t operator*(const quat_t& q) const;
    quat_t operator/(const quat_t& q) const;
    // The conjugate (w, -x, -y, -z), not the negation.
    quat_t operator-() const;
    // Exact comparison of all four floats.
    bool operator==(const quat_t& q) const;

    quat_t& rmul(const quat_t& a, const quat_t& b);  // this = a * b
    quat_t& lmul(const quat_t& a, const quat_t& b);  // this = b * a
    quat_t& rdiv(const quat_t& a, const quat_t& b);  // this = a * conj(b)
    quat_t& ldiv(const quat_t& a, const quat_t& b);  // this = b * conj(a)
    // q * conj(this): the rotation that, applied after this, gives q.
    quat_t get_delta(const quat_t& q) const;

    // Divides by the length; a quaternion of length 0 is left unchanged.
    quat_t& normalize();
    // Conjugates in place (the inverse of a unit quaternion).
    quat_t& invert();
    // True when w is exactly 1 (x, y, z are not looked at).
    bool is_zero() const;
    // The rotation angle 2*acos(w) in degrees; w is clamped to [-1, 1] first.
    float get_rotation() const;
    // The rotation angle 2*acos(w) in radians; w is clamped to [-1, 1] first.
    float get_rotation_rad() const;

    // The rotation by degrees about axis (normalised here). An axis of length 0 gives
    // the identity.
    quat_t& set(const vec3_t& axis, float degrees);
    // this = Q(Y, angles.y) * Q(X, angles.x) * Q(Z, angles.z): roll, then pitch, then yaw.
    quat_t& set_ypr(const vec3_t& angles);
    // The rotation without roll that turns (0, 0, -1) into the direction of dir.
    quat_t& set_cartes(const vec3_t& dir);
    // The rotated forward axis (0, 0, -1).
    void get_cartes(vec3_t* out) const;
    vec3_t get_cartes() const;
    // An angle triple (pitch, yaw, roll) in degrees from the decomposition
    // Q(Y, yaw) * Q(Z, roll) * Q(X, pitch); it inverts set_ypr only when at most one angle
    // is non-zero. At the poles (roll ±90) yaw is 0 and the turn about Y goes into pitch.
    void get_ypr(vec3_t* out) const;
    vec3_t get_ypr() const;

    // this = the quaternion of the rotation in the upper 3x3 of m.
    quat_t& set_matrix(const mat4_t& m);
    // m = R(this).
    void get_matrix(mat4_t* m) const;
    // m = the transpose of R(this), the inverse rotation of a unit quaternion.
    void get_imatrix(mat4_t* m) const;
    // m = R(this), mi = its transpose; neither may be null.
    void get_matrix_pair(mat4_t* m, mat4_t* mi) const;

    // this = log q: (0, u*theta/sin theta) with theta = acos(q.w); (0, 0, 0, 0) when
    // sin theta is 0. q.w is clamped to [-1, 1].
    quat_t& log(const quat_t& q);
    // this = exp q: (cos theta, u*sin theta/theta), theta = |u|; the identity for u = 0.
    quat_t& exp(const quat_t& q);
    // Spherical interpolation from a (t = 0) to b (t = 1) along the shorter arc; not
    // renormalised.
    quat_t& slerp(const quat_t& a, const quat_t& b, float t);
    // Spherical interpolation without choosing the shorter arc.
    quat_t& slerp_noinv(const quat_t& a, const quat_t& b, float t);
    // this = slerp_noinv(slerp_noinv(a, b, t), slerp_noinv(c, d, t), 2t(1 - t)).
    quat_t& squad(const quat_t& a, const quat_t& b, const quat_t& c, const quat_t& d, float t);
    // The squad control point of b between its neighbours a and c.
    quat_t& spline(const quat_t& a, const quat_t& b, const quat_t& c);

private:
    quat_t sum(const quat_t& q) const;
};

static_assert(sizeof(quat_t) == 16 && std::is_standard_layout_v<quat_t> &&
              std::is_trivially_copyable_v<quat_t>);

}  // namespace zelvo
