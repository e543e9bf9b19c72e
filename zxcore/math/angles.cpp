/*
 * Converts between direction vectors, pitch and yaw in degrees, and spherical coordinates in
 * radians. Zero vectors are handled before any division by their length. The way from angles to a
 * direction uses the matrix slots, so it follows the rotation convention of the installed kernels.
 */
#include "zxcore/math/angles.h"

#include <cmath>

#include "zxcore/math/matrix_kernels.h"
#include "zxcore/system/dispatch.h"

namespace zelvo {

namespace {

constexpr float RAD_TO_DEG = 57.2957763671875f;

// A NaN passes through unchanged, since both comparisons are false for it.
float clamp_unit(float v)
{
    return v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v);
}

}  // namespace

void cartes_2_ypr(vec3_t* out, const vec3_t& dir)
{
    const float len = length(dir);
    if (len == 0.0f) {
        *out = vec3_t(0, 0, 0);
        return;
    }
    float yaw;
    // Avoids dividing by a z near zero; the sign of x then decides between 90 and 270. With x also
    // 0 the direction is vertical and yaw has no meaning, so 0 is used.
    if (std::fabs(dir.z) < 0.001f) {
        yaw = dir.x < 0.0f ? 90.0f : (dir.x > 0.0f ? 270.0f : 0.0f);
    } else {
        float a = std::atan(-dir.x / dir.z) * RAD_TO_DEG;
        // atan covers only half a turn, so directions with positive z get the other half added.
        // For (1, 0, 1), atan gives -45, which becomes 135, and yaw is 360 - 135 = 225.
        if (dir.z > 0.0f) a += 180.0f;
        yaw = 360.0f - a;
    }
    const float pitch = std::asin(clamp_unit(dir.y / len)) * RAD_TO_DEG;
    *out = vec3_t(pitch, yaw, 0.0f);
}

void ypr_2_cartes(vec3_t* out, const vec3_t& angles)
{
    mat4_t m;
    matrix_set_rotate(&m, angles);
    const vec3_t forward(0, 0, -1);
    _mult_normal_matrix_fast(out, &forward, m, 1, sizeof(vec3_t), sizeof(vec3_t));
}

void spheric_2_cartes(vec3_t* out, const vec3_t& s)
{
    const float theta = s.x, phi = s.y, r = s.z;
    vec3_t v(r * std::sin(theta) * std::cos(phi), r * std::sin(theta) * std::sin(phi), r * std::cos(theta));
    // Normalising removes the size of r; only its sign, or its being zero, still affects the
    // result.
    normalize(&v);
    *out = v;
}

void cartes_2_spheric(vec3_t* out, const vec3_t& v)
{
    const float r = sqrt_acc(length_squared(v));
    // x/r can exceed 1 by rounding; clamped so that no NaN comes out.
    const float theta = r > 0.0f ? std::acos(clamp_unit(v.x / r)) : 0.0f;
    float phi;
    if (v.x > 0.0f)
        phi = std::atan(v.y / v.x);
    else
        phi = v.y < 0.0f ? -1.0f : 1.0f;
    *out = vec3_t(theta, phi, r);
}

float determine_angle(float s, float c)
{
    s = clamp_unit(s);
    c = clamp_unit(c);
    float radians;
    // Two signs pick the quadrant. With c = -0.866, s = 0.5 gives about 150 and s = -0.5 about
    // -150; with c = 0.866, s = -0.5 takes the last branch and gives about -30.
    if (s < 0.0f && c < 0.0f)
        radians = -std::acos(c);
    else if (c < 0.0f)
        radians = std::acos(c);
    else
        radians = std::asin(s);
    return radians * RAD_TO_DEG;
}

}  // namespace zelvo
