// Vector arithmetic, the scalar and vector helpers and the angle conversions.
#include <cmath>
#include <limits>

#include "math_test_support.h"
#include "zxcore/math/angles.h"
#include "zxcore/math/scalar.h"
#include "zxcore/math/vec_helpers.h"

namespace zelvo {
namespace {

using namespace math_test;

// The operands give hand-checkable results: the dot product is 1*-2 + 2*0.5 + 3*4 = 11, and the
// first cross component is 2*4 - 3*0.5 = 6.5. These values have exact binary forms, so exact
// comparison works.
TEST(vec, arithmetic_and_normalisation)
{
    const vec3_t a(1, 2, 3), b(-2, 0.5f, 4);
    EXPECT_EQ(vec3_t(-1, 2.5f, 7), a + b);
    EXPECT_EQ(vec3_t(3, 1.5f, -1), a - b);
    EXPECT_EQ(vec3_t(2, 4, 6), 2.0f * a);
    EXPECT_EQ(11.0f, dot(a, b));
    EXPECT_EQ(vec3_t(6.5f, -10, 4.5f), cross(a, b));
    EXPECT_EQ(vec3_t(-2, 1, 12), mul(a, b));

    vec3_t v(3, 0, 4);
    EXPECT_TRUE(normalize(&v));
    EXPECT_EQ(vec3_t(0.6f, 0, 0.8f), v);
    // A length of 0 has to be refused with the vector left as it was. normalized hides that
    // refusal and just hands the input back, here in the four-component form.
    vec3_t zero(0, 0, 0);
    EXPECT_FALSE(normalize(&zero));
    EXPECT_EQ(vec3_t(0, 0, 0), zero);
    EXPECT_EQ(vec4_t(0, 0, 0, 0), normalized(vec4_t(0, 0, 0, 0)));
    EXPECT_EQ(1e-5f, vec_traits_t<float>::EPSILON);
    EXPECT_EQ(1e-5, vec_traits_t<double>::EPSILON);
}

TEST(scalar_helpers, bit_sizes_counts_and_truncation)
{
    // Each row is a value and its expected bit_size, the smallest n with 2^n >= value: 4 needs 2,
    // while 257 no longer fits 2^8 and needs 9. The last two rows pin the edges, where both 0 and
    // a value above 2^31 answer 32.
    const unsigned sizes[][2] = {{1, 0}, {2, 1}, {3, 2}, {4, 2}, {256, 8}, {257, 9}, {0, 32}, {0x80000001u, 32}};
    for (const auto& s : sizes) EXPECT_EQ(s[1], bit_size(s[0])) << s[0];
    EXPECT_EQ(0u, bit_count(0));
    EXPECT_EQ(32u, bit_count(0xffffffffu));
    EXPECT_EQ(3u, bit_count(0x10101u));

    // The second argument counts decimal places, and the surplus digits are cut toward zero: 2.567
    // becomes 2.56, not 2.57, and the negative value mirrors it. A count of -2 clears the digits
    // below the hundreds, so 1234.5 becomes 1200.
    EXPECT_FLOAT_EQ(2.56f, round(2.567f, 2));
    EXPECT_FLOAT_EQ(-2.56f, round(-2.567f, 2));
    EXPECT_FLOAT_EQ(1200.0f, round(1234.5f, -2));
    EXPECT_FLOAT_EQ(3e12f, round(3e12f, 0));  // beyond int, no overflow

    EXPECT_EQ(5.0f, lerp(5.0f, 9.0f, 0.0f));
    EXPECT_EQ(7.0f, lerp(5.0f, 9.0f, 0.5f));
    EXPECT_EQ(vec3_t(9, 9, 9), lerp(vec3_t(5, 5, 5), vec3_t(9, 9, 9), 1.0f));
    // The eased weight for t = 0.2 is 3*0.04 - 2*0.008 = 0.104.
    EXPECT_FLOAT_EQ(5.0f + 4.0f * 0.104f, lerp_smooth(5.0f, 9.0f, 0.2f));

    // The conversion is sqrt(1 - v*v), so the sign of the input is lost: -0.6 gives +0.8.
    EXPECT_FLOAT_EQ(0.6f, cos_2_sin(0.8));
    EXPECT_EQ(0.0f, cos_2_sin(1.5));  // no NaN past 1
    EXPECT_FLOAT_EQ(0.8f, sin_2_cos(-0.6));
}

TEST(vector_helpers, lerps_meet_their_ends_and_the_smooth_one_eases)
{
    const vec3_t a(1, -2, 4), b(3, 2, -4);
    struct case_t {
        float t;
        vec3_t linear, smooth;
    };
    // At t = 0.5 the easing weight is 0.75 - 0.25 = 0.5, so both forms meet in the middle. At t =
    // 0.25 the linear x is 1 + 2*0.25 = 1.5 and the smooth one 1 + 2*0.15625 = 1.3125. The
    // fractions are exact in binary, which permits EXPECT_EQ.
    const case_t cases[] = {
        {0.0f, a, a},
        {1.0f, b, b},
        {0.5f, vec3_t(2, 0, 0), vec3_t(2, 0, 0)},
        {0.25f, vec3_t(1.5f, -1, 2), vec3_t(1.3125f, -1.375f, 2.75f)},  // s = 0.15625
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(vec3_lerp(a, b, c.t), c.linear) << c.t;
        EXPECT_EQ(vec3_lerp_smooth(a, b, c.t), c.smooth) << c.t;
    }
}

TEST(vector_helpers, cosines_and_angles_stay_in_range)
{
    // y has length 2 so that a missing division by the lengths would show up. The zero vector has
    // no angle, and the cosine functions answer 1 for it.
    const vec3_t zero(0, 0, 0), x(1, 0, 0), y(0, 2, 0);
    EXPECT_EQ(1.0f, vec3_cos(zero, x));
    EXPECT_EQ(1.0f, vec3_cos_rgh(x, zero));
    EXPECT_NEAR(0.0f, vec3_cos(x, y), 1e-7f);
    // Parallel vectors whose quotient rounds above 1 are clamped.
    const vec3_t p(0.1f, 0.7f, 0.3f);
    EXPECT_LE(vec3_cos(p, 3.0f * p), 1.0f);
    EXPECT_GE(vec3_cos(p, -3.0f * p), -1.0f);
    EXPECT_FALSE(std::isnan(vec3_angle(p, 3.0f * p)));
    EXPECT_NEAR(1.5707964f, vec3_angle(x, y), 1e-6f);

    EXPECT_EQ(0.0f, vec4_angle(zero, x));
    EXPECT_NEAR(3.1415927f, vec4_angle(p, -7.0f * p), 1e-6f);
    // The tolerance is wide because acos is steep near 1: a cosine one rounding step short of 1,
    // about 6e-8, already gives an angle near 3.5e-4.
    EXPECT_NEAR(0.0f, vec4_angle(p, 7.0f * p), 1e-3f);
    EXPECT_NEAR(1.5707964f, vec4_angle(x, y), 1e-6f);
}

TEST(vector_helpers, lengths_comparisons_and_positivity)
{
    // The large y values here, and the z values of the last get_2d_dist call, would spoil the
    // 3-4-5 triangles if the ignored component leaked in.
    EXPECT_EQ(5.0f, xz_length(vec3_t(3, 100, 4)));
    EXPECT_EQ(25.0f, xz_length_squared(vec3_t(3, 100, 4)));
    EXPECT_EQ(5.0f, xz_distance(vec3_t(1, 0, 1), vec3_t(4, -9, 5)));
    EXPECT_EQ(25.0f, xz_distance_squared(vec3_t(1, 0, 1), vec3_t(4, -9, 5)));
    EXPECT_EQ(5.0f, get_2d_dist(vec2_t(1, 1), vec2_t(4, 5)));
    EXPECT_EQ(5.0f, get_2d_dist(vec3_t(1, 1, 50), vec3_t(4, 5, -50)));

    // The limit itself still counts as valid, whereas compare_vpoint needs a difference strictly
    // below its tolerance: 0.009 passes the default of 0.01 and 0.02 needs the wider 0.05.
    EXPECT_TRUE(valid_point(vec3_t(-10, 10, 0), 10));
    EXPECT_FALSE(valid_point(vec3_t(0, 0, -10.5f), 10));
    EXPECT_TRUE(compare_vpoint(vec3_t(1, 2, 3), vec3_t(1.009f, 1.991f, 3)));
    EXPECT_FALSE(compare_vpoint(vec3_t(1, 2, 3), vec3_t(1, 2, 3.02f)));
    EXPECT_TRUE(compare_vpoint(vec3_t(1, 2, 3), vec3_t(1, 2, 3.02f), 0.05f));

    vec3_t v(-1, 0, 2);
    vector_positive(&v);
    EXPECT_EQ(vec3_t(0, 0, 2), v);
    // A NaN compares false with everything, so this fails if the helper tests for "below 0"
    // instead of "not above 0".
    vec3_t n(std::numeric_limits<float>::quiet_NaN(), 1, -0.0f);
    vector_positive(&n);
    EXPECT_EQ(vec3_t(0, 1, 0), n);
}

TEST(vector_helpers, axis_importance_orders_by_size_with_stable_ties)
{
    struct case_t {
        vec3_t n;
        int major, middle, minor;
    };
    // Ties matter in three rows: {-2, 2, 1} keeps x before y, {1, 5, -5} keeps y before z, and
    // {0.1, 0, 0.1} keeps x before z although the smaller y lies between them.
    const case_t cases[] = {
        {{1, -3, 2}, 1, 2, 0}, {{0, 0, 0}, 0, 1, 2}, {{-2, 2, 1}, 0, 1, 2}, {{1, 5, -5}, 1, 2, 0},
        {{0.1f, 0, 0.1f}, 0, 2, 1},
    };
    for (const case_t& c : cases) {
        int major, middle, minor;
        axis_importance(c.n, &major, &middle, &minor);
        EXPECT_EQ(c.major, major);
        EXPECT_EQ(c.middle, middle);
        EXPECT_EQ(c.minor, minor);
        // A w of 1000 would outrank the other components if the four-component form looked at it.
        axis_importance(vec4_t(c.n, 1000), &major, &middle, &minor);
        EXPECT_EQ(c.major, major);
    }
}

TEST(vector_helpers, axis_alignment)
{
    struct case_t {
        vec3_t dir;
        float tolerance;
        bool aligned;
        vec3_t out;
    };
    const case_t cases[] = {
        {{0.001f, -0.9f, 0.002f}, 0.01f, true, {0, -1, 0}},
        {{0.5f, 0.5f, 0}, 0.01f, false, {}},
        {{0.01f, 1, 0}, 0.01f, false, {}},  // equal to the tolerance fails both tests
        {{0, 0, 0}, 0.01f, false, {}},
        {{0, 0, 3}, 0.01f, true, {0, 0, 1}},
    };
    for (const case_t& c : cases) {
        // The 7s are a marker: they must survive a false answer, which shows that out was not
        // touched.
        vec3_t out(7, 7, 7);
        EXPECT_EQ(c.aligned, get_axis_aligned(c.dir, &out, c.tolerance));
        EXPECT_EQ(c.aligned ? c.out : vec3_t(7, 7, 7), out);
        // A caller may want only the answer, so a null out must give the same result.
        EXPECT_EQ(c.aligned, get_axis_aligned(c.dir, nullptr, c.tolerance));
    }
}

TEST(vector_helpers, axes_become_matrix_rows)
{
    mat4_t m;
    axis_to_matrix(&m, vec3_t(1, 2, 3), vec3_t(4, 5, 6), vec3_t(7, 8, 9));
    // Each axis fills one row, at elements 0-2, 4-6 and 8-10; a transposed matrix would start 1,
    // 4, 7.
    EXPECT_EQ((mat4_t{{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1}}), m);
}

TEST(angle_conversions, directions_to_angle_triples)
{
    struct case_t {
        vec3_t dir, angles;
    };
    // The triples hold pitch in x and yaw in y, in degrees. Yaw grows from -Z through -X (90), +Z
    // (180) and +X (270), and -Z itself is reported as 360, not 0. Straight up has no heading and
    // gets yaw 0. The last row has length 2.83 but still gives -45, so length plays no part.
    const case_t cases[] = {
        {{0, 0, -1}, {0, 360, 0}}, {{1, 0, 0}, {0, 270, 0}}, {{-1, 0, 0}, {0, 90, 0}},
        {{0, 0, 1}, {0, 180, 0}},  {{0, 1, 0}, {90, 0, 0}},  {{0, 0, 0}, {0, 0, 0}},
        {{0, -2, -2}, {-45, 360, 0}},
    };
    for (const case_t& c : cases) {
        vec3_t angles;
        cartes_2_ypr(&angles, c.dir);
        EXPECT_TRUE(near_vec(c.angles, angles, 1e-4f)) << c.dir.x << " " << c.dir.y << " " << c.dir.z;
    }
}

TEST(angle_conversions, angle_triple_round_trip_gives_the_unit_direction)
{
    // The angles do not carry the length, so the way back can only be compared with the normalised
    // direction. The quaternion must lead to the same direction through set_cartes and get_cartes.
    const vec3_t dirs[] = {{1, 2, -3}, {-4, 0.5f, 1}, {0.3f, -0.9f, 0.2f}, {5, 0, 0}, {0, 0, 7}};
    for (const vec3_t& d : dirs) {
        vec3_t angles, back;
        cartes_2_ypr(&angles, d);
        ypr_2_cartes(&back, angles);
        EXPECT_TRUE(near_vec(normalized(d), back, 1e-5f)) << d.x << " " << d.y << " " << d.z;
        quat_t q;
        q.set_cartes(d);
        EXPECT_TRUE(near_vec(normalized(d), q.get_cartes(), 1e-5f));
    }
}

TEST(angle_conversions, spherical_coordinates_and_determine_angle)
{
    vec3_t out;
    // The radius of 5 does not scale the result, which is the unit vector (1, 0, 0).
    spheric_2_cartes(&out, vec3_t(1.5707964f, 0, 5));
    EXPECT_TRUE(near_vec(vec3_t(1, 0, 0), out, 1e-6f));
    spheric_2_cartes(&out, vec3_t(1, 2, 0));
    EXPECT_EQ(vec3_t(0, 0, 0), out);  // r = 0 stays zero, no NaN

    // The length is 5, so the first angle is acos(3/5) and the second atan(4/3), both in radians.
    cartes_2_spheric(&out, vec3_t(3, 4, 0));
    EXPECT_NEAR(std::acos(0.6f), out.x, 1e-6f);
    EXPECT_NEAR(std::atan(4.0f / 3.0f), out.y, 1e-6f);
    EXPECT_FLOAT_EQ(5.0f, out.z);
    cartes_2_spheric(&out, vec3_t(-1, -2, 0));
    EXPECT_EQ(-1.0f, out.y);
    cartes_2_spheric(&out, vec3_t(0, 0, 0));
    EXPECT_EQ(vec3_t(0, 1, 0), out);
    // 1e-20 squared is about 1e-40, below the normal float range, so the computed length loses
    // precision and x divided by it can pass 1, where acos would give NaN.
    cartes_2_spheric(&out, vec3_t(1e-20f, 0, 0));
    EXPECT_FALSE(std::isnan(out.x));

    // The sine comes first and the cosine second. The cosine picks the half (0.866, -0.5 is 120,
    // not 60) and the sign of the sine becomes the sign of the angle.
    EXPECT_NEAR(30.0f, determine_angle(0.5f, 0.8660254f), 1e-4f);
    EXPECT_NEAR(120.0f, determine_angle(0.8660254f, -0.5f), 1e-4f);
    EXPECT_NEAR(-120.0f, determine_angle(-0.8660254f, -0.5f), 1e-4f);
    EXPECT_NEAR(90.0f, determine_angle(1.5f, 0), 1e-4f);  // clamped
}

}  // namespace
}  // namespace zelvo
