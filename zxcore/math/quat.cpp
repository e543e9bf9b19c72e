/*
 * Implements rotation quaternions: products, conversions to and from matrices, angles and
 * directions, and blends. Products go through hamilton, where a * b applies b first. Unary minus
 * is the conjugate, which is the inverse only at unit length, so the divisions, get_delta and
 * spline need unit divisors. Results are formed before they are assigned, so an operand may be the
 * object itself.
 */
#include "zxcore/math/quat.h"

#include <cmath>
#include <utility>

#include "zxcore/math/angles.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxcore/math/rotation.h"

namespace zelvo {

namespace {

constexpr float DEG_TO_RAD = 0.017453292f;
constexpr float RAD_TO_DEG = 57.2957763671875f;

constexpr quat_t zero_rotation(1, 0, 0, 0);

quat_t hamilton(const quat_t& a, const quat_t& b)
{
    return quat_t(a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
                  a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                  a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                  a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w);
}

float dot4(const quat_t& a, const quat_t& b)
{
    return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
}

quat_t blend(const quat_t& a, float ka, const quat_t& b, float kb)
{
    return quat_t(ka * a.w + kb * b.w, ka * a.x + kb * b.x, ka * a.y + kb * b.y, ka * a.z + kb * b.z);
}

// Rounding can leave w just above 1, for which acos returns NaN.
float clamp_unit(float v)
{
    return v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v);
}

}  // namespace

const quat_t& quat_t::zero = zero_rotation;

quat_t& quat_t::operator*=(const quat_t& q) { return *this = hamilton(*this, q); }
quat_t& quat_t::operator/=(const quat_t& q) { return *this = hamilton(*this, -q); }
quat_t quat_t::operator*(const quat_t& q) const { return hamilton(*this, q); }
quat_t quat_t::operator/(const quat_t& q) const { return hamilton(*this, -q); }
quat_t quat_t::operator-() const { return quat_t(w, -x, -y, -z); }

bool quat_t::operator==(const quat_t& q) const
{
    return w == q.w && x == q.x && y == q.y && z == q.z;
}

// rmul gives a*b and lmul b*a; for unit operands rdiv gives the r with r*b = a, and ldiv the r
// with r*a = b.
quat_t& quat_t::rmul(const quat_t& a, const quat_t& b) { return *this = hamilton(a, b); }
quat_t& quat_t::lmul(const quat_t& a, const quat_t& b) { return *this = hamilton(b, a); }
quat_t& quat_t::rdiv(const quat_t& a, const quat_t& b) { return *this = hamilton(a, -b); }
quat_t& quat_t::ldiv(const quat_t& a, const quat_t& b) { return *this = hamilton(b, -a); }
quat_t quat_t::get_delta(const quat_t& q) const { return hamilton(q, -*this); }

quat_t& quat_t::normalize()
{
    const float len = std::sqrt(dot4(*this, *this));
    if (len > 0.0f) {
        const float inv = 1.0f / len;
        w *= inv;
        x *= inv;
        y *= inv;
        z *= inv;
    }
    return *this;
}

quat_t& quat_t::invert()
{
    x = -x;
    y = -y;
    z = -z;
    return *this;
}

// At unit length a w of 1 leaves nothing for x, y and z, so w alone is tested.
bool quat_t::is_zero() const { return w == 1.0f; }

float quat_t::get_rotation() const { return 2.0f * std::acos(clamp_unit(w)) * RAD_TO_DEG; }
float quat_t::get_rotation_rad() const { return 2.0f * std::acos(clamp_unit(w)); }

quat_t& quat_t::set(const vec3_t& axis, float degrees)
{
    vec3_t unit = axis;
    if (!zelvo::normalize(&unit)) return *this = zero_rotation;
    const float h = degrees * 0.5f * DEG_TO_RAD;
    const float s = std::sin(h);
    w = std::cos(h);
    x = unit.x * s;
    y = unit.y * s;
    z = unit.z * s;
    return *this;
}

// Rolls about Z first, then pitches about X, then yaws about Y.
quat_t& quat_t::set_ypr(const vec3_t& angles)
{
    quat_t yaw, pitch, roll;
    yaw.set(vec3_t(0, 1, 0), angles.y);
    pitch.set(vec3_t(1, 0, 0), angles.x);
    roll.set(vec3_t(0, 0, 1), angles.z);
    return *this = hamilton(hamilton(yaw, pitch), roll);
}

quat_t& quat_t::set_cartes(const vec3_t& dir)
{
    vec3_t angles;
    cartes_2_ypr(&angles, dir);
    return set_ypr(angles);
}

