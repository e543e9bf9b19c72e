// Plane equations: building, transforming, comparing and intersecting them, and the side
// tests of points and boxes.
#include <cmath>

#include "geometry_test_support.h"
#include "zxcore/geometry/plane_equation.h"
#include "zxcore/geometry/plane_side.h"
#include "zxcore/math/matrix_ops.h"

namespace zelvo {
namespace {

using namespace geometry_test;

// The plane y = 2 with its normal up, and a tilted plane through (1, 1, 1) with a normal
// of length 5 (its sums are exact in float).
const vec4_t floor_plane(0, 1, 0, -2);
// The value of the equation at a point is 5 times the distance here. At (2, 0, 2) it is 6 + 8 - 7
// = 7, while the distance is 1.4. Both planes must be defined before the table below, which copies
// them during initialisation.
const vec4_t tilted(3, 0, 4, -7);

struct point_case_t {
    const char* name;
    vec3_t p;
    vec4_t plane;
    // The signed value of the equation at p, not divided by the length of the normal.
    float dist;
    // Left means a value of at most 0 and right a value of at least 0, so a point on the plane is
    // on both sides.
    bool left, right;
    int side;            // exact
    // Values within eps count as 0: just above the floor plane 0.05 gives side 1 exactly but 0
    // with eps 0.1.
    int side_eps;        // eps 0.1
    bool on_plane_eps;   // eps 0.1
};

const point_case_t point_cases[] = {
    {"above", {0, 5, 0}, floor_plane, 3, false, true, 1, 1, false},
    {"below", {7, -1, 3}, floor_plane, -3, true, false, -1, -1, false},
    {"on the plane", {-4, 2, 9}, floor_plane, 0, true, true, 0, 0, true},
    {"just above", {0, 2.05f, 0}, floor_plane, 0.05f, false, true, 1, 0, true},
    {"just below", {0, 1.95f, 0}, floor_plane, -0.05f, true, false, -1, 0, true},
    {"tilted front", {2, 0, 2}, tilted, 7, false, true, 1, 1, false},
    {"tilted behind", {0, 3, 0}, tilted, -7, true, false, -1, -1, false},
    {"tilted just in front", {1, 0, 1.01f}, tilted, 0.04f, false, true, 1, 0, true},
    {"tilted on", {1, -8, 1}, tilted, 0, true, true, 0, 0, true},
};

TEST(plane_side, points_against_planes)
{
    for (const point_case_t& c : point_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.left, point_left(c.p, c.plane));
        EXPECT_EQ(c.right, point_right(c.p, c.plane));
        EXPECT_EQ(c.side, point_side(c.p, c.plane));
        EXPECT_EQ(c.side_eps, point_side(c.p, c.plane, 0.1f));
        EXPECT_EQ(c.on_plane_eps, point_on_plane(c.p, c.plane, 0.1f));
        // With eps the tests widen towards the other side.
        EXPECT_TRUE(point_left(c.p, c.plane, std::fabs(c.dist) + 0.01f));
        // A point at -3 passes as right once eps is 3.01. The extra 0.01 keeps rounding from
        // deciding the result.
        EXPECT_TRUE(point_right(c.p, c.plane, std::fabs(c.dist) + 0.01f));
        // The homogeneous form with w = 1 agrees; w = 0 drops d.
        const vec4_t hp(c.p, 1.0f);
        EXPECT_EQ(c.left, point_left(hp, c.plane));
        EXPECT_EQ(c.right, point_right(hp, c.plane));
        EXPECT_EQ(c.side_eps, point_side(hp, c.plane, 0.1f));
        // The box forms with no extent are the point forms.
        const vec3_t none(0, 0, 0);
        EXPECT_EQ(c.left, point_left(c.p, c.plane, none));
        EXPECT_EQ(c.right, point_right(c.p, c.plane, none));
        EXPECT_EQ(c.side, point_side(c.p, c.plane, none));
        // The foot distance is the true, unsigned distance.
        const float normal_length = length(vec3_t(c.plane.x, c.plane.y, c.plane.z));
        // Dividing by the length of the normal turns the table's value into a distance: 7 / 5 =
        // 1.4 for the case in front of the tilted plane.
        EXPECT_NEAR(std::fabs(c.dist) / normal_length, get_plane_dist(c.p, c.plane), 1e-5f);
    }
    // With w = 1 the same point would give 2 - 2 = 0 and lie on the plane. Without d the sum is 2,
    // hence side 1.
    EXPECT_EQ(1, point_side(vec4_t(0, 2, 0, 0), floor_plane)) << "w = 0 leaves d out";
}

struct box_case_t {
    const char* name;
    vec3_t centre;
    // The reach of a box along the normal is its radius. The floor plane's normal has no x or z,
    // so the radius is just the half-height: 1 for {4, 1, 4} and 0.1 for {100, 0.1, 100}.
    vec3_t half;
    // With the centre's value v and the radius r, the columns are v - r <= 0, v + r <= 0, v - r >=
    // 0, v + r >= 0 and |v| <= r. Contact counts for both sides: the box resting on top has v = 1
    // and r = 1, so v - r = 0 sets some_left and all_right together.
    bool some_left, all_left, all_right, some_right, slab;
    // The sign of v - r, so a box is in front only when it is wholly above. The straddling box
    // gives 0.5 - 1 = -0.5 and counts as behind.
    int side;
};

// Boxes against the floor plane y = 2.
const box_case_t box_cases[] = {
    {"wholly above", {0, 5, 0}, {1, 1, 1}, false, false, true, true, false, 1},
    {"wholly below", {0, -1, 0}, {1, 1, 1}, true, true, false, false, false, -1},
    {"straddling", {0, 2.5f, 0}, {1, 1, 1}, true, false, false, true, true, -1},
    {"resting on top", {0, 3, 0}, {4, 1, 4}, true, false, true, true, true, 0},
    {"hanging below", {0, 1, 0}, {4, 1, 4}, true, true, false, true, true, -1},
    {"wide but thin above", {0, 2.2f, 0}, {100, 0.1f, 100}, false, false, true, true, false, 1},
};

TEST(plane_side, boxes_against_a_plane)
{
    for (const box_case_t& c : box_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.some_left, point_left(c.centre, floor_plane, c.half));
        // The _inv form tests the far side of the box, v + r, where the plain form tests the near
        // side, v - r.
        EXPECT_EQ(c.all_left, point_left_inv(c.centre, floor_plane, c.half, 0.0f));
        EXPECT_EQ(c.all_right, point_right(c.centre, floor_plane, c.half));
        EXPECT_EQ(c.some_right, point_right_inv(c.centre, floor_plane, c.half, 0.0f));
        EXPECT_EQ(c.slab, point_on_plane(c.centre, floor_plane, c.half, 0.0f));
        EXPECT_EQ(c.side, point_side(c.centre, floor_plane, c.half));
    }
    // A cube given by one half-size, and eps widening the test.
    EXPECT_TRUE(point_left_inv(vec3_t(0, 0.5f, 0), floor_plane, 1.5f, 0.0f));
    // The top of the cube is at 0.6 + 1.5 = 2.1, which is 0.1 above the plane, so it fails without
    // eps and passes with 0.2.
    EXPECT_FALSE(point_left_inv(vec3_t(0, 0.6f, 0), floor_plane, 1.5f, 0.0f));
    EXPECT_TRUE(point_left_inv(vec3_t(0, 0.6f, 0), floor_plane, 1.5f, 0.2f));
    // The underside is at 2.05, and its value of 0.05 lies within eps.
    EXPECT_EQ(0, point_side(vec3_t(0, 3.05f, 0), floor_plane, vec3_t(1, 1, 1), 0.1f));
    // The radius projects the half-sizes on the normal.
    EXPECT_FLOAT_EQ(3 * 2 + 4 * 3, plane_box_radius(tilted, vec3_t(-2, 5, 3)));
}

