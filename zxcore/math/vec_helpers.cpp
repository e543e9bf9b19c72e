/*
 * Implements small vector measurements, comparisons and interpolations that keep no state of their
 * own. The planar lengths drop one component and reduce to a two-dimensional root. vec3_cos,
 * vec3_cos_rgh and vec3_angle share one clamped cosine and differ in the square root handed to it
 * or in the final acos, while vec4_angle does its own division and clamping. The axis functions
 * rank or test components by absolute value.
 */
#include "zxcore/math/vec_helpers.h"

#include <cmath>

#include "zxcore/system/dispatch.h"

namespace zelvo {

namespace {

// Takes one root of the product of the squared lengths instead of two roots. The cut-off applies
// to that product: two perpendicular vectors of length 0.03 give 0.0009 and so a cosine of 1.
float cosine(const vec3_t& a, const vec3_t& b, unary_fn square_root)
{
    const float l = square_root(length_squared(a) * length_squared(b));
    if (std::fabs(l) < 0.001f) return 1.0f;
    const float c = dot(a, b) / l;
    // Rounding can push the quotient past ±1, where acos gives NaN. A NaN quotient fails this test
    // too and comes back as 1.
    if (std::fabs(c) <= 1.0f) return c;
    return c < 0.0f ? -1.0f : 1.0f;
}

}  // namespace

float xz_length(const vec3_t& v) { return std::sqrt(v.x * v.x + v.z * v.z); }
float xz_length_squared(const vec3_t& v) { return v.x * v.x + v.z * v.z; }
float xz_distance(const vec3_t& a, const vec3_t& b) { return xz_length(b - a); }
float xz_distance_squared(const vec3_t& a, const vec3_t& b) { return xz_length_squared(b - a); }

float get_2d_dist(const vec2_t& a, const vec2_t& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    return sqrt_acc(dx * dx + dy * dy);
}

float get_2d_dist(const vec3_t& a, const vec3_t& b)
{
    return get_2d_dist(vec2_t(a.x, a.y), vec2_t(b.x, b.y));
}

float vec3_cos(const vec3_t& a, const vec3_t& b) { return cosine(a, b, sqrt_acc); }
float vec3_cos_rgh(const vec3_t& a, const vec3_t& b) { return cosine(a, b, sqrt_rgh); }
float vec3_angle(const vec3_t& a, const vec3_t& b) { return std::acos(vec3_cos(a, b)); }

float vec4_angle(const vec3_t& a, const vec3_t& b)
{
    const float l = length(a) * length(b);
    // Only an exact 0 is special here. Perpendicular vectors of length 0.01 give pi/2, where
    // vec3_angle answers 0.
    if (l == 0.0f) return 0.0f;
    const float c = dot(a, b) / l;
    if (c > 1.0f) return 0.0f;
    if (c < -1.0f) return 3.1415927f;
    return std::acos(c);
}

bool valid_point(const vec3_t& p, float limit)
{
    return std::fabs(p.x) <= limit && std::fabs(p.y) <= limit && std::fabs(p.z) <= limit;
}

bool compare_vpoint(const vec3_t& a, const vec3_t& b) { return compare_vpoint(a, b, 0.01f); }

bool compare_vpoint(const vec3_t& a, const vec3_t& b, float tolerance)
{
    // The comparisons are strict, so a tolerance of 0 makes even identical points differ, and a
    // NaN never matches.
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance &&
           std::fabs(a.z - b.z) < tolerance;
}

void vector_positive(vec3_t* v)
{
    for (unsigned i = 0; i < 3; ++i)
        if (!((*v)[i] > 0.0f)) (*v)[i] = 0.0f;
}

void axis_importance(const vec3_t& n, int* major, int* middle, int* minor)
{
    const float size[3] = {std::fabs(n.x), std::fabs(n.y), std::fabs(n.z)};
    // For (1, -3, 2) the sizes are 1, 3, 2 and the order goes 0,1,2 to 1,0,2 to 1,2,0.
    int order[3] = {0, 1, 2};
    // Three elements, stable: a later index moves ahead only when strictly larger.
    for (int i = 1; i < 3; ++i)
        for (int j = i; j > 0 && size[order[j]] > size[order[j - 1]]; --j) {
            const int t = order[j];
            order[j] = order[j - 1];
            order[j - 1] = t;
        }
    *major = order[0];
    *middle = order[1];
    *minor = order[2];
}

void axis_importance(const vec4_t& n, int* major, int* middle, int* minor)
{
    axis_importance(n.xyz(), major, middle, minor);
}

bool get_axis_aligned(const vec3_t& dir, vec3_t* out, float tolerance)
{
    unsigned above = 0, below = 0;
    for (unsigned i = 0; i < 3; ++i) {
        const float size = std::fabs(dir[i]);
        if (size > tolerance) ++above;
        if (size < tolerance) ++below;
    }
    if (above != 1 || below != 2) return false;
    // Each component is read before it is written, so out may point to dir itself.
    if (out) {
        for (unsigned i = 0; i < 3; ++i)
            (*out)[i] = std::fabs(dir[i]) > tolerance ? (dir[i] < 0.0f ? -1.0f : 1.0f) : 0.0f;
    }
    return true;
}

void axis_to_matrix(mat4_t* m, const vec3_t& x_axis, const vec3_t& y_axis, const vec3_t& z_axis)
{
    const vec3_t rows[3] = {x_axis, y_axis, z_axis};
    for (unsigned r = 0; r < 3; ++r) {
        m->m[4 * r] = rows[r].x;
        m->m[4 * r + 1] = rows[r].y;
        m->m[4 * r + 2] = rows[r].z;
        m->m[4 * r + 3] = 0.0f;
    }
    m->m[12] = m->m[13] = m->m[14] = 0.0f;
    m->m[15] = 1.0f;
}

vec3_t vec3_lerp(const vec3_t& a, const vec3_t& b, float t)
{
    const float u = 1.0f - t;
    return vec3_t(a.x * u + b.x * t, a.y * u + b.y * t, a.z * u + b.z * t);
}

vec3_t vec3_lerp_smooth(const vec3_t& a, const vec3_t& b, float t)
{
    // t is not clamped: t = 2 gives a weight of -4, which extrapolates beyond a.
    return vec3_lerp(a, b, 3.0f * t * t - 2.0f * t * t * t);
}

}  // namespace zelvo
