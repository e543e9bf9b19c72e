/*
 * Checks the Catmull-Rom and handle-driven curve evaluators at their ends against values worked
 * out by hand, and between the ends against a numeric derivative. Each test passes a parameter
 * with pointers for the point and the tangent, then compares the results within a tolerance.
 * Tangents are expected to have unit length, or to be zero where the derivative vanishes.
 */
#include "zxcore/signal/curves.h"

#include <gtest/gtest.h>

namespace zelvo {
namespace {

typedef vec_t<float, 3> v3;

void expect_vec_near(const v3& a, const v3& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The central difference of a curve's point at t.
template <class curve_fn>
v3 numeric_direction(curve_fn curve, float t)
{
    const float h = 1e-3f;
    v3 before, after;
    curve(t - h, &before, nullptr);
    curve(t + h, &after, nullptr);
    // The samples lie 2h apart, but only the direction is wanted, so normalizing replaces the
    // division by 2h.
    return normalized(after - before);
}

TEST(curves, catmull_rom_runs_between_the_middle_points)
{
    const v3 q0(-1, 0, 0), q1(0, 0, 0), q2(1, 1, 0), q3(2, 1, 3);
    auto curve = [&](float t, v3* p, v3* d) { cr_curve(q0, q1, q2, q3, t, p, d); };
    v3 point, tangent;
    curve(0, &point, &tangent);
    expect_vec_near(point, q1);
    // The end tangents follow the chords around the middle points: q2 - q0 is (2, 1, 0) here, and
    // q3 - q1 is (2, 1, 3) at t = 1.
    expect_vec_near(tangent, normalized(q2 - q0));
    curve(1, &point, &tangent);
    expect_vec_near(point, q2);
    expect_vec_near(tangent, normalized(q3 - q1));
    for (float t : {0.25f, 0.5f, 0.8f}) {
        SCOPED_TRACE(t);
        curve(t, &point, &tangent);
        EXPECT_NEAR(length(tangent), 1.0f, 1e-5f);
        expect_vec_near(tangent, numeric_direction(curve, t), 1e-3f);
    }
}

TEST(curves, catmull_rom_through_evenly_spaced_points_is_the_line)
{
    const v3 q0(0, 0, 0), q1(1, 2, 3), q2(2, 4, 6), q3(3, 6, 9);
    v3 point, tangent;
    cr_curve(q0, q1, q2, q3, 0.5f, &point, &tangent);
    expect_vec_near(point, v3(1.5f, 3, 4.5f));
    expect_vec_near(tangent, normalized(q2 - q1));
}

TEST(curves, smooth_curve_leaves_and_arrives_along_its_handles)
{
    const v3 a(0, 0, 0), handle_a(0, 0, 5), b(10, 0, 10), handle_b(4, 0, 0);
    auto curve = [&](float t, v3* p, v3* d) { smooth_curve(a, handle_a, b, handle_b, t, p, d); };
    v3 point, tangent;
    curve(0, &point, &tangent);
    expect_vec_near(point, a);
    // The handles are 5 and 4 long, yet both end tangents have length 1: only a handle's direction
    // shows there.
    expect_vec_near(tangent, v3(0, 0, 1));
    curve(1, &point, &tangent);
    expect_vec_near(point, b);
    expect_vec_near(tangent, v3(1, 0, 0));
    for (float t : {0.1f, 0.5f, 0.7f}) {
        SCOPED_TRACE(t);
        curve(t, &point, &tangent);
        expect_vec_near(tangent, numeric_direction(curve, t), 1e-3f);
    }
}

TEST(curves, a_vanishing_derivative_gives_no_direction)
{
    const v3 p(1, 2, 3);
    // Starting from nines shows that the zero tangent is really written.
    v3 point, tangent(9, 9, 9);
    cr_curve(p, p, p, p, 0.3f, &point, &tangent);
    expect_vec_near(point, p);
    EXPECT_EQ(tangent, v3());
    smooth_curve(p, v3(), p, v3(), 0.6f, &point, &tangent);
    expect_vec_near(point, p);
    EXPECT_EQ(tangent, v3());
    // Without a tangent pointer only the point is written.
    smooth_curve(p, v3(1, 0, 0), v3(3, 2, 3), v3(1, 0, 0), 0.5f, &point, nullptr);
    expect_vec_near(point, v3(2, 2, 3));
}

}  // namespace
}  // namespace zelvo
