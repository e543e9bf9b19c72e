// Projections of vectors, distances of points to lines and segments, and the quick line
// and box tests.
#include <cmath>

#include "geometry_test_support.h"
#include "zxcore/geometry/line_distance.h"
#include "zxcore/geometry/point_line.h"

namespace zelvo {
namespace {

using namespace geometry_test;

// One point with its expected results against both the endless line and the segment. The two
// expected points differ only when t lies outside 0 to 1.
struct segment_case_t {
    const char* name;
    vec3_t p;
    float t;             // project_point_on_line
    vec3_t line_foot;
    vec3_t segment_nearest;
};

// The segment from (1, 0, 0) to (5, 0, 0), and points around it.
const vec3_t seg_a(1, 0, 0), seg_b(5, 0, 0);
// t is (p.x - 1)/4 here, since the segment runs along x with length 4: the point at x = 8 gives
// 7/4 = 1.75, and its nearest segment point is clamped to b.
const segment_case_t segment_cases[] = {
    {"beside the middle", {3, 4, 0}, 0.5f, {3, 0, 0}, {3, 0, 0}},
    {"on the segment", {2, 0, 0}, 0.25f, {2, 0, 0}, {2, 0, 0}},
    {"before a", {-2, 0, 4}, -0.75f, {-2, 0, 0}, {1, 0, 0}},
    {"beyond b", {8, -4, 0}, 1.75f, {8, 0, 0}, {5, 0, 0}},
    {"above b", {5, 0, -3}, 1.0f, {5, 0, 0}, {5, 0, 0}},
};

TEST(line_distance, points_against_a_line_and_a_segment)
{
    for (const segment_case_t& c : segment_cases) {
        SCOPED_TRACE(c.name);
        vec3_t out;
        EXPECT_FLOAT_EQ(c.t, project_point_on_line(seg_a, seg_b, c.p, &out));
        EXPECT_TRUE(near_vec(c.line_foot, out));
        get_edge_point(seg_a, seg_b, c.p, &out);
        EXPECT_TRUE(near_vec(c.line_foot, out));
        // The expected distance is derived from the table's foot, so one column serves all the
        // line functions, squared or not.
        const float line_d2 = length_squared(c.line_foot - c.p);
        EXPECT_NEAR(line_d2, get_edge_squaredist(seg_a, seg_b, c.p), 1e-4f);
        EXPECT_NEAR(std::sqrt(line_d2), get_edge_dist(seg_a, seg_b, c.p), 1e-4f);
        EXPECT_NEAR(line_d2, get_line_point_squaredist(seg_a, seg_b, c.p, &out), 1e-4f);
        EXPECT_NEAR(line_d2, point_line_distance_squared(seg_a, seg_b, c.p, &out), 1e-4f);
        EXPECT_TRUE(near_vec(c.line_foot, out));
        EXPECT_NEAR(std::sqrt(line_d2), point_line_distance(seg_a, seg_b, c.p), 1e-4f);
        // Differs from line_d2 only past the ends: for (-2, 0, 4) the line gives 16, the segment 9
        // + 16 = 25.
        const float seg_d2 = length_squared(c.segment_nearest - c.p);
        EXPECT_NEAR(seg_d2, point_segment_distance_squared(seg_a, seg_b, c.p, &out), 1e-4f);
        EXPECT_TRUE(near_vec(c.segment_nearest, out));
        EXPECT_NEAR(std::sqrt(seg_d2), point_segment_distance(seg_a, seg_b, c.p, nullptr), 1e-4f);
    }
}

// With a as both ends there is no direction to divide by, so t must be 0 and the foot a. The
// offset (3, 4, 0) makes the expected distance 5.
TEST(line_distance, a_line_of_no_length_is_its_point)
{
    const vec3_t a(1, 2, 3), p(4, 6, 3);
    vec3_t out;
    EXPECT_EQ(0.0f, project_point_on_line(a, a, p, &out));
    EXPECT_EQ(a, out);
    get_edge_point(a, a, p, &out);
    EXPECT_EQ(a, out);
    EXPECT_FLOAT_EQ(25.0f, get_edge_squaredist(a, a, p));
    EXPECT_FLOAT_EQ(5.0f, get_edge_dist(a, a, p));
    EXPECT_FLOAT_EQ(25.0f, point_segment_distance_squared(a, a, p, &out));
    EXPECT_EQ(a, out);
}

TEST(line_distance, distance_of_a_point_on_a_long_line_is_never_nan)
{
    // Cancellation in |u|² - (e·u)²/|e|² can go below 0; the distance stays 0.
    const vec3_t a(1000.1f, 2000.3f, -3000.7f), b(-999.9f, -1999.7f, 3000.9f);
    // |e|² is about 56 million, where neighbouring floats are 4 apart, so rounding can outweigh a
    // true distance of about 0. A negative square would turn into NaN under a square root.
    for (float t : {0.1f, 0.37f, 0.5f, 0.93f}) {
        const vec3_t p = a + t * (b - a);
        EXPECT_GE(get_edge_squaredist(a, b, p), 0.0f);
        EXPECT_FALSE(std::isnan(get_edge_dist(a, b, p)));
    }
}

TEST(line_distance, projections_of_vectors)
{
    vec3_t out;
    // The first argument is the direction and deliberately not a unit vector: 40/100 times (0, 10,
    // 0) gives (0, 4, 0), which fails if the division by its squared length is lost.
    project_vector2vector(vec3_t(0, 10, 0), vec3_t(3, 4, 5), &out);
    EXPECT_TRUE(near_vec(vec3_t(0, 4, 0), out));
    project_vector2vector(vec3_t(0, 0, 0), vec3_t(3, 4, 5), &out);
    EXPECT_EQ(vec3_t(0, 0, 0), out) << "onto nothing";

    // The counterpart of the call above: 8/4 times (0, 2, 0) is (0, 4, 0), and taking that from
    // (3, 4, 5) leaves (3, 0, 5).
    project_vector(vec3_t(0, 2, 0), vec3_t(3, 4, 5), &out);
    EXPECT_TRUE(near_vec(vec3_t(3, 0, 5), out)) << "the part perpendicular to a";
    project_vector(vec3_t(0, 2, 0), vec3_t(0, -7, 0), &out);
    EXPECT_EQ(vec3_t(0, 0, 0), out) << "v along a has no perpendicular part";
    project_vector(vec3_t(0, 0, 0), vec3_t(1, 2, 3), &out);
    EXPECT_EQ(vec3_t(0, 0, 0), out);
    project_vector(vec3_t(1, 0, 0), vec3_t(0, 0, 0), &out);
    EXPECT_EQ(vec3_t(0, 0, 0), out);
}

TEST(point_line, points_along_a_2d_line)
{
    struct case_t {
        float x0, y0, x1, y1, px, py;
        int expected;
    };
    // Along the x axis with length 10 the cross product is 10 times the point's y, so y = 1
    // reaches the limit of 10 and is off the line, while 0.5 gives 5 and is on it. The reversed
    // and vertical rows check that before and beyond follow the order of the end points and that
    // either axis can decide.
    const case_t cases[] = {
        {0, 0, 10, 0, 5, 0, 2},      // between
        {0, 0, 10, 0, -1, 0, 1},     // before the first end point
        {0, 0, 10, 0, 11, 0, 3},     // beyond the second
        {0, 0, 10, 0, 5, 2, 0},      // off the line
        {0, 0, 10, 0, 5, 1, 0},      // the cross product reaches max(|dx|, |dy|)
        {0, 0, 10, 0, 5, 0.5f, 2},
        {10, 0, 0, 0, 11, 0, 1},     // reversed segment: before the first end point
        {10, 0, 0, 0, -1, 0, 3},
        {0, 0, 0, 10, 0, 12, 3},     // vertical
        {0, 0, 0, 10, 0, -3, 1},
        {0, 0, 10, 0, 0, 0, 2},      // an end point is between
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << "point (" << c.px << ", " << c.py << ")");
        EXPECT_EQ(c.expected, point_on_line_2d(c.x0, c.y0, c.x1, c.y1, c.px, c.py));
    }
    // The 3D forms pick their pair of coordinates.
    EXPECT_EQ(3, point_on_line_xz(vec3_t(0, 50, 0), vec3_t(0, -50, 10), vec3_t(0, 7, 12)));
    // The ignored coordinate runs the opposite way or varies freely in these calls, so picking the
    // wrong pair would change the result.
    EXPECT_EQ(1, point_on_line_xy(vec3_t(0, 0, 50), vec3_t(10, 0, -50), vec3_t(-1, 0, 7)));
    EXPECT_EQ(2, point_on_line_zy(vec3_t(9, 0, 0), vec3_t(-9, 4, 4), vec3_t(3, 2, 2)));
}

TEST(point_line, collinear_points_and_separated_boxes)
{
    EXPECT_TRUE(points_in_line(vec3_t(2, 2, 2), vec3_t(0, 0, 0), vec3_t(1, 1, 1)));
    // The y offset of 0.01 gives cross products of 0.01, under the limit of 0.05; the 0.2 of the
    // next case exceeds it. The negative point shows that the whole line counts, not just the part
    // between a and b.
    EXPECT_TRUE(points_in_line(vec3_t(-3, -3.01f, -3), vec3_t(0, 0, 0), vec3_t(1, 1, 1)));
    EXPECT_FALSE(points_in_line(vec3_t(2, 2.2f, 2), vec3_t(0, 0, 0), vec3_t(1, 1, 1)));

    const vec3_t lo(0, 0, 0), hi(1, 1, 1);
    EXPECT_FALSE(min_max_separated(lo, hi, vec3_t(1, 0, 0), vec3_t(2, 1, 1))) << "touching";
    EXPECT_FALSE(min_max_separated(lo, hi, vec3_t(0.5f, 0.5f, 0.5f), vec3_t(3, 3, 3)));
    // The separated cases take one axis each, x, y and z in turn, with the other two overlapping
    // or touching, so each axis must be able to decide by itself.
    EXPECT_TRUE(min_max_separated(lo, hi, vec3_t(1.01f, 0, 0), vec3_t(2, 1, 1)));
    EXPECT_TRUE(min_max_separated(lo, hi, vec3_t(0, -2, 0), vec3_t(1, -0.5f, 1)));
    EXPECT_TRUE(min_max_separated(lo, hi, vec3_t(0, 0, 1.5f), vec3_t(1, 1, 2)));
}

}  // namespace
}  // namespace zelvo
