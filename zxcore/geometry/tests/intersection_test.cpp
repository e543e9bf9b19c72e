// Segments, rays and moving boxes against planes; segments and lines against triangles;
// triangles against triangles; tangent frames.
#include <cmath>

#include "geometry_test_support.h"
#include "zxcore/geometry/segment_plane.h"
#include "zxcore/geometry/tangent_frame.h"
#include "zxcore/geometry/triangle_hit.h"
#include "zxcore/geometry/triangle_triangle.h"

namespace zelvo {
namespace {

using namespace geometry_test;

// The plane y = 2, normal up.
const vec4_t ground(0, 1, 0, -2);

struct edge_case_t {
    const char* name;
    vec3_t a, b;
    int result;           // compute_edge_plane_intersection, eps 1e-5
    vec3_t hit;           // when result != 0
    bool limited;         // compute_limited_plane_intersection, eps 0.01
};

const edge_case_t edge_cases[] = {
    {"crossing downwards", {1, 5, 1}, {1, -1, 1}, 1, {1, 2, 1}, true},
    {"crossing upwards", {0, 0, 0}, {0, 4, 4}, 1, {0, 2, 2}, true},
    {"ending before the plane", {0, 5, 0}, {0, 3, 0}, 1, {0, 2, 0}, false},
    {"plane behind a", {0, 3, 0}, {0, 5, 0}, -1, {0, 2, 0}, false},
    {"ending on the plane", {3, 6, 0}, {3, 2, 0}, 1, {3, 2, 0}, true},
    {"ending just short, within eps", {0, 6, 0}, {0, 2.005f, 0}, 1, {0, 2, 0}, true},
    {"parallel above", {0, 3, 0}, {5, 3, 5}, 0, {}, false},
    {"lying in the plane", {0, 2, 0}, {5, 2, 0}, 0, {}, false},
};

TEST(segment_plane, segments_against_a_plane)
{
    for (const edge_case_t& c : edge_cases) {
        SCOPED_TRACE(c.name);
        vec3_t out(99, 99, 99);
        EXPECT_EQ(c.result, compute_edge_plane_intersection(c.a, c.b, ground, &out, 1e-5f));
        const float t = compute_edge_intersection_coef(c.a, c.b, ground, 0.0f);
        if (c.result != 0) {
            EXPECT_TRUE(near_vec(c.hit, out, 1e-4f));
            EXPECT_TRUE(near_vec(c.hit, c.a + t * (c.b - c.a), 1e-4f));
        } else {
            EXPECT_EQ(vec3_t(99, 99, 99), out) << "parallel leaves out untouched";
            EXPECT_EQ(0.0f, t);
        }
        EXPECT_EQ(c.limited, compute_limited_plane_intersection(c.a, c.b, ground, &out, 0.01f));
        if (c.result == 0) {
            EXPECT_EQ(c.b, out) << "the limited form answers b when parallel";
        }
    }
}

TEST(segment_plane, a_segment_of_no_length)
{
    vec3_t out;
    const vec3_t p(4, 9, -1);
    EXPECT_EQ(1, compute_edge_plane_intersection(p, p, ground, &out, 1e-5f));
    EXPECT_EQ(p, out) << "the point itself, whatever the plane";
    out = vec3_t();
    EXPECT_FALSE(compute_limited_plane_intersection(p, p + vec3_t(0, 1e-4f, 0), ground, &out, 0.01f));
    EXPECT_EQ(p + vec3_t(0, 1e-4f, 0), out);
}

struct box_case_t {
    const char* name;
    vec3_t a, b;
    vec3_t half;
    bool ray;        // compute_edge_plane_intersection with half sizes
    bool limited;    // compute_limited_plane_intersection with half sizes
    vec3_t centre;   // the centre where the box meets the moved plane
};

// Boxes moving against the plane y = 2, which is moved by the projected radius to
// d + r: the centre meets the plane y = 2 - r.
const box_case_t box_cases[] = {
    {"falling through", {0, 5, 0}, {0, -5, 0}, {1, 1, 1}, true, true, {0, 1, 0}},
    {"falling short", {0, 5, 0}, {0, 3, 0}, {1, 1, 1}, true, false, {0, 1, 0}},
    {"moving away", {0, 3, 0}, {0, 5, 0}, {1, 2, 1}, false, false, {0, 0, 0}},
    {"sideways and down", {-4, 4, 0}, {4, -4, 0}, {0.5f, 0.5f, 0.5f}, true, true, {-1.5f, 1.5f, 0}},
};

TEST(segment_plane, moving_boxes_against_a_plane)
{
    for (const box_case_t& c : box_cases) {
        SCOPED_TRACE(c.name);
        vec3_t out;
        EXPECT_EQ(c.ray, compute_edge_plane_intersection(c.a, c.b, ground, &out, c.half, 1e-5f));
        out = vec3_t(99, 99, 99);
        EXPECT_EQ(c.limited, compute_limited_plane_intersection(c.a, c.b, ground, &out, c.half, 0.01f));
        EXPECT_TRUE(near_vec(c.centre, out, 1e-4f));
        vec3_t out_c(99, 99, 99);
        compute_limited_plane_intersection_c(c.a, c.b, ground, &out_c, c.half, 0.0f);
        EXPECT_EQ(out, out_c);
    }
    // Parallel motion: nothing is written by either limited form.
    vec3_t out(7, 7, 7);
    EXPECT_FALSE(compute_limited_plane_intersection(vec3_t(0, 5, 0), vec3_t(9, 5, 0), ground, &out,
                                                   vec3_t(1, 1, 1), 0.01f));
    compute_limited_plane_intersection_c(vec3_t(0, 5, 0), vec3_t(9, 5, 0), ground, &out, vec3_t(1, 1, 1), 0.0f);
    EXPECT_EQ(vec3_t(7, 7, 7), out);
}

// The triangle (0, 0, 0), (10, 0, 0), (0, 0, 10) in the plane y = 0.
const vec3_t t0(0, 0, 0), t1(10, 0, 0), t2(0, 0, 10);

struct triangle_case_t {
    const char* name;
    vec3_t a, b;
    bool interval;   // triangle_interval_intersection
    bool line;       // compute_triangle_intersection
    vec3_t hit;
};

const triangle_case_t triangle_cases[] = {
    {"through the middle", {2, 5, 2}, {2, -5, 2}, true, true, {2, 0, 2}},
    {"through a corner", {0, 5, 0}, {0, -5, 0}, true, true, {0, 0, 0}},
    {"through an edge", {5, 5, 0}, {5, -5, 0}, true, true, {5, 0, 0}},
    {"through the long edge", {5, 5, 5}, {5, -5, 5}, true, true, {5, 0, 5}},
    {"beside the long edge", {5.1f, 5, 5.1f}, {5.1f, -5, 5.1f}, false, false, {5.1f, 0, 5.1f}},
    {"outside a corner", {-1, 5, -1}, {-1, -5, -1}, false, false, {-1, 0, -1}},
    {"stopping above", {2, 5, 2}, {2, 1, 2}, false, true, {2, 0, 2}},
    {"hit within one unit of b", {2, 5, 2}, {2, -0.5f, 2}, false, true, {2, 0, 2}},
    {"starting below, pointing away", {2, -1, 2}, {2, -5, 2}, false, true, {2, 0, 2}},
    {"slanted", {0, 4, 0}, {8, -4, 4}, true, true, {4, 0, 2}},
};

TEST(triangle_hit, segments_and_lines_against_a_triangle)
{
    for (const triangle_case_t& c : triangle_cases) {
        SCOPED_TRACE(c.name);
        vec3_t out;
        EXPECT_EQ(c.interval, triangle_interval_intersection(t0, t1, t2, c.a, c.b, &out));
        EXPECT_EQ(c.line, compute_triangle_intersection(t0, t1, t2, c.a, c.b, &out));
        EXPECT_TRUE(near_vec(c.hit, out, 1e-4f));
        // The winding does not matter, nor does a given plane of either orientation.
        EXPECT_EQ(c.line, compute_triangle_intersection(t0, t2, t1, c.a, c.b, &out));
        EXPECT_EQ(c.interval, triangle_interval_intersection(t0, t1, t2, vec4_t(0, 1, 0, 0), c.a, c.b, &out));
    }
}

TEST(triangle_hit, parallel_lines_and_degenerate_triangles_miss)
{
    vec3_t out;
    EXPECT_FALSE(compute_triangle_intersection(t0, t1, t2, vec3_t(1, 0, 1), vec3_t(5, 0, 1), &out))
        << "a line in the triangle's plane is parallel";
    EXPECT_FALSE(triangle_interval_intersection(t0, t1, t2, vec3_t(1, 3, 1), vec3_t(5, 3, 1), &out));
    // Collinear corners span no plane: nothing hits them.
    const vec3_t c0(0, 0, 0), c1(5, 0, 5), c2(10, 0, 10);
    EXPECT_FALSE(triangle_interval_intersection(c0, c1, c2, vec3_t(5, 5, 5), vec3_t(5, -5, 5), &out));
    EXPECT_FALSE(compute_triangle_intersection(c0, c1, c2, vec3_t(5, 5, 5), vec3_t(5, -5, 5), &out));
    EXPECT_FALSE(compute_triangle_intersection(c0, c0, c0, vec3_t(0, 5, 0), vec3_t(0, -5, 0), &out));
    // A small but real triangle (its normal shorter than the plane eps) is still hit.
    const vec3_t s0(0, 0, 0), s1(0.05f, 0, 0), s2(0, 0, 0.05f);
    EXPECT_TRUE(triangle_interval_intersection(s0, s1, s2, vec3_t(0.01f, 5, 0.01f), vec3_t(0.01f, -5, 0.01f), &out));
    EXPECT_TRUE(near_vec(vec3_t(0.01f, 0, 0.01f), out, 1e-5f));
    EXPECT_FALSE(
        triangle_interval_intersection(s0, s1, s2, vec3_t(0.04f, 5, 0.04f), vec3_t(0.04f, -5, 0.04f), &out));
}

TEST(triangle_hit, points_in_a_projected_triangle)
{
    const vec3_t a(1, 1, 0), b(5, 1, 0), c(1, 4, 0);
    struct case_t {
        const char* name;
        vec3_t p;
        bool inside;
        float s, t;
    };
    const case_t cases[] = {
        {"corner a", a, true, 0, 0},
        {"corner b", b, true, 0, 1},
        {"corner c", c, true, 1, 0},
        {"inside", {2, 2, 7}, true, 1.0f / 3, 0.25f},
        {"on the hypotenuse", {3, 2.5f, 0}, true, 0.5f, 0.5f},
        {"outside the hypotenuse", {4, 3, 0}, false, 0, 0},
        {"left of a-c", {0.5f, 2, 0}, false, 0, 0},
        {"below a-b", {2, 0.5f, 0}, false, 0, 0},
    };
    for (const case_t& k : cases) {
        SCOPED_TRACE(k.name);
        float s = -7, t = -7;
        EXPECT_EQ(k.inside, point_inside_triangle(k.p, a, b, c, 0, 1, &s, &t));
        EXPECT_EQ(k.inside, point_inside_triangle(k.p, a, b, c, 0, 1));
        if (k.inside) {
            EXPECT_NEAR(k.s, s, 1e-6f);
            EXPECT_NEAR(k.t, t, 1e-6f);
        } else {
            EXPECT_EQ(-7.0f, s) << "outputs are written only on true";
        }
    }
    // b straight above a on axis i: the other formula.
    EXPECT_TRUE(point_inside_triangle(vec3_t(1.5f, 2, 0), a, vec3_t(1, 4, 0), vec3_t(5, 1, 0), 0, 1));
    // Degenerate projections and bad axes are refused.
    EXPECT_FALSE(point_inside_triangle(vec3_t(1, 2, 0), a, vec3_t(1, 4, 0), vec3_t(1, 6, 0), 0, 1));
    EXPECT_FALSE(point_inside_triangle(vec3_t(2, 1, 0), a, b, vec3_t(9, 1, 0), 0, 1));
    EXPECT_FALSE(point_inside_triangle(vec3_t(2, 2, 0), a, b, c, 0, 3));
}

struct tri_tri_case_t {
    const char* name;
    vec3_t b0, b1, b2;
    bool expected;
};

// Against the triangle (0, 0, 0), (4, 0, 0), (0, 4, 0) in the plane z = 0.
const vec3_t a0(0, 0, 0), a1(4, 0, 0), a2(0, 4, 0);
const tri_tri_case_t tri_tri_cases[] = {
    {"piercing the middle", {1, 1, -1}, {1, 1, 1}, {2, 1, 0.5f}, true},
    {"wholly above", {0, 0, 1}, {4, 0, 2}, {0, 4, 3}, false},
    {"wholly below", {0, 0, -1}, {4, 0, -1}, {0, 4, -1}, false},
    {"crossing the plane beside it", {5, 5, -1}, {5, 5, 1}, {6, 5, 0}, false},
    {"touching with a corner", {1, 1, 0}, {1, 1, 3}, {2, 2, 3}, true},
    {"crossing an edge", {2, -1, -1}, {2, 2, 1}, {2, -1, 1}, true},
    {"touching an edge from outside", {2, -1, -1}, {2, 1, 1}, {2, -1, 1}, true},
    {"coplanar overlapping", {1, 1, 0}, {5, 1, 0}, {1, 5, 0}, true},
    {"coplanar inside", {0.5f, 0.5f, 0}, {1, 0.5f, 0}, {0.5f, 1, 0}, true},
    {"coplanar containing", {-1, -1, 0}, {10, -1, 0}, {-1, 10, 0}, true},
    {"coplanar apart", {5, 5, 0}, {8, 5, 0}, {5, 8, 0}, false},
    {"coplanar edge crossing", {-1, 1, 0}, {5, 1, 0}, {-1, 1.5f, 0}, true},
    {"parallel plane", {0, 0, 0.5f}, {4, 0, 0.5f}, {0, 4, 0.5f}, false},
};

TEST(triangle_triangle, pairs_of_triangles)
{
    for (const tri_tri_case_t& c : tri_tri_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, triangle_triangle_intersection(a0, a1, a2, c.b0, c.b1, c.b2));
        EXPECT_EQ(c.expected, triangle_triangle_intersection(c.b0, c.b1, c.b2, a0, a1, a2)) << "order swapped";
        EXPECT_EQ(c.expected, triangle_triangle_intersection(a0, a2, a1, c.b2, c.b1, c.b0)) << "windings swapped";
    }
}

TEST(triangle_triangle, degenerate_triangles_give_an_answer)
{
    // A needle (collinear corners) through the triangle, and one beside it.
    EXPECT_TRUE(triangle_triangle_intersection(a0, a1, a2, vec3_t(1, 1, -1), vec3_t(1, 1, 0), vec3_t(1, 1, 1)));
    EXPECT_FALSE(triangle_triangle_intersection(a0, a1, a2, vec3_t(9, 9, -1), vec3_t(9, 9, 0), vec3_t(9, 9, 1)));
}

TEST(tangent_frame, tangents_of_a_known_quad)
{
    // A quad in the plane z = 0 facing +Z, u growing along +X and v along +Y; its two
    // triangles share the frame.
    const vec3_t n(0, 0, 1);
    const vec3_t p00(0, 0, 0), p10(2, 0, 0), p11(2, 2, 0), p01(0, 2, 0);
    const vec2_t uv00(0, 0), uv10(1, 0), uv11(1, 1), uv01(0, 1);
    vec4_t out;
    compute_tangent(&out, n, p00, p10, p11, uv00, uv10, uv11);
    EXPECT_TRUE(near_vec4(vec4_t(1, 0, 0, 1), out));
    compute_tangent(&out, n, p00, p11, p01, uv00, uv11, uv01);
    EXPECT_TRUE(near_vec4(vec4_t(1, 0, 0, 1), out));
    // The texture turned a quarter: u grows along +Y.
    compute_tangent(&out, n, p00, p10, p11, vec2_t(0, 0), vec2_t(0, -1), vec2_t(1, -1));
    EXPECT_TRUE(near_vec4(vec4_t(0, 1, 0, 1), out));
    // Mirrored in u: the tangent points along -X and the frame is left-handed.
    compute_tangent(&out, n, p00, p10, p11, vec2_t(1, 0), vec2_t(0, 0), vec2_t(0, 1));
    EXPECT_TRUE(near_vec4(vec4_t(-1, 0, 0, -1), out));
    // A normal tilted off the face: the tangent is made perpendicular to it.
    const vec3_t tilted = normalized(vec3_t(1, 0, 1));
    compute_tangent(&out, tilted, p00, p10, p11, uv00, uv10, uv11);
    EXPECT_NEAR(0.0f, dot(tilted, vec3_t(out.x, out.y, out.z)), 1e-6f);
    EXPECT_NEAR(1.0f, length(vec3_t(out.x, out.y, out.z)), 1e-6f);
}

TEST(tangent_frame, degenerate_texture_or_geometry_gives_the_default)
{
    const vec3_t n(0, 0, 1);
    vec4_t out;
    compute_tangent(&out, n, vec3_t(0, 0, 0), vec3_t(1, 0, 0), vec3_t(0, 1, 0), vec2_t(0.5f, 0.5f),
                    vec2_t(0.5f, 0.5f), vec2_t(0.5f, 0.5f));
    EXPECT_EQ(vec4_t(1, 0, 0, 1), out);
    // The u direction runs along the normal: nothing is left after removing it.
    compute_tangent(&out, vec3_t(1, 0, 0), vec3_t(0, 0, 0), vec3_t(1, 0, 0), vec3_t(0, 1, 0), vec2_t(0, 0),
                    vec2_t(1, 0), vec2_t(0, 1));
    EXPECT_EQ(vec4_t(1, 0, 0, 1), out);
    EXPECT_TRUE(finite_vec(out));
}

}  // namespace
}  // namespace zelvo
