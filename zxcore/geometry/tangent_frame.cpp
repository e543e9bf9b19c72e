/*
 * Solves a triangle's edges for the directions in which u and v grow, removes the part of each
 * along the normal, and keeps the second only as a sign. The normal must have unit length, or
 * those subtractions do not leave perpendicular vectors.
 */
#include "zxcore/geometry/tangent_frame.h"

namespace zelvo {

void compute_tangent(vec4_t* out, const vec3_t& normal, const vec3_t& p0, const vec3_t& p1, const vec3_t& p2,
                     const vec2_t& uv0, const vec2_t& uv1, const vec2_t& uv2)
{
    const vec3_t e1 = p1 - p0, e2 = p2 - p0;
    const float du1 = uv1.x - uv0.x, dv1 = uv1.y - uv0.y;
    const float du2 = uv2.x - uv0.x, dv2 = uv2.y - uv0.y;
    const float det = du1 * dv2 - dv1 * du2;
    if (det == 0.0f) {
        *out = vec4_t(1, 0, 0, 1);
        return;
    }
    const float inv = 1.0f / det;
    const vec3_t t = (dv2 * e1 - dv1 * e2) * inv;
    const vec3_t b = (du1 * e2 - du2 * e1) * inv;
    vec3_t tp = t - dot(normal, t) * normal;
    const vec3_t bp = b - dot(normal, b) * normal;
    if (!normalize(&tp)) {
        *out = vec4_t(1, 0, 0, 1);
        return;
    }
    // With edges along x and y, normal z and u running along -x, the tangent is (-1, 0, 0) and
    // normal × T is (0, -1, 0), while the bitangent is (0, 1, 0): the dot product is -1, and so is
    // w.
    const float w = dot(bp, cross(normal, tp)) < 0.0f ? -1.0f : 1.0f;
    *out = vec4_t(tp, w);
}

}  // namespace zelvo