void quat_t::get_cartes(vec3_t* out) const { *out = normal_rotate(vec3_t(0, 0, -1), *this); }
vec3_t quat_t::get_cartes() const { return normal_rotate(vec3_t(0, 0, -1), *this); }

// Reads the matrix as a turn about X, then Z, then Y. In that order m4 is the sine of the roll
// alone, and the elements used for the other two angles share its cosine as a factor.
void quat_t::get_ypr(vec3_t* out) const
{
    mat4_t m;
    get_matrix(&m);
    // A quaternion a rounding step longer than unit length puts |m4| above 1 near the
    // poles; clamped, the pole branches take it instead of a NaN roll.
    const float p = std::asin(clamp_unit(-m.m[4])) * RAD_TO_DEG;
    // At a roll of 90 or -90 that cosine is 0 and m0, m5, m6 and m8 vanish; only the sum or
    // difference of x and y can still be read, so y is set to 0.
    if (p > -90.0f && p < 90.0f) {
        *out = vec3_t(-std::atan2(m.m[6], m.m[5]) * RAD_TO_DEG, -std::atan2(m.m[8], m.m[0]) * RAD_TO_DEG, -p);
    } else if (p <= -90.0f) {
        // Roll +90: Q(Y, y)*Q(Z, 90) = Q(Z, 90)*Q(X, y), so m2 = sin(x + y), m10 = cos(x + y).
        *out = vec3_t(std::atan2(m.m[2], m.m[10]) * RAD_TO_DEG, 0.0f, -p);
    } else {
        // Roll -90: Q(Y, y)*Q(Z, -90) = Q(Z, -90)*Q(X, -y), so m2 = -sin(x - y), m10 = cos(x - y).
        *out = vec3_t(std::atan2(-m.m[2], m.m[10]) * RAD_TO_DEG, 0.0f, -p);
    }
}

vec3_t quat_t::get_ypr() const
{
    vec3_t out;
    get_ypr(&out);
    return out;
}

// Each branch solves first for a component large enough to divide by, and mat must be a rotation
// without scale. For w, t + 1 is 4*w*w. A half turn about X has t = -1 and m0 = 1, so s = 0.5 / 2
// = 0.25, x = 1 and w = 0.
quat_t& quat_t::set_matrix(const mat4_t& mat)
{
    const float* m = mat.m;
    const float t = m[0] + m[5] + m[10];
    if (t > 0.0f) {
        const float s = 0.5f / std::sqrt(t + 1.0f);
        *this = quat_t(0.25f / s, (m[9] - m[6]) * s, (m[2] - m[8]) * s, (m[4] - m[1]) * s);
    } else if (m[0] >= m[5] && m[0] >= m[10]) {
        const float s = 0.5f / std::sqrt(1.0f + m[0] - m[5] - m[10]);
        *this = quat_t((m[9] - m[6]) * s, 0.25f / s, (m[4] + m[1]) * s, (m[8] + m[2]) * s);
    } else if (m[5] < m[10]) {
        const float s = 0.5f / std::sqrt(1.0f - m[0] - m[5] + m[10]);
        *this = quat_t((m[4] - m[1]) * s, (m[8] + m[2]) * s, (m[9] + m[6]) * s, 0.25f / s);
    } else {
        const float s = 0.5f / std::sqrt(1.0f - m[0] + m[5] - m[10]);
        *this = quat_t((m[2] - m[8]) * s, (m[4] + m[1]) * s, 0.25f / s, (m[9] + m[6]) * s);
    }
    return *this;
}

// The formula holds for unit length. A quarter turn about Z has w = z = 0.7071, so m0 = 0 and m4 =
// 1: (1, 0, 0) goes to (0, 1, 0).
void quat_t::get_matrix(mat4_t* mat) const
{
    float* m = mat->m;
    const float xx = x * x, yy = y * y, zz = z * z;
    const float xy = x * y, xz = x * z, yz = y * z;
    const float wx = w * x, wy = w * y, wz = w * z;
    m[0] = 1.0f - 2.0f * (yy + zz);
    m[1] = 2.0f * (xy - wz);
    m[2] = 2.0f * (xz + wy);
    m[3] = 0.0f;
    m[4] = 2.0f * (xy + wz);
    m[5] = 1.0f - 2.0f * (xx + zz);
    m[6] = 2.0f * (yz - wx);
    m[7] = 0.0f;
    m[8] = 2.0f * (xz - wy);
    m[9] = 2.0f * (yz + wx);
    m[10] = 1.0f - 2.0f * (xx + yy);
    m[11] = 0.0f;
    m[12] = m[13] = m[14] = 0.0f;
    m[15] = 1.0f;
}