TEST(plane_equation, building_equations)
{
    // The nines are a marker: they must still be there after the refused call, which shows that a
    // failure writes nothing.
    vec4_t out(9, 9, 9, 9);
    EXPECT_FALSE(construct_equation(vec3_t(1, 2, 3), vec3_t(0, 0, 0), &out));
    EXPECT_EQ(vec4_t(9, 9, 9, 9), out);
    // The fourth component is minus the dot product of normal and point: -(2 * 2) = -4.
    ASSERT_TRUE(construct_equation(vec3_t(1, 2, 3), vec3_t(0, 2, 0), &out));
    EXPECT_EQ(vec4_t(0, 2, 0, -4), out) << "the normal is kept as given";

    // Counter-clockwise seen from +Z: the normal points to +Z.
    const vec3_t p0(1, 1, 5), p1(3, 1, 5), p2(1, 4, 5);
    // The edges (2, 0, 0) and (0, 3, 0) have the cross product (0, 0, 6), and d is -6 * 5 = -30.
    // This overload does not normalise, while the one writing a vec3_t does.
    points_compute_normal(p0, p1, p2, &out);
    EXPECT_EQ(vec4_t(0, 0, 6, -30), out);
    vec3_t n;
    points_compute_normal(p0, p1, p2, &n);
    EXPECT_TRUE(near_vec(vec3_t(0, 0, 1), n));
    ASSERT_TRUE(points_compute_equation(p0, p1, p2, &out, 1e-5f));
    EXPECT_TRUE(near_vec4(vec4_t(0, 0, 1, -5), out));

    // The normal is the second point minus the first, (0, 2, 0), and the plane goes through the
    // third point, so d = -(2 * 5) = -10.
    get_plane_equation(vec3_t(1, 1, 1), vec3_t(1, 3, 1), vec3_t(0, 5, 0), &out);
    EXPECT_EQ(vec4_t(0, 2, 0, -10), out);
}

