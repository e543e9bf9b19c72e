/*
 * Finds the foot of the perpendicular from a point to a line, splits vectors along and across a
 * direction, and measures the resulting distances. The plain distance functions take the square
 * root of their squared forms. Zero-length directions take a separate path instead of being
 * divided by.
 */
#include "zxcore/geometry/line_distance.h"

#include "zxcore/system/dispatch.h"

namespace zelvo {

void project_vector2vector(const vec3_t& onto, const vec3_t& v, vec3_t* out)
{
    vec3_t n = onto;
    if (!normalize(&n)) {
        *out = vec3_t();
        return;
    }
    *out = n * dot(n, v);
}

void project_vector(const vec3_t& a, const vec3_t& v, vec3_t* out)
{
    if (length_squared(v) == 0.0f) {
        *out = v;
        return;
    }
    // (a × v) × a equals v·|a|² - a·(a·v), which points along the part of v across a. For a = (1,
    // 0, 0) and v = (3, 4, 0), c is (0, 0, 4), u is (0, 4, 0) and the result is (0, 4, 0).
    const vec3_t c = cross(a, v);
    vec3_t u = cross(c, a);
    if ((c.x == 0.0f && c.y == 0.0f && c.z == 0.0f) || !normalize(&u)) {
        *out = vec3_t();
        return;
    }
    *out = u * dot(u, v);
}

float project_point_on_line(const vec3_t& a, const vec3_t& b, const vec3_t& p, vec3_t* out)
{
    const vec3_t e = b - a;
    const float e2 = length_squared(e);
    const float t = e2 > 0.0f ? dot(p - a, e) / e2 : 0.0f;
    *out = a + t * e;
    return t;
}

void get_edge_point(const vec3_t& a, const vec3_t& b, const vec3_t& p, vec3_t* out)
{
    vec3_t n = b - a;
    if (!normalize(&n)) {
        *out = a;
        return;
    }
    *out = a + n * dot(p - a, n);
}

float get_edge_squaredist(const vec3_t& a, const vec3_t& b, const vec3_t& p)
{
    const vec3_t e = b - a;
    const vec3_t u = p - a;
    const float e2 = length_squared(e);
    const float along = dot(e, u);
    // Pythagoras without a foot point: a = (0, 0, 0), b = (4, 0, 0) and p = (1, 3, 0) give 10 -
    // 4²/16 = 9.
    const float d2 = e2 > 0.0f ? length_squared(u) - along * along / e2 : length_squared(u);
    // Rounding can push the difference just below 0 for p on the line, and get_edge_dist takes its
    // root.
    return d2 > 0.0f ? d2 : 0.0f;
}

float get_edge_dist(const vec3_t& a, const vec3_t& b, const vec3_t& p)
{
    return sqrt_acc(get_edge_squaredist(a, b, p));
}

float get_line_point_squaredist(const vec3_t& a, const vec3_t& b, const vec3_t& p, vec3_t* out)
{
    get_edge_point(a, b, p, out);
    return length_squared(*out - p);
}

float point_line_distance_squared(const vec3_t& a, const vec3_t& b, const vec3_t& p, vec3_t* out)
{
    vec3_t q;
    project_point_on_line(a, b, p, &q);
    if (out) *out = q;
    return length_squared(q - p);
}

float point_line_distance(const vec3_t& a, const vec3_t& b, const vec3_t& p, vec3_t* out)
{
    return sqrt_acc(point_line_distance_squared(a, b, p, out));
}

float point_segment_distance_squared(const vec3_t& a, const vec3_t& b, const vec3_t& p, vec3_t* out)
{
    vec3_t q;
    const float t = project_point_on_line(a, b, p, &q);
    // For a = (0, 0, 0), b = (4, 0, 0) and p = (10, 3, 0), t is 2.5, so q becomes b and the result
    // is 45.
    if (t < 0.0f)
        q = a;
    else if (t > 1.0f)
        q = b;
    if (out) *out = q;
    return length_squared(q - p);
}

float point_segment_distance(const vec3_t& a, const vec3_t& b, const vec3_t& p, vec3_t* out)
{
    return sqrt_acc(point_segment_distance_squared(a, b, p, out));
}

}  // namespace zelvo