void quat_t::get_imatrix(mat4_t* m) const
{
    get_matrix(m);
    std::swap(m->m[1], m->m[4]);
    std::swap(m->m[2], m->m[8]);
    std::swap(m->m[6], m->m[9]);
}

void quat_t::get_matrix_pair(mat4_t* m, mat4_t* mi) const
{
    get_matrix(m);
    matrix_transpose2(mi, *m);
}

// Gives w = 0 and the axis times half the angle: a quarter turn about Y yields y = 0.785. A sine
// of 0 leaves no axis to scale, so the result is all zeros.
quat_t& quat_t::log(const quat_t& q)
{
    const float theta = std::acos(clamp_unit(q.w));
    const float s = std::sin(theta);
    if (s > 0.0f) {
        const float k = theta / s;
        *this = quat_t(0.0f, q.x * k, q.y * k, q.z * k);
    } else {
        *this = quat_t(0.0f, 0.0f, 0.0f, 0.0f);
    }
    return *this;
}

// Undoes log: the length of (x, y, z) is half the angle, and q.w is not read. Zero length gives
// the identity without dividing by theta.
quat_t& quat_t::exp(const quat_t& q)
{
    const float theta = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (theta > 0.0f) {
        const float k = std::sin(theta) / theta;
        *this = quat_t(std::cos(theta), q.x * k, q.y * k, q.z * k);
    } else {
        *this = quat_t(std::cos(theta), 0.0f, 0.0f, 0.0f);
    }
    return *this;
}

quat_t& quat_t::slerp(const quat_t& a, const quat_t& b, float t)
{
    quat_t to = b;
    float c = dot4(a, b);
    // A quaternion and its negation are the same rotation, and flipping b takes the shorter way
    // round. Unary minus would give the inverse instead.
    if (c < 0.0f) {
        c = -c;
        to = quat_t(-b.w, -b.x, -b.y, -b.z);
    }
    float k0 = 1.0f - t, k1 = t;
    // Near c = 1 the sine nears 0, so the linear weights stay; this also keeps a c rounded above 1
    // away from acos.
    if (1.0f - c > 0.0001f) {
        const float theta = std::acos(c);
        const float s = std::sin(theta);
        k0 = std::sin((1.0f - t) * theta) / s;
        k1 = std::sin(t * theta) / s;
    }
    return *this = blend(a, k0, to, k1);
}

// Keeps the sign of b, so the path can be the longer one. The sine nears 0 towards both c = 1 and
// c = -1, hence linear weights at both ends.
quat_t& quat_t::slerp_noinv(const quat_t& a, const quat_t& b, float t)
{
    const float c = dot4(a, b);
    float k0 = 1.0f - t, k1 = t;
    if (c > -0.95f && c < 0.95f) {
        const float theta = std::acos(c);
        const float s = std::sin(theta);
        k0 = std::sin((1.0f - t) * theta) / s;
        k1 = std::sin(t * theta) / s;
    }
    return *this = blend(a, k0, b, k1);
}

// The last weight is 0 at t = 0 and t = 1 and peaks at 0.5 for t = 0.5, so the curve runs from a
// to b and is only pulled towards c and d.
quat_t& quat_t::squad(const quat_t& a, const quat_t& b, const quat_t& c, const quat_t& d, float t)
{
    quat_t ab, cd;
    ab.slerp_noinv(a, b, t);
    cd.slerp_noinv(c, d, t);
    return slerp_noinv(ab, cd, 2.0f * t * (1.0f - t));
}

quat_t quat_t::sum(const quat_t& q) const
{
    return quat_t(w + q.w, x + q.x, y + q.y, z + q.z);
}

// Makes an inner control quaternion at b, as squad takes for c and d, from the neighbours a and c.
// When the three are evenly spaced about one axis the two logs cancel, e is the identity and the
// result is b.
quat_t& quat_t::spline(const quat_t& a, const quat_t& b, const quat_t& c)
{
    quat_t la, lc;
    la.log(hamilton(a, -b));
    lc.log(hamilton(c, -b));
    const quat_t s = la.sum(lc);
    quat_t e;
    e.exp(quat_t(s.w * -0.25f, s.x * -0.25f, s.y * -0.25f, s.z * -0.25f));
    const quat_t middle = b;
    return *this = hamilton(e, middle);
}

}  // namespace zelvo
