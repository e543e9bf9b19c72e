/*
 * Solves n·(a + t·e) + d = 0 for t and differs between functions in what counts as parallel, which
 * t are accepted and what is left in out. The box forms reduce to a point test by adding
 * plane_box_radius to d. The parallel tests use the raw dot product, which scales with the lengths
 * of both e and n, so a short segment counts as parallel sooner than a long one in the same
 * direction.
 */
#include "zxcore/geometry/segment_plane.h"

#include <cmath>

#include "zxcore/geometry/plane_side.h"
#include "zxcore/system/dispatch.h"

namespace zelvo {

namespace {

vec3_t normal_of(const vec4_t& plane) { return vec3_t(plane.x, plane.y, plane.z); }

vec4_t moved_out(const vec4_t& plane, const vec3_t& half_sizes)
{
    return vec4_t(plane.x, plane.y, plane.z, plane.w + plane_box_radius(plane, half_sizes));
}

// Whether the hit at t lies on the segment of length len, within eps on either side.
bool within_segment(float t, float len, float eps)
{
    // t is a fraction of the segment, so multiplying by len puts eps in length units: t = 1.02 on
    // a length of 5 gives 5.1, inside for eps 0.2.
    const float along = t * len;
    return -eps <= along && along <= len + eps;
}

}  // namespace

int compute_edge_plane_intersection(const vec3_t& a, const vec3_t& b, const vec4_t& plane, vec3_t* out, float eps)
{
    const vec3_t e = b - a;
    if (length_squared(e) < 1e-8f) {
        *out = a;
        return 1;
    }
    const vec3_t n = normal_of(plane);
    const float denom = dot(e, n);
    // Written as a negated > so that a NaN also counts as parallel.
    if (!(std::fabs(denom) > eps)) return 0;
    const float t = -(dot(n, a) + plane.w) / denom;
    *out = a + t * e;
    // From a = (0, 0, 5) to b = (0, 0, 3) against z = 0, denom is -2 and t = 2.5: the hit lies
    // beyond b and still returns 1.
    return t < 0.0f ? -1 : 1;
}

bool compute_edge_plane_intersection(const vec3_t& a, const vec3_t& b, const vec4_t& plane, vec3_t* out,
                                     const vec3_t& half_sizes, float eps)
{
    // False covers both a parallel line, with out untouched, and a plane behind a, with out
    // written.
    return compute_edge_plane_intersection(a, b, moved_out(plane, half_sizes), out, eps) > 0;
}

float compute_edge_intersection_coef(const vec3_t& a, const vec3_t& b, const vec4_t& plane, float)
{
    const vec3_t n = normal_of(plane);
    const float denom = dot(b - a, n);
    // 0 is also the result when a lies on the plane, so the value alone does not tell the two
    // apart.
    if (!(std::fabs(denom) > 1e-6f)) return 0.0f;
    return -(dot(n, a) + plane.w) / denom;
}

bool compute_limited_plane_intersection(const vec3_t& a, const vec3_t& b, const vec4_t& plane, vec3_t* out,
                                        float eps)
{
    const vec3_t e = b - a;
    const float len2 = length_squared(e);
    const vec3_t n = normal_of(plane);
    const float denom = dot(e, n);
    if (len2 < 1e-6f || !(std::fabs(denom) > 0.0001f)) {
        *out = b;
        return false;
    }
    const float t = -(dot(n, a) + plane.w) / denom;
    *out = a + t * e;
    return within_segment(t, sqrt_acc(len2), eps);
}

void compute_limited_plane_intersection_c(const vec3_t& a, const vec3_t& b, const vec4_t& plane, vec3_t* out,
                                          const vec3_t& half_sizes, float)
{
    const vec3_t e = b - a;
    const vec3_t n = normal_of(plane);
    const float denom = dot(e, n);
    // Nothing reports this exit, so a caller that reads out must set it beforehand.
    if (!(std::fabs(denom) > 1e-6f)) return;
    const float t = -(dot(n, a) + plane.w + plane_box_radius(plane, half_sizes)) / denom;
    *out = a + t * e;
}

bool compute_limited_plane_intersection(const vec3_t& a, const vec3_t& b, const vec4_t& plane, vec3_t* out,
                                        const vec3_t& half_sizes, float eps)
{
    const vec3_t e = b - a;
    const vec3_t n = normal_of(plane);
    const float denom = dot(e, n);
    // A segment of no length has denom 0 and leaves here too, so it needs no test of its own.
    if (!(std::fabs(denom) > 1e-6f)) return false;
    const float t = -(dot(n, a) + plane.w + plane_box_radius(plane, half_sizes)) / denom;
    *out = a + t * e;
    return within_segment(t, sqrt_acc(length_squared(e)), eps);
}

}  // namespace zelvo
