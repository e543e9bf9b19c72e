/*
 * Tests boxes and points with plain comparisons and cross products, without square roots or
 * divisions. The tolerances therefore apply to products, not to distances, and the 3D line forms
 * only choose two coordinates for point_on_line_2d.
 */
#include "zxcore/geometry/point_line.h"

#include <cmath>

namespace zelvo {

bool min_max_separated(const vec3_t& min1, const vec3_t& max1, const vec3_t& min2, const vec3_t& max2)
{
    return min1.x > max2.x || max1.x < min2.x || min1.z > max2.z || max1.z < min2.z || min1.y > max2.y ||
           max1.y < min2.y;
}

bool points_in_line(const vec3_t& p, const vec3_t& a, const vec3_t& b)
{
    const vec3_t u = p - a, v = b - a;
    // These are the components of u × v, whose length is |v| times the distance of p from the
    // line, so the distance let through shrinks as a and b move apart.
    return std::fabs(u.y * v.x - u.x * v.y) < 0.05f && std::fabs(u.z * v.x - u.x * v.z) < 0.05f &&
           std::fabs(u.y * v.z - u.z * v.y) < 0.05f;
}

int point_on_line_2d(const float& x0, const float& y0, const float& x1, const float& y1, const float& px,
                     const float& py)
{
    const float dx = x1 - x0, dy = y1 - y0;
    const float limit = std::fmax(std::fabs(dx), std::fabs(dy));
    // Dividing by the line's length shows the tolerance as a distance: below 1 for a line along an
    // axis, about 0.71 for a diagonal. Without length the limit is 0 and the strict test returns
    // 0.
    if (!(std::fabs((px - x0) * dy - (py - y0) * dx) < limit)) return 0;
    if ((x1 < x0 && x0 < px) || (y1 < y0 && y0 < py) || (px < x0 && x0 < x1) || (py < y0 && y0 < y1)) return 1;
    if ((x0 < x1 && x1 < px) || (y0 < y1 && y1 < py) || (px < x1 && x1 < x0) || (py < y1 && y1 < y0)) return 3;
    return 2;
}

int point_on_line_xz(const vec3_t& p0, const vec3_t& p1, const vec3_t& p)
{
    return point_on_line_2d(p0.x, p0.z, p1.x, p1.z, p.x, p.z);
}

int point_on_line_xy(const vec3_t& p0, const vec3_t& p1, const vec3_t& p)
{
    return point_on_line_2d(p0.x, p0.y, p1.x, p1.y, p.x, p.y);
}

int point_on_line_zy(const vec3_t& p0, const vec3_t& p1, const vec3_t& p)
{
    return point_on_line_2d(p0.y, p0.z, p1.y, p1.z, p.y, p.z);
}

}  // namespace zelvo
