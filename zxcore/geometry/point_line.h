// Quick tests of boxes and points against each other and against lines: separation of two
// boxes given by their extremes, collinearity in space, and where a point lies along a
// 2D line.
#pragma once

#include "zxcore/math/vec.h"

namespace zelvo {

// True when on some axis min1 > max2 or max1 < min2 (tested x, z, y); touching boxes
// are not separated.
bool min_max_separated(const vec3_t& min1, const vec3_t& max1, const vec3_t& min2, const vec3_t& max2);
// True when p lies on the line through a and b: with u = p - a and v = b - a, each of
// |u.y·v.x - u.x·v.y|, |u.z·v.x - u.x·v.z| and |u.y·v.z - u.z·v.y| is below 0.05.
bool points_in_line(const vec3_t& p, const vec3_t& a, const vec3_t& b);

// Where (px, py) lies on the line from (x0, y0) to (x1, y1): 0 when it is off the line
// (|(px - x0)·dy - (py - y0)·dx| ≥ max(|dx|, |dy|)), 1 before the first end point, 3
// beyond the second, 2 between them.
int point_on_line_2d(const float& x0, const float& y0, const float& x1, const float& y1, const float& px,
                     const float& py);
// point_on_line_2d on the (x, z), (x, y) and (y, z) coordinates of the line p0-p1 and p.
int point_on_line_xz(const vec3_t& p0, const vec3_t& p1, const vec3_t& p);
int point_on_line_xy(const vec3_t& p0, const vec3_t& p1, const vec3_t& p);
int point_on_line_zy(const vec3_t& p0, const vec3_t& p1, const vec3_t& p);

}  // namespace zelvo
