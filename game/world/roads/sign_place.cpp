// The editor's placement of a sign by a picked point.
#include "game/world/roads/sign_item.h"

#include "zxcore/geometry/plane_equation.h"
#include "zxcore/geometry/plane_side.h"
#include "zxcore/signal/curves.h"

namespace zelvo {

namespace {

// The tolerance of the planes, in metres, and the least bisection step.
constexpr float PLACE_TOLERANCE = 0.01f;
constexpr float PLACE_MIN_STEP = 1e-6f;

struct curve_t {
    const vec3_t &p0, &t0, &p1, &t1;

    // The point at t and the tangent there, flattened (y = 0) and normalised.
    void flat_at(float t, vec3_t* point, vec3_t* tangent) const
    {
        smooth_curve(p0, t0, p1, t1, t, point, tangent);
        tangent->y = 0.0f;
        normalize(tangent);
    }
};

// The side of point against the plane through the curve at t across the curve (the plane's
// normal the curve's own tangent): -1 behind, +1 ahead, 0 within the tolerance.
int side_across(const curve_t& curve, float t, const vec3_t& point)
{
    vec3_t at, tangent;
    smooth_curve(curve.p0, curve.t0, curve.p1, curve.t1, t, &at, &tangent);
    vec4_t plane;
    construct_equation(at, tangent, &plane);
    return point_side(point, plane, PLACE_TOLERANCE);
}

}  // namespace

bool sign_item_u::place_at_point(const vec3_t& p0, const vec3_t& t0, const vec3_t& p1, const vec3_t& t1,
                                 const vec3_t& point)
{
    const curve_t curve{p0, t0, p1, t1};
    if (side_across(curve, 0.0f, point) < 0 || side_across(curve, 1.0f, point) > 0) return false;

    float t = 0.5f;
    vec3_t at, tangent;
    vec4_t plane;
    for (float step = 0.25f; step >= PLACE_MIN_STEP; step *= 0.5f) {
        curve.flat_at(t, &at, &tangent);
        construct_equation(at, tangent, &plane);
        const int side = point_side(point, plane, PLACE_TOLERANCE);
        if (side == 0) break;
        t += side > 0 ? step : -step;
    }
    position = t;

    curve.flat_at(t, &at, &tangent);
    const vec3_t side = normalized(cross(tangent, vec3_t(0, 1, 0)));
    vec4_t side_plane;
    construct_equation(at, side, &side_plane);
    const float distance = length(vec3_t(point.x - at.x, 0.0f, point.z - at.z));
    side_offset = point_side(point, side_plane) > 0 ? distance : -distance;
    return true;
}

}  // namespace zelvo
