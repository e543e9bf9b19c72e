// Bounding spheres for culling and picking.
//
// sphere_t is a centre and a radius: 4 floats with no virtual table, stored in files and
// unit attributes as it lies in memory. The tests are strict: a point on the surface is
// not contained and spheres that only touch do not intersect.
#pragma once

#include <type_traits>

#include "zxcore/math/vec.h"

namespace zelvo {

// A sphere; value type, owned by whoever holds it.
class sphere_t {
public:
    vec3_t center;
    float radius = 0.0f;

    constexpr sphere_t() = default;
    constexpr sphere_t(const vec3_t& center_, float radius_) : center(center_), radius(radius_) {}

    // centre += v.
    void translate(const vec3_t& v);
    // radius *= s; the centre does not move.
    void scale(float s);
    // |p - centre|² < radius².
    bool contains(const vec3_t& p) const;
    // |o.centre - centre|² < (radius + o.radius)².
    bool intersects(const sphere_t& o) const;
    // Whether the segment from a to b passes through the sphere: always when a is inside
    // (even when b is far behind a); never when the sphere lies behind a; otherwise by
    // the distance of the centre to the segment's nearest point.
    bool intersects(const vec3_t& a, const vec3_t& b) const;
    // Grows to the smallest sphere around this one and o: unchanged when o is inside,
    // o when this one is inside o.
    void enlarge(const sphere_t& o);
};

static_assert(sizeof(sphere_t) == 4 * sizeof(float) && std::is_standard_layout_v<sphere_t> &&
              std::is_trivially_copyable_v<sphere_t>);

}  // namespace zelvo
