/*
 * Moves, scales, tests and merges bounding spheres. The tests compare squared lengths and so need
 * no square root; only enlarge takes one, because it needs the real distance between the centres.
 */
#include "zxcore/geometry/sphere.h"

#include <cmath>

namespace zelvo {

void sphere_t::translate(const vec3_t& v) { center += v; }

void sphere_t::scale(float s) { radius *= s; }

bool sphere_t::contains(const vec3_t& p) const
{
    return length_squared(p - center) < radius * radius;
}

bool sphere_t::intersects(const sphere_t& o) const
{
    const float r = radius + o.radius;
    return length_squared(o.center - center) < r * r;
}

bool sphere_t::intersects(const vec3_t& a, const vec3_t& b) const
{
    const float r2 = radius * radius;
    const vec3_t ca = center - a;
    const float ca2 = length_squared(ca);
    if (ca2 <= r2) return true;
    const vec3_t d = b - a;
    const float d2 = length_squared(d);
    // A segment of no length is the point a, which is outside.
    if (!(d2 > 0.0f)) return false;
    const float k = dot(ca, d);
    if (k < 0.0f) return false;
    // This is the squared length of the centre's projection on the segment. From (0, 0, 0) to (10,
    // 0, 0) with centre (4, 3, 0), k = 40 and along2 = 1600/100 = 16, which leaves 25 - 16 = 9 as
    // the squared distance to the line.
    const float along2 = k * k / d2;
    if (along2 < d2) return ca2 - along2 <= r2;
    return length_squared(center - b) < r2;
}

void sphere_t::enlarge(const sphere_t& o)
{
    const vec3_t delta = o.center - center;
    const float dist = length(delta);
    if (dist + o.radius <= radius) return;
    // The test for zero distance guards the division below.
    if (dist + radius < o.radius || !(dist > 0.0f)) {
        *this = o;
        return;
    }
    const vec3_t n = delta * (1.0f / dist);
    // Radius 1 at x = 0 and radius 2 at x = 5 have their outer ends at -1 and 7, giving centre 3
    // and radius (1 + 2 + 5)/2 = 4.
    const vec3_t near_end = center - n * radius;
    const vec3_t far_end = o.center + n * o.radius;
    center = (near_end + far_end) * 0.5f;
    radius = (radius + o.radius + dist) * 0.5f;
}

}  // namespace zelvo