TEST(plane_equation, degenerate_inputs_give_finite_results)
{
    vec4_t out(7, 7, 7, 7);
    // Spanned too short for eps: the raw cross product, d untouched.
    EXPECT_FALSE(compute_equation(vec3_t(0, 0, 0), vec3_t(0.01f, 0, 0), vec3_t(0, 0.01f, 0), &out, 0.01f));
    // The cross product has length 1e-4, below the eps of 0.01. The tolerance is tightened to 1e-9
    // so that a result of zero would not pass for it.
    EXPECT_TRUE(near_vec4(vec4_t(0, 0, 1e-4f, 7), out, 1e-9f));
    // Collinear points with eps 0: no plane, and no NaN.
    EXPECT_FALSE(points_compute_equation(vec3_t(0, 0, 0), vec3_t(1, 1, 1), vec3_t(2, 2, 2), &out, 0.0f));
    EXPECT_EQ(vec4_t(0, 0, 0, 0), out);
    // The call before wrote all four components, so the marker has to be set again to see that d
    // is left alone this time.
    out = vec4_t(7, 7, 7, 7);
    EXPECT_FALSE(points_compute_equation(vec3_t(0, 0, 0), vec3_t(1, 1, 1), vec3_t(2, 2, 2), &out, 0.01f));
    EXPECT_EQ(vec4_t(0, 0, 0, 7), out) << "caught by eps: the raw cross product, d untouched";
    vec3_t n(5, 5, 5);
    points_compute_normal(vec3_t(0, 0, 0), vec3_t(1, 1, 1), vec3_t(2, 2, 2), &n);
    EXPECT_EQ(vec3_t(0, 0, 0), n);

    const vec4_t zero_normal(0, 0, 0, 3);
    // There is no length to divide by, so the equation is passed through with its d of 3.
    plane_normalize(&out, zero_normal);
    EXPECT_EQ(zero_normal, out);
    vec3_t foot;
    plane_point(&foot, zero_normal);
    EXPECT_EQ(vec3_t(0, 0, 0), foot);
    mat4_t m;
    matrix_set_translate(&m, vec3_t(1, 2, 3));
    transform_plane(&out, zero_normal, m);
    EXPECT_TRUE(finite_vec(out));
    // Starts at -1 so that the 0 checked below must have been written by the call. Without a
    // usable normal the point is its own foot.
    float dist = -1;
    get_plane_normal_point(vec3_t(4, 5, 6), zero_normal, &foot, &dist);
    EXPECT_EQ(vec3_t(4, 5, 6), foot);
    EXPECT_EQ(0.0f, dist);
}

