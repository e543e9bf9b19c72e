/*
 * Treats a box as two corners and keeps no derived state. Bounds are gathered by reversing the
 * extents and then enlarging over points or other boxes; transform does the same with its eight
 * moved corners. A rotation therefore yields the upright bounds of the turned box: a cube of ±1
 * turned 45° about z reaches ±1.414 in x and y, and turning it back gives ±2.
 */
#include "zxcore/geometry/aabox.h"

#include <cfloat>
#include <cmath>

#include "zxcore/math/matrix_kernels.h"
#include "zxcore/math/scalar.h"

namespace zelvo {

void aabox_t::translate(const vec3_t& v)
{
    min += v;
    max += v;
}

vec3_t aabox_t::get_center() const { return (min + max) * 0.5f; }

vec3_t aabox_t::get_corner(unsigned i) const
{
    return vec3_t((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z);
}

bool aabox_t::contains(const vec3_t& p) const
{
    // Written as a negation so that a NaN coordinate counts as outside.
    for (unsigned i = 0; i < 3; ++i)
        if (!(min[i] < p[i] && p[i] < max[i])) return false;
    return true;
}

bool aabox_t::contains(const aabox_t& o) const
{
    for (unsigned i = 0; i < 3; ++i)
        if (!(min[i] < o.min[i] && o.max[i] < max[i])) return false;
    return true;
}

bool aabox_t::intersects(const aabox_t& o) const
{
    for (unsigned i = 0; i < 3; ++i)
        if (min[i] > o.max[i] || max[i] < o.min[i]) return false;
    return true;
}

bool aabox_t::intersects(const sphere_t& s) const
{
    // Touching is a miss here, unlike between two boxes: with max.x = 1 and radius 1, a centre at
    // x = 2 is outside.
    for (unsigned i = 0; i < 3; ++i)
        if (min[i] - s.radius >= s.center[i] || max[i] + s.radius <= s.center[i]) return false;
    return true;
}

void aabox_t::scale(float s)
{
    min *= s;
    max *= s;
}

void aabox_t::scale(const vec3_t& s)
{
    min = mul(min, s);
    max = mul(max, s);
}

void aabox_t::scale_local(float s) { scale_local(vec3_t(s, s, s)); }

void aabox_t::scale_local(const vec3_t& s)
{
    // Both results need both old corners, so they are copied before min is overwritten. With min
    // 2, max 6 and s 0.75 the axis becomes 3..5, still centred on 4.
    const vec3_t old_min = min, old_max = max;
    for (unsigned i = 0; i < 3; ++i) {
        min[i] = lerp(old_max[i], old_min[i], s[i]);
        max[i] = lerp(old_min[i], old_max[i], s[i]);
    }
}

void aabox_t::set_reverse_extents()
{
    min = vec3_t(FLT_MAX, FLT_MAX, FLT_MAX);
    max = vec3_t(-FLT_MAX, -FLT_MAX, -FLT_MAX);
}

bool aabox_t::is_empty() const
{
    return min.x > max.x || min.y > max.y || min.z > max.z;
}

void aabox_t::enlarge(const vec3_t& p)
{
    for (unsigned i = 0; i < 3; ++i) {
        // Not an else-if: the first point put into an empty box must set both minimum and maximum.
        if (p[i] < min[i]) min[i] = p[i];
        if (p[i] > max[i]) max[i] = p[i];
    }
}

void aabox_t::enlarge(const aabox_t& o)
{
    for (unsigned i = 0; i < 3; ++i) {
        if (o.min[i] < min[i]) min[i] = o.min[i];
        if (o.max[i] > max[i]) max[i] = o.max[i];
    }
}

void aabox_t::transform(const mat4_t& m)
{
    // The corners of an empty box are infinitely far; moving them means nothing.
    if (is_empty()) return;
    vec3_t corners[8];
    for (unsigned i = 0; i < 8; ++i) corners[i] = get_corner(i);
    _mult_point_matrix_fast(corners, corners, m, 8, sizeof(vec3_t), sizeof(vec3_t));
    set_reverse_extents();
    for (const vec3_t& c : corners) enlarge(c);
}

void aabox_t::rotate(const quat_t& q)
{
    mat4_t m;
    q.get_matrix(&m);
    transform(m);
}

void aabox_t::rotate_local(const quat_t& q)
{
    if (is_empty()) return;
    const vec3_t c = get_center();
    translate(-c);
    rotate(q);
    translate(c);
}

}  // namespace zelvo
