/*
 * Builds plane equations, moves and compares them, and solves three-by-three linear systems.
 * Transforming and comparing work through foot points, which come out the same for any non-zero
 * scaling of an equation. The intersection reorders copies of its planes, applies Cramer's rule
 * through det3 and cross products, and rounds coordinates that land close to whole numbers.
 */
#include "zxcore/geometry/plane_equation.h"

#include <cmath>

#include "zxcore/math/matrix_kernels.h"

namespace zelvo {

namespace {

vec3_t normal_of(const vec4_t& plane) { return vec3_t(plane.x, plane.y, plane.z); }

vec3_t foot_point(const vec4_t& plane)
{
    const vec3_t n = normal_of(plane);
    const float n2 = length_squared(n);
    // The negated test also sends a NaN length to the origin. The plane (0, 0, 2, -6) has n2 = 4
    // and a factor of 1.5, giving (0, 0, 3).
    if (!(n2 > 0.0f)) return vec3_t();
    return n * (-plane.w / n2);
}

// -1, 0 or +1 at the first component (x, y, z, w) that differs.
int compare_planes(const vec4_t& p, const vec4_t& q)
{
    for (unsigned i = 0; i < 4; ++i) {
        if (p[i] < q[i]) return -1;
        if (p[i] > q[i]) return 1;
    }
    return 0;
}

// The scalar triple product. Rows and columns give the same determinant, so callers may pass
// either.
float det3(const vec3_t& r0, const vec3_t& r1, const vec3_t& r2)
{
    return dot(r0, cross(r1, r2));
}

// floor(v*100 + 0.5)*0.01 when |reference - v| < 0.01, else v.
float snap(float v, float reference)
{
    // For v = 2.996 and reference 3 the gap is 0.004, so floor(299.6 + 0.5) = 300 gives 3.00; 2.95
    // is too far away and stays as it is.
    if (std::fabs(reference - v) < 0.01f) return std::floor(v * 100.0f + 0.5f) * 0.01f;
    return v;
}

}  // namespace

void plane_normalize(vec4_t* out, const vec4_t& plane)
{
    const float len = length(normal_of(plane));
    // An infinite length would give a scale of 0 and wipe out the finite components, so such a
    // plane is copied as well.
    if (!(len > 0.0f) || !std::isfinite(len)) {
        *out = plane;
        return;
    }
    *out = plane * (1.0f / len);
}

bool construct_equation(const vec3_t& point, const vec3_t& normal, vec4_t* out)
{
    if (length_squared(normal) == 0.0f) return false;
    *out = vec4_t(normal, -dot(normal, point));
    return true;
}

void points_compute_normal(const vec3_t& p0, const vec3_t& p1, const vec3_t& p2, vec4_t* out)
{
    // Both differences are negated compared with p1 - p0 and p2 - p0, and the two signs cancel.
    // The points (0, 0, 0), (1, 0, 0), (0, 1, 0) give the normal (0, 0, 1).
    const vec3_t n = cross(p0 - p1, p0 - p2);
    *out = vec4_t(n, -dot(n, p0));
}

void points_compute_normal(const vec3_t& p0, const vec3_t& p1, const vec3_t& p2, vec3_t* out)
{
    *out = normalized(cross(p0 - p1, p0 - p2));
}

bool compute_equation(const vec3_t& point, const vec3_t& u, const vec3_t& v, vec4_t* out, float eps)
{
    vec3_t n = cross(u, v);
    const float len = length(n);
    // The length is the area of the parallelogram of u and v, so short edges fail as well as
    // nearly parallel ones.
    if (len < eps) {
        out->x = n.x;
        out->y = n.y;
        out->z = n.z;
        return false;
    }
    // Infinite and NaN lengths can pass the eps test and are stopped here.
    if (!(len > 0.0f) || !std::isfinite(len)) {
        // Only an eps of 0 (or below) gets here with a zero normal: no plane to normalise.
        *out = vec4_t();
        return false;
    }
    n *= 1.0f / len;
    *out = vec4_t(n, -dot(n, point));
    return true;
}

bool points_compute_equation(const vec3_t& p0, const vec3_t& p1, const vec3_t& p2, vec4_t* out, float eps)
{
    return compute_equation(p0, p1 - p0, p2 - p0, out, eps);
}

void get_plane_equation(const vec3_t& a, const vec3_t& b, const vec3_t& point, vec4_t* out)
{
    const vec3_t n = b - a;
    *out = vec4_t(n, -dot(n, point));
}

// Moving (0, 0, 1, -3) by (0, 0, 2) gives d = -3 - 2 = -5, the plane z = 5.
void translate_plane(vec4_t* out, const vec4_t& plane, const vec3_t& v)
{
    *out = vec4_t(normal_of(plane), plane.w - dot(normal_of(plane), v));
}

void translate_plane(vec4_t* plane, const vec3_t& v)
{
    translate_plane(plane, *plane, v);
}

void transform_plane(vec4_t* out, const vec4_t& plane, const mat4_t& m)
{
    // Foot point and normal are both taken before out is written, which is what allows out to be
    // the input plane.
    const vec3_t foot = foot_point(plane);
    const vec3_t n = normal_of(plane);
    vec3_t foot_t, n_t;
    _mult_point_matrix_fast(&foot_t, &foot, m, 1, sizeof(vec3_t), sizeof(vec3_t));
    _mult_normal_matrix(&n_t, &n, m, 1, sizeof(vec3_t), sizeof(vec3_t));
    *out = vec4_t(n_t, -dot(n_t, foot_t));
}

void transform_plane(vec4_t* plane, const mat4_t& m)
{
    transform_plane(plane, *plane, m);
}

void plane_point(vec3_t* out, const vec4_t& plane)
{
    *out = foot_point(plane);
}

void swap_planes(vec4_t* p, vec4_t* q)
{
    const vec4_t t = *p;
    *p = *q;
    *q = t;
}

void reorder_equations(vec4_t* p0, vec4_t* p1, vec4_t* p2)
{
    if (compare_planes(*p0, *p1) != 0) swap_planes(p0, p1);
    if (compare_planes(*p1, *p2) != 0) swap_planes(p1, p2);
    if (compare_planes(*p0, *p1) != 0) swap_planes(p0, p1);
}

bool planes_identical(const vec4_t& p, const vec4_t& q, float eps)
{
    // The product includes d·d, so (0, 0, 1, -3) with itself gives 1 + 9 = 10. The foot points
    // must therefore tell apart parallel planes at different distances.
    const float d4 = dot(p, q);
    return d4 >= 1.0f - eps && length_squared(foot_point(q) - foot_point(p)) <= eps * eps && d4 > 0.0f;
}

bool planes_touch(const vec4_t& p, const vec4_t& q, float eps)
{
    const float d4 = dot(p, q);
    return std::fabs(d4) >= 1.0f - eps && length_squared(foot_point(q) - foot_point(p)) <= eps * eps;
}

bool planes_reversed_identical(const vec4_t& p, const vec4_t& q, float eps)
{
    const float d4 = dot(p, q);
    // For (0, 0, 1, -3) and (0, 0, -1, 3), d4 is -10 and both foot points are (0, 0, 3).
    return d4 + 1.0f < eps && length(foot_point(q) - foot_point(p)) < eps;
}

bool plane_intersection(const vec4_t& p0, const vec4_t& p1, const vec4_t& p2, vec3_t* out, float eps)
{
    vec4_t a = p0, b = p1, c = p2;
    // Each swap flips the sign of the determinant and of all three numerators alike, so the order
    // affects only rounding.
    reorder_equations(&a, &b, &c);
    const vec3_t na = normal_of(a), nb = normal_of(b), nc = normal_of(c);
    const float det = det3(na, nb, nc);
    // The separate zero test protects the division when eps is 0 or negative.
    if (std::fabs(det) < eps || det == 0.0f) return false;
    // Rows n·x = -d: each coordinate is the determinant with its column replaced by -d.
    const vec3_t rhs(-a.w, -b.w, -c.w);
    const vec3_t col_x(na.x, nb.x, nc.x), col_y(na.y, nb.y, nc.y), col_z(na.z, nb.z, nc.z);
    const float inv = 1.0f / det;
    const float x = dot(rhs, cross(col_y, col_z)) * inv;
    const float y = dot(col_x, cross(rhs, col_z)) * inv;
    const float z = dot(col_x, cross(col_y, rhs)) * inv;
    out->x = snap(x, std::floor(x + 0.5f));
    out->y = snap(y, std::floor(y + 1.0f));
    out->z = snap(z, std::floor(z + 1.0f));
    return true;
}

bool solve_formulas(const vec3_t& u, const vec3_t& v, const vec3_t& w, const vec3_t& c, float* s, float* t,
                    float* r)
{
    // Columns u, v, w: det(u, v, w) = u·(v × w).
    const float det = det3(u, v, w);
    if (det == 0.0f) {
        *s = 0.0f;
        *t = 0.0f;
        if (r) *r = 0.0f;
        return false;
    }
    // Each numerator puts c in place of one column. With u = (2, 0, 0), v = (0, 3, 0), w = (0, 0,
    // 1) and c = (4, 9, 5), det is 6 and the numerators 12, 18 and 30 give 2, 3 and 5. A zero
    // numerator is answered with plain 0, since dividing it by a negative det would give -0.
    const float ns = det3(c, v, w), nt = det3(u, c, w), nr = det3(u, v, c);
    *s = ns == 0.0f ? 0.0f : ns / det;
    *t = nt == 0.0f ? 0.0f : nt / det;
    if (r) *r = nr == 0.0f ? 0.0f : nr / det;
    return true;
}

}  // namespace zelvo
