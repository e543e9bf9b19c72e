/*
 * Builds plane equations from a normal or three points and measures points against them.
 */
#include "zxcore/math/plane.h"

#include <cmath>

namespace zelvo {

plane_t::plane_t(const vec3_t& normal, const vec3_t& point)
    : a(normal.x), b(normal.y), c(normal.z), d(-dot(normal, point))
{
}

plane_t::plane_t(const vec3_t& p0, const vec3_t& p1, const vec3_t& p2)
{
    vec3_t n = cross(p1 - p0, p2 - p0);
    // The threshold keeps a tiny cross product from being divided by its near-zero length; d is
    // computed after the scaling so that it matches the stored normal.
    if (length_squared(n) > 1e-5f) n *= 1.0f / length(n);
    a = n.x;
    b = n.y;
    c = n.z;
    d = -dot(n, p1);
}

float plane_t::get_signed_distance(const vec3_t& p) const
{
    return a * p.x + b * p.y + c * p.z + d;
}

float plane_t::get_distance(const vec3_t& p) const
{
    return std::fabs(get_signed_distance(p));
}

unsigned plane_t::get_normal_octant() const
{
    return (a > 0.0f ? 1u : 0u) | (b > 0.0f ? 2u : 0u) | (c > 0.0f ? 4u : 0u);
}

}  // namespace zelvo
