/*
 * Keeps a sphere with its squared radius and a transformed centre. Radius changes go through
 * set_radius so that square stays in step. The resize methods leave trans_center as it was until
 * the next transform, which moves the centre but does not scale the radius.
 */
#include "zxcore/geometry/bsphere.h"

#include <cmath>

#include "zxcore/math/matrix_kernels.h"

namespace zelvo {

void bsphere_t::set_radius(float r)
{
    radius = r;
    square = r * r;
}

void bsphere_t::set(const vec3_t& c, float r)
{
    center = c;
    trans_center = c;
    set_radius(r);
}

void bsphere_t::expand() { set_radius(radius * 1.01f); }

void bsphere_t::transform(const mat4_t* m)
{
    _mult_point_matrix_fast(&trans_center, &center, *m, 1, sizeof(vec3_t), sizeof(vec3_t));
}

void bsphere_t::resize(const vec3_t& p)
{
    const vec3_t delta = p - center;
    const float d2 = length_squared(delta);
    if (!(d2 > square)) return;
    const float d = std::sqrt(d2);
    const vec3_t n = delta * (1.0f / d);
    // Midway between the old far side and p: from centre 0 and radius 1, a point at x = 3 gives
    // far side -1, centre 1 and radius 2.
    center = ((center - n * radius) + p) * 0.5f;
    set_radius((d + radius) * 0.5f);
}

void bsphere_t::resize(const vec3_t& c2, float r2)
{
    const vec3_t delta = c2 - center;
    const float d = length(delta);
    if (d + r2 <= radius) return;
    // Concentric spheres also end here, so the division by d below never meets zero.
    if (d + radius < r2 || !(d > 0.0f)) {
        center = c2;
        set_radius(r2);
        return;
    }
    const vec3_t n = delta * (1.0f / d);
    const vec3_t a = center - n * radius;
    const vec3_t b = c2 + n * r2;
    center = (a + b) * 0.5f;
    set_radius(length(b - a) * 0.5f);
}

bool bsphere_t::overlap(const bsphere_t* o) const
{
    const float d2 = length_squared(o->trans_center - center);
    // The squared sum of the radii, multiplied out to use the stored squares; touching spheres
    // overlap.
    return d2 <= square + o->square + 2.0f * radius * o->radius;
}

}  // namespace zelvo
