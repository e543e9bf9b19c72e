#include "zxcore/geometry/triangle_triangle.h"

#include <cmath>

namespace zelvo {

namespace {

constexpr float EPS = 1e-6f;

float snap_zero(float v) { return std::fabs(v) < EPS ? 0.0f : v; }

// The projection axes that drop the largest component of n.
void projection_axes(const vec3_t& n, int* i0, int* i1)
{
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ax > ay) {
        if (ax > az) {
            *i0 = 1;
            *i1 = 2;
        } else {
            *i0 = 0;
            *i1 = 1;
        }
    } else if (az > ay) {
        *i0 = 0;
        *i1 = 1;
    } else {
        *i0 = 0;
        *i1 = 2;
    }
}

// Whether the edge from v0 along (ax, ay) crosses the edge u0-u1, in the projection.
bool edge_edge(float ax, float ay, const vec3_t& v0, const vec3_t& u0, const vec3_t& u1, int i0, int i1)
{
    const float bx = u0[i0] - u1[i0], by = u0[i1] - u1[i1];
    const float cx = v0[i0] - u0[i0], cy = v0[i1] - u0[i1];
    const float f = ay * bx - ax * by;
    const float d = by * cx - bx * cy;
    if ((f > 0.0f && d >= 0.0f && d <= f) || (f < 0.0f && d <= 0.0f && d >= f)) {
        const float e = ax * cy - ay * cx;
        if (f > 0.0f) return e >= 0.0f && e <= f;
        return e <= 0.0f && e >= f;
    }
    // Collinear edges (f = 0) are left to the other edge pairs and the corner tests.
    return false;
}

bool edge_against_triangle(const vec3_t& v0, const vec3_t& v1, const vec3_t& u0, const vec3_t& u1, const vec3_t& u2,
                           int i0, int i1)
{
    const float ax = v1[i0] - v0[i0], ay = v1[i1] - v0[i1];
    return edge_edge(ax, ay, v0, u0, u1, i0, i1) || edge_edge(ax, ay, v0, u1, u2, i0, i1) ||
           edge_edge(ax, ay, v0, u2, u0, i0, i1);
}

// Whether v lies strictly inside the projected triangle u0 u1 u2.
bool point_in_triangle(const vec3_t& v, const vec3_t& u0, const vec3_t& u1, const vec3_t& u2, int i0, int i1)
{
    auto side = [&](const vec3_t& from, const vec3_t& to) {
        const float a = to[i1] - from[i1];
        const float b = -(to[i0] - from[i0]);
        const float c = -a * from[i0] - b * from[i1];
        return a * v[i0] + b * v[i1] + c;
    };
    const float d0 = side(u0, u1), d1 = side(u1, u2), d2 = side(u2, u0);
    return d0 * d1 > 0.0f && d0 * d2 > 0.0f;
}

bool coplanar(const vec3_t& n, const vec3_t& v0, const vec3_t& v1, const vec3_t& v2, const vec3_t& u0,
              const vec3_t& u1, const vec3_t& u2)
{
    int i0, i1;
    projection_axes(n, &i0, &i1);
    if (edge_against_triangle(v0, v1, u0, u1, u2, i0, i1) || edge_against_triangle(v1, v2, u0, u1, u2, i0, i1) ||
        edge_against_triangle(v2, v0, u0, u1, u2, i0, i1))
        return true;
    return point_in_triangle(v0, u0, u1, u2, i0, i1) || point_in_triangle(u0, v0, v1, v2, i0, i1);
}

// The interval that a triangle with projections p[] and signed distances d[] cuts from
// the line of the planes; false when all three distances are 0 (coplanar).
bool interval(const float p[3], const float d[3], float* lo, float* hi)
{
    // k is the corner alone on its side; the interval runs from the crossing of its two
    // edges with the other plane.
    int k;
    if (d[0] * d[1] > 0.0f)
        k = 2;
    else if (d[0] * d[2] > 0.0f)
        k = 1;
    else if (d[1] * d[2] > 0.0f || d[0] != 0.0f)
        k = 0;
    else if (d[1] != 0.0f)
        k = 1;
    else if (d[2] != 0.0f)
        k = 2;
    else
        return false;
    const int m = k == 0 ? 1 : 0, n = k == 2 ? 1 : 2;
    const float a = p[k] + (p[m] - p[k]) * d[k] / (d[k] - d[m]);
    const float b = p[k] + (p[n] - p[k]) * d[k] / (d[k] - d[n]);
    *lo = a < b ? a : b;
    *hi = a < b ? b : a;
    return true;
}

}  // namespace

bool triangle_triangle_intersection(const vec3_t& a0, const vec3_t& a1, const vec3_t& a2, const vec3_t& b0,
                                    const vec3_t& b1, const vec3_t& b2)
{
    const vec3_t na = cross(a1 - a0, a2 - a0);
    const float da = -dot(na, a0);
    const float du[3] = {snap_zero(dot(na, b0) + da), snap_zero(dot(na, b1) + da), snap_zero(dot(na, b2) + da)};
    if (du[0] * du[1] > 0.0f && du[0] * du[2] > 0.0f) return false;

    const vec3_t nb = cross(b1 - b0, b2 - b0);
    const float db = -dot(nb, b0);
    const float dv[3] = {snap_zero(dot(nb, a0) + db), snap_zero(dot(nb, a1) + db), snap_zero(dot(nb, a2) + db)};
    if (dv[0] * dv[1] > 0.0f && dv[0] * dv[2] > 0.0f) return false;

    // A degenerate first triangle has no normal to project along; use the other's.
    const vec3_t plane_normal = length_squared(na) > 0.0f ? na : nb;

    const vec3_t line = cross(na, nb);
    int axis = 0;
    if (std::fabs(line.y) > std::fabs(line[axis])) axis = 1;
    if (std::fabs(line.z) > std::fabs(line[axis])) axis = 2;
    const float pa[3] = {a0[axis], a1[axis], a2[axis]};
    const float pb[3] = {b0[axis], b1[axis], b2[axis]};

    float a_lo, a_hi, b_lo, b_hi;
    if (!interval(pa, dv, &a_lo, &a_hi) || !interval(pb, du, &b_lo, &b_hi))
        return coplanar(plane_normal, a0, a1, a2, b0, b1, b2);
    return !(a_hi < b_lo || b_hi < a_lo);
}

}  // namespace zelvo
