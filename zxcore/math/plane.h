// The class form of a plane equation.
//
// plane_t holds a, b, c, d: a point p lies on the plane when a*x + b*y + c*z + d = 0 and
// that sum is its signed distance (positive on the side the normal (a, b, c) points to;
// a true distance only for a normal of unit length). The frustum keeps its sides as
// plane_t; the free functions on plane equations take vec4_t.
#pragma once

#include <type_traits>

#include "zxcore/math/vec.h"

namespace zelvo {

// A plane equation; value type, owned by whoever holds it.
class plane_t {
public:
    float a = 0, b = 0, c = 0, d = 0;

    constexpr plane_t() = default;
    constexpr plane_t(float a_, float b_, float c_, float d_) : a(a_), b(b_), c(c_), d(d_) {}
    // The plane through point with the normal as given (not normalised).
    plane_t(const vec3_t& normal, const vec3_t& point);
    // The plane through three points, normal (p1 - p0) × (p2 - p0): normalised when its
    // squared length exceeds 1e-5, else kept as computed (zero for collinear points).
    plane_t(const vec3_t& p0, const vec3_t& p1, const vec3_t& p2);

    vec3_t get_normal() const { return vec3_t(a, b, c); }
    // a*x + b*y + c*z + d.
    float get_signed_distance(const vec3_t& p) const;
    // |get_signed_distance(p)|.
    float get_distance(const vec3_t& p) const;
    // Bit 0 set when a > 0, bit 1 when b > 0, bit 2 when c > 0: the box corner furthest
    // along the normal.
    unsigned get_normal_octant() const;
};

static_assert(sizeof(plane_t) == 4 * sizeof(float) && std::is_standard_layout_v<plane_t> &&
              std::is_trivially_copyable_v<plane_t>);

}  // namespace zelvo