TEST(plane_equation, normalising_moving_and_transforming)
{
    vec4_t out;
    // The normal has length 5, and d is divided by it as well; otherwise the plane would move.
    plane_normalize(&out, vec4_t(0, 3, 4, -10));
    EXPECT_TRUE(near_vec4(vec4_t(0, 0.6f, 0.8f, -2), out));

    // Only the part of the move along the normal changes d: -2 - 3 = -5. The 5 and the -1 slide
    // the plane within itself.
    translate_plane(&out, floor_plane, vec3_t(5, 3, -1));
    EXPECT_EQ(vec4_t(0, 1, 0, -5), out);
    // The overload without a separate source reads and writes the same equation and must give the
    // same result.
    vec4_t in_place = floor_plane;
    translate_plane(&in_place, vec3_t(5, 3, -1));
    EXPECT_EQ(out, in_place);

    vec3_t foot;
    plane_point(&foot, vec4_t(0, 2, 0, -4));
    // The point of the plane nearest the origin is -d * n / |n|², here 4 * (0, 2, 0) / 4, so the
    // normal need not have unit length.
    EXPECT_TRUE(near_vec(vec3_t(0, 2, 0), foot));

    // A rotation and a translation carry every point of the plane onto the new plane.
    mat4_t m;
    axis_angle(0, 0, 1, 90).get_matrix(&m);
    // The translation acts after the rotation. The other way round, a move along X would not
    // change the plane y = 2 and the result would stay at x = -2.
    matrix_translate_right(&m, vec3_t(10, 0, 0));
    transform_plane(&out, floor_plane, m);
    EXPECT_TRUE(near_vec4(vec4_t(-1, 0, 0, 8), out)) << "y = 2 turned about Z is x = -2, moved to x = 8";
    for (const vec3_t& p : {vec3_t(0, 2, 0), vec3_t(3, 2, -7), vec3_t(-5, 2, 1)})
        EXPECT_NEAR(0.0f, dot(vec4_t(transform_point(m, p), 1.0f), out), 1e-4f);
    vec4_t again = floor_plane;
    transform_plane(&again, m);
    EXPECT_EQ(out, again);
}

TEST(plane_equation, comparing_planes)
{
    const vec4_t p(0, 1, 0, -2);
    const vec4_t same(0, 1, 0, -2.001f);
    // Negating all four components describes the same points with the front and back sides
    // exchanged. That is why planes_touch accepts it and planes_identical does not.
    const vec4_t flipped(0, -1, 0, 2);
    const vec4_t apart(0, 1, 0, -3);
    EXPECT_TRUE(planes_identical(p, same, 0.01f));
    EXPECT_FALSE(planes_identical(p, flipped, 0.01f));
    EXPECT_FALSE(planes_identical(p, apart, 0.01f));
    EXPECT_TRUE(planes_touch(p, same, 0.01f));
    EXPECT_TRUE(planes_touch(p, flipped, 0.01f));
    EXPECT_FALSE(planes_touch(p, apart, 0.01f));
    EXPECT_TRUE(planes_reversed_identical(p, flipped, 0.01f));
    EXPECT_FALSE(planes_reversed_identical(p, same, 0.01f));
}

TEST(plane_equation, reordering_and_swapping)
{
    const vec4_t a(1, 0, 0, 0), b(0, 1, 0, 0), c(0, 0, 1, 0);
    vec4_t p0 = a, p1 = b, p2 = c;
    reorder_equations(&p0, &p1, &p2);
    EXPECT_EQ(c, p0);
    EXPECT_EQ(b, p1);
    EXPECT_EQ(a, p2);
    p0 = p1 = p2 = a;
    reorder_equations(&p0, &p1, &p2);
    EXPECT_EQ(a, p0);
    EXPECT_EQ(a, p2);
    p0 = a;
    p1 = b;
    swap_planes(&p0, &p1);
    EXPECT_EQ(b, p0);
    EXPECT_EQ(a, p1);
}

