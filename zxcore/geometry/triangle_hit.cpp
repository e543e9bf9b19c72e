/*
 * Finds where segments and lines meet triangles in two stages: the plane of the corners gives a
 * hit point, then a 2D side test decides whether that point lies within the edges. The segment
 * test without a plane builds one and calls the overload that takes it; the line test runs both
 * stages itself. The point test needs no plane and solves for two edge weights instead.
 */
#include "zxcore/geometry/triangle_hit.h"

#include <cmath>

#include "zxcore/geometry/plane_equation.h"
#include "zxcore/geometry/segment_plane.h"

namespace zelvo {

namespace {

// The plane of the triangle, normalised even when its normal is shorter than eps; false
// for a zero normal.
bool triangle_plane(const vec3_t& p0, const vec3_t& p1, const vec3_t& p2, float eps, vec4_t* plane)
{
    if (points_compute_equation(p0, p1, p2, plane, eps)) return true;
    // The failed call has left the raw normal in plane, so a small triangle can still be
    // normalised here. w is then rebuilt from the unit normal, which makes dot(n, p) + w zero on
    // the plane.
    vec3_t n(plane->x, plane->y, plane->z);
    if (!normalize(&n)) return false;
    *plane = vec4_t(n, -dot(n, p0));
    return true;
}

// Twice the signed area of from, to, p on the axes i and j, 0 on the line: (0, 0), (4, 0) and (1,
// 1) give 4.
float edge_function(const vec3_t& from, const vec3_t& to, const vec3_t& p, int i, int j)
{
    return (to[i] - from[i]) * (p[j] - from[j]) - (to[j] - from[j]) * (p[i] - from[i]);
}

bool inside_by_dominant_axis(const vec3_t& p0, const vec3_t& p1, const vec3_t& p2, const vec4_t& plane,
                             const vec3_t& p)
{
    const float ax = std::fabs(plane.x), ay = std::fabs(plane.y), az = std::fabs(plane.z);
    // Dropping the largest component keeps the projected triangle from collapsing to a line: the
    // normal (0, 0, 1) leaves x and y.
    int i = 1, j = 2;  // drop x
    if (ay > ax && ay >= az) {
        i = 0;
        j = 2;
    } else if (az > ax && az > ay) {
        i = 0;
        j = 1;
    }
    const float e0 = edge_function(p0, p1, p, i, j);
    const float e1 = edge_function(p1, p2, p, i, j);
    const float e2 = edge_function(p2, p0, p, i, j);
    return (e0 <= 0.0f && e1 <= 0.0f && e2 <= 0.0f) || (e0 >= 0.0f && e1 >= 0.0f && e2 >= 0.0f);
}

}  // namespace

bool triangle_interval_intersection(const vec3_t& p0, const vec3_t& p1, const vec3_t& p2, const vec3_t& a,
                                    const vec3_t& b, vec3_t* out)
{
    vec4_t plane;
    if (!triangle_plane(p0, p1, p2, 0.01f, &plane)) return false;
    return triangle_interval_intersection(p0, p1, p2, plane, a, b, out);
}

bool triangle_interval_intersection(const vec3_t& p0, const vec3_t& p1, const vec3_t& p2, const vec4_t& plane,
                                    const vec3_t& a, const vec3_t& b, vec3_t* out)
{
    if (!compute_limited_plane_intersection(a, b, plane, out, 0.01f)) return false;
    if (length_squared(*out - b) < 1.0f) return false;
    return inside_by_dominant_axis(p0, p1, p2, plane, *out);
}

bool compute_triangle_intersection(const vec3_t& p0, const vec3_t& p1, const vec3_t& p2, const vec3_t& a,
                                   const vec3_t& b, vec3_t* out)
{
    vec4_t plane;
    if (!triangle_plane(p0, p1, p2, 1e-5f, &plane)) return false;
    if (compute_edge_plane_intersection(a, b, plane, out, 1e-5f) == 0) return false;
    return inside_by_dominant_axis(p0, p1, p2, plane, *out);
}

bool point_inside_triangle(const vec3_t& p, const vec3_t& a, const vec3_t& b, const vec3_t& c, int i, int j,
                           float* s_out, float* t_out)
{
    if (i < 0 || i > 2 || j < 0 || j > 2) return false;
    const vec3_t ab = b - a, ac = c - a, ap = p - a;
    float s, t;
    if (ab[i] == 0.0f) {
        if (ac[i] == 0.0f || ab[j] == 0.0f) return false;
        s = ap[i] / ac[i];
        t = (ap[j] - s * ac[j]) / ab[j];
    } else {
        // Cramer's rule for ap = t·ab + s·ac on the two axes. With a (0, 0), b (4, 0), c (0, 4)
        // and p (1, 2), det is 16, s is 0.5 and t is 0.25, so p is inside.
        const float det = ac[j] * ab[i] - ac[i] * ab[j];
        if (det == 0.0f) return false;
        s = (ab[i] * ap[j] - ab[j] * ap[i]) / det;
        t = (ap[i] - s * ac[i]) / ab[i];
    }
    // The negated form also rejects NaN, for which each comparison is false.
    if (!(s >= 0.0f && s <= 1.0f && t >= 0.0f && s + t <= 1.0f)) return false;
    if (s_out) *s_out = s;
    if (t_out) *t_out = t;
    return true;
}

bool point_inside_triangle(const vec3_t& p, const vec3_t& a, const vec3_t& b, const vec3_t& c, int i, int j)
{
    return point_inside_triangle(p, a, b, c, i, j, nullptr, nullptr);
}

}  // namespace zelvo
