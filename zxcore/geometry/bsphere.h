// A bounding sphere that grows to contain what is added to it and keeps a transformed
// centre for tests against other transformed spheres.
//
// Fields in order: centre, radius, the square of the radius (always radius²), and the
// transformed centre; 8 plain floats, no virtual table. Growing by a point keeps the
// side of the sphere away from the point in place and stretches the sphere to reach the
// point, so the new sphere holds the old one and every point added stays inside it.
#pragma once

#include <type_traits>

#include "zxcore/math/mat_sq.h"
#include "zxcore/math/vec.h"

namespace zelvo {

// A growing bounding sphere; value type, owned by whoever holds it.
class bsphere_t {
public:
    vec3_t center;
    float radius = 0.0f;
    float square = 0.0f;  // radius²
    vec3_t trans_center;

    // Centre and radius; the transformed centre starts at the centre.
    void set(const vec3_t& c, float r);
    // radius *= 1.01.
    void expand();
    // The transformed centre = the centre through m (_mult_point_matrix_fast).
    void transform(const mat4_t* m);
    // Grows to contain p; unchanged when p is inside.
    void resize(const vec3_t& p);
    // Grows to contain the sphere (c2, r2); becomes it when this one lies inside it.
    void resize(const vec3_t& c2, float r2);
    // True when o's transformed centre is within radius + o.radius of this (untransformed)
    // centre.
    bool overlap(const bsphere_t* o) const;

private:
    void set_radius(float r);
};

static_assert(sizeof(bsphere_t) == 8 * sizeof(float) && std::is_standard_layout_v<bsphere_t> &&
              std::is_trivially_copyable_v<bsphere_t>);

}  // namespace zelvo