TEST(plane_equation, three_planes_meet_in_a_point)
{
    vec3_t out;
    // The exact solution is (2.996, 3.004, 1.996), but the result is snapped towards whole
    // numbers, so it need not lie exactly on the given planes.
    ASSERT_TRUE(plane_intersection(vec4_t(1, 0, 0, -2.996f), vec4_t(0, 1, 0, -3.004f), vec4_t(0, 0, 1, -1.996f),
                                   &out, 1e-5f));
    EXPECT_FLOAT_EQ(3.0f, out.x) << "x is snapped from either side";
    EXPECT_FLOAT_EQ(3.004f, out.y) << "y only from just below a whole number";
    EXPECT_FLOAT_EQ(2.0f, out.z);

    // Oblique planes through (1, -2, 5).
    const vec3_t point(1, -2, 5);
    vec4_t planes[3];
    const vec3_t normals[3] = {{1, 1, 0}, {0, 1, 2}, {3, 0, -1}};
    // Building the three planes through one known point fixes the answer in advance. The normals
    // are not of unit length, and the solver has to cope with that.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(construct_equation(point, normals[i], &planes[i]));
    ASSERT_TRUE(plane_intersection(planes[0], planes[1], planes[2], &out, 1e-5f));
    EXPECT_TRUE(near_vec(point, out, 1e-4f));

    // The planes y = 0 and y = 5 are parallel, so the determinant is 0. The marker shows that a
    // refused call leaves the output alone.
    out = vec3_t(9, 9, 9);
    EXPECT_FALSE(plane_intersection(vec4_t(0, 1, 0, 0), vec4_t(0, 1, 0, -5), vec4_t(1, 0, 0, 0), &out, 1e-5f));
    EXPECT_EQ(vec3_t(9, 9, 9), out);
    EXPECT_FALSE(plane_intersection(vec4_t(0, 1, 0, 0), vec4_t(0, 1, 0, -5), vec4_t(1, 0, 0, 0), &out, 0.0f))
        << "a determinant of 0 is refused even with eps 0";
}

TEST(plane_equation, solving_three_formulas)
{
    float s = 9, t = 9, r = 9;
    ASSERT_TRUE(solve_formulas(vec3_t(1, 0, 0), vec3_t(0, 1, 0), vec3_t(0, 0, 1), vec3_t(4, -5, 6), &s, &t, &r));
    EXPECT_EQ(4.0f, s);
    EXPECT_EQ(-5.0f, t);
    EXPECT_EQ(6.0f, r);
    // s·u + t·v + r·w = c for a general set.
    const vec3_t u(2, 1, 0), v(-1, 3, 1), w(0, 1, 4), c = 1.5f * u - 2.0f * v + 0.25f * w;
    // The last output may be null when the caller does not need it. Here c is (5, -4.25, -1).
    ASSERT_TRUE(solve_formulas(u, v, w, c, &s, &t, nullptr));
    EXPECT_NEAR(1.5f, s, 1e-5f);
    EXPECT_NEAR(-2.0f, t, 1e-5f);
    // Two parallel vectors leave the set without a unique solution. Unlike plane_intersection,
    // which leaves its output alone, this clears the results to 0.
    EXPECT_FALSE(solve_formulas(u, 2.0f * u, w, c, &s, &t, &r));
    EXPECT_EQ(0.0f, s);
    EXPECT_EQ(0.0f, t);
    EXPECT_EQ(0.0f, r);
}

TEST(plane_side, foot_of_a_point_on_a_plane)
{
    vec3_t foot;
    float dist = 0;
    get_plane_normal_point(vec3_t(3, 7, -1), floor_plane, &foot, &dist);
    EXPECT_TRUE(near_vec(vec3_t(3, 2, -1), foot));
    EXPECT_FLOAT_EQ(5.0f, dist);
    // The value at the point is -1 - 2 = -3. The foot uses the sign to move up to y = 2, while the
    // distance drops it.
    get_plane_normal_point(vec3_t(3, -1, -1), floor_plane, &foot, &dist);
    EXPECT_TRUE(near_vec(vec3_t(3, 2, -1), foot)) << "from below the foot lies behind along the normal";
    EXPECT_FLOAT_EQ(3.0f, dist);
    // For a box of half-height 1 the plane is moved by its radius against the normal.
    get_plane_normal_point(vec3_t(0, 7, 0), floor_plane, vec3_t(2, 1, 2), &foot, &dist);
    // The plane y = 2 is lowered by the radius 1 to y = 1, and the point at 7 is 6 away from it.
    EXPECT_TRUE(near_vec(vec3_t(0, 1, 0), foot));
    EXPECT_FLOAT_EQ(6.0f, dist);
    // A short normal (|n|² below the parallel limit) still finds the foot.
    get_plane_normal_point(vec3_t(0, 7, 0), vec4_t(0, 0.05f, 0, -0.1f), &foot, &dist);
    // The plane is again y = 2. The value at the point is 0.05 * 7 - 0.1 = 0.25, and dividing by
    // the length 0.05 gives 5.
    EXPECT_TRUE(near_vec(vec3_t(0, 2, 0), foot, 1e-4f));
    EXPECT_NEAR(5.0f, dist, 1e-4f);
}

}  // namespace
}  // namespace zelvo
