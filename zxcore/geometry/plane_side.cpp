/*
 * Tells which side of a plane a point or box lies on by comparing the signed sum n·p + d with 0,
 * an eps or the box's projected radius, and finds the foot of a point on a plane. Normals need not
 * have unit length: the sum and the radius both scale with |n|, so eps is in those scaled units,
 * while the foot functions return a real length. The foot comes from
 * compute_edge_plane_intersection, and the box forms of that source call plane_box_radius here, so
 * the two depend on each other. No state is kept between calls.
 */
#include "zxcore/geometry/plane_side.h"

#include <cmath>

#include "zxcore/geometry/segment_plane.h"

namespace zelvo {

namespace {

float dist(const vec3_t& p, const vec4_t& plane) { return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w; }
float dist(const vec4_t& p, const vec4_t& plane) { return dot(p, plane); }

int sign_of(float s) { return s == 0.0f ? 0 : (s > 0.0f ? 1 : -1); }

// The band is closed: a value of exactly eps gives 0, whereas the point form of point_on_plane
// compares with a strict < and refuses it.
int sign_of(float s, float eps)
{
    if (std::fabs(s) <= eps) return 0;
    return s > 0.0f ? 1 : -1;
}

vec4_t moved_out(const vec4_t& plane, const vec3_t& e)
{
    // Adding r shifts the plane against its normal. The plane z = 4, (0, 0, 1, -4), with
    // half-sizes of 1 becomes z = 3, where the centre of a box lies when the box touches z = 4
    // from the left.
    return vec4_t(plane.x, plane.y, plane.z, plane.w + plane_box_radius(plane, e));
}

void normal_foot(const vec3_t& p, const vec4_t& plane, float eps, vec3_t* foot, float* distance)
{
    const vec3_t n(plane.x, plane.y, plane.z);
    vec3_t f;
    // The segment runs from p along n, so its denom is |n|². A result of -1 only means that p is
    // on the right, and f is written then too, so 0 alone needs the fallback. For (0, 0, 2, -4)
    // and p = (0, 0, 5), t = -6/4 = -1.5, the foot is (0, 0, 2) and the distance 3.
    if (compute_edge_plane_intersection(p, p + n, plane, &f, eps) == 0) {
        // Too short a normal for the parallel test: the foot directly, the point itself
        // for a zero normal.
        const float n2 = length_squared(n);
        f = n2 > 0.0f ? p - n * (dist(p, plane) / n2) : p;
    }
    if (foot) *foot = f;
    if (distance) *distance = length(f - p);
}

}  // namespace

bool point_left(const vec3_t& p, const vec4_t& plane) { return dist(p, plane) <= 0.0f; }
bool point_left(const vec4_t& p, const vec4_t& plane) { return dist(p, plane) <= 0.0f; }
bool point_left(const vec3_t& p, const vec4_t& plane, float eps) { return dist(p, plane) - eps <= 0.0f; }
bool point_left(const vec4_t& p, const vec4_t& plane, float eps) { return dist(p, plane) - eps <= 0.0f; }
bool point_right(const vec3_t& p, const vec4_t& plane) { return dist(p, plane) >= 0.0f; }
bool point_right(const vec4_t& p, const vec4_t& plane) { return dist(p, plane) >= 0.0f; }
bool point_right(const vec3_t& p, const vec4_t& plane, float eps) { return dist(p, plane) + eps >= 0.0f; }
bool point_right(const vec4_t& p, const vec4_t& plane, float eps) { return dist(p, plane) + eps >= 0.0f; }
int point_side(const vec3_t& p, const vec4_t& plane, float eps) { return sign_of(dist(p, plane), eps); }
int point_side(const vec4_t& p, const vec4_t& plane, float eps) { return sign_of(dist(p, plane), eps); }
int point_side(const vec3_t& p, const vec4_t& plane) { return sign_of(dist(p, plane)); }
int point_side(const vec4_t& p, const vec4_t& plane) { return sign_of(dist(p, plane)); }
bool point_on_plane(const vec3_t& p, const vec4_t& plane, float eps) { return std::fabs(dist(p, plane)) < eps; }
bool point_on_plane(const vec4_t& p, const vec4_t& plane, float eps) { return std::fabs(dist(p, plane)) < eps; }

float plane_box_radius(const vec4_t& plane, const vec3_t& e)
{
    // Taking each product's magnitude gives the reach of the corner farthest along the normal,
    // whatever the signs: (0.6, 0.8, 0) with half-sizes (1, 2, 3) gives 0.6 + 1.6 + 0 = 2.2.
    return std::fabs(plane.x * e.x) + std::fabs(plane.y * e.y) + std::fabs(plane.z * e.z);
}

bool point_left(const vec3_t& p, const vec4_t& plane, const vec3_t& e)
{
    return dist(p, plane) - plane_box_radius(plane, e) <= 0.0f;
}

bool point_left(const vec3_t& p, const vec4_t& plane, const vec3_t& e, float eps)
{
    return dist(p, plane) - plane_box_radius(plane, e) - eps <= 0.0f;
}

bool point_left_inv(const vec3_t& p, const vec4_t& plane, const vec3_t& e, float eps)
{
    // Adding r tests the corner farthest to the right, so with r = 1 and eps 0 a centre at -3
    // passes and one at -0.5 fails.
    return dist(p, plane) + plane_box_radius(plane, e) - eps <= 0.0f;
}

bool point_left_inv(const vec3_t& p, const vec4_t& plane, float s, float eps)
{
    return point_left_inv(p, plane, vec3_t(s, s, s), eps);
}

bool point_right(const vec3_t& p, const vec4_t& plane, const vec3_t& e)
{
    return dist(p, plane) - plane_box_radius(plane, e) >= 0.0f;
}

bool point_right(const vec3_t& p, const vec4_t& plane, const vec3_t& e, float eps)
{
    return dist(p, plane) - plane_box_radius(plane, e) + eps >= 0.0f;
}

bool point_right_inv(const vec3_t& p, const vec4_t& plane, const vec3_t& e, float eps)
{
    return dist(p, plane) + plane_box_radius(plane, e) + eps >= 0.0f;
}

int point_side(const vec3_t& p, const vec4_t& plane, const vec3_t& e, float eps)
{
    // s belongs to the leftmost corner, so a box that straddles the plane counts as left: dist 0.5
    // with r = 1 gives s = -0.5 and -1.
    const float s = dist(p, plane) - plane_box_radius(plane, e);
    if (std::fabs(s) <= eps) return 0;
    return s >= 0.0f ? 1 : -1;
}

int point_side(const vec3_t& p, const vec4_t& plane, const vec3_t& e)
{
    return sign_of(dist(p, plane) - plane_box_radius(plane, e));
}

bool point_on_plane(const vec3_t& p, const vec4_t& plane, const vec3_t& e, float eps)
{
    // Negating the plane flips dist but leaves the radius as it is, so the second call bounds dist
    // from below.
    return point_left(p, plane, e, eps) && point_left(p, -plane, e, eps);
}

void get_plane_normal_point(const vec3_t& p, const vec4_t& plane, vec3_t* foot, float* distance)
{
    normal_foot(p, plane, 0.01f, foot, distance);
}

void get_plane_normal_point(const vec3_t& p, const vec4_t& plane, const vec3_t& e, vec3_t* foot, float* distance)
{
    normal_foot(p, moved_out(plane, e), 0.0001f, foot, distance);
}

float get_plane_dist(const vec3_t& p, const vec4_t& plane)
{
    float distance = 0.0f;
    get_plane_normal_point(p, plane, nullptr, &distance);
    return distance;
}

}  // namespace zelvo
