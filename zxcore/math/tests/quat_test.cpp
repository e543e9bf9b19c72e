// Quaternions: products, construction, matrix round trips, the angle triples and the
// interpolations.
#include <cmath>

#include "math_test_support.h"
#include "zxcore/math/matrix_ops.h"
#include "zxcore/math/rotation.h"

namespace zelvo {
namespace {

using namespace math_test;

quat_t axis_angle(float x, float y, float z, float degrees)
{
    quat_t q;
    return q.set(vec3_t(x, y, z), degrees);
}

TEST(quat, hamilton_product_and_its_variants)
{
    const quat_t a(1, 2, 3, 4), b(-0.5f, 1, 0, 2);
    // w = 1*-0.5 - 2*1 - 3*0 - 4*2, x = 1*1 + 2*-0.5 + 3*2 - 4*0, ...
    const quat_t ab(-10.5f, 6, -1.5f, -3);
    EXPECT_EQ(ab, a * b);
    quat_t c = a;
    c *= b;
    EXPECT_EQ(ab, c);
    EXPECT_EQ(ab, quat_t().rmul(a, b));
    EXPECT_EQ(b * a, quat_t().lmul(a, b));
    EXPECT_EQ(a * -b, a / b);
    EXPECT_EQ(a * -b, quat_t().rdiv(a, b));
    EXPECT_EQ(b * -a, quat_t().ldiv(a, b));
    EXPECT_EQ(quat_t(1, -2, -3, -4), -a);
    quat_t d = a;
    EXPECT_EQ(-a, d.invert());
    d = a;
    d /= b;
    EXPECT_EQ(a / b, d);
}

TEST(quat, identity_tests_and_normalisation)
{
    EXPECT_EQ(quat_t(1, 0, 0, 0), quat_t());
    EXPECT_EQ(quat_t(1, 0, 0, 0), quat_t::zero);
    EXPECT_TRUE(quat_t(1, 0.3f, 0, 0).is_zero());
    EXPECT_FALSE(quat_t(-1, 0, 0, 0).is_zero());

    quat_t zero(0, 0, 0, 0);
    EXPECT_EQ(quat_t(0, 0, 0, 0), zero.normalize());
    quat_t q(0, 3, 0, 4);
    EXPECT_EQ(quat_t(0, 0.6f, 0, 0.8f), q.normalize());
}

TEST(quat, axis_angle_construction)
{
    const quat_t q = axis_angle(0, 0, 2, 90);  // the axis is normalised
    EXPECT_FLOAT_EQ(std::sqrt(0.5f), q.w);
    EXPECT_FLOAT_EQ(std::sqrt(0.5f), q.z);
    EXPECT_NEAR(90.0f, q.get_rotation(), 1e-3f);
    EXPECT_NEAR(1.5707964f, q.get_rotation_rad(), 1e-6f);

    const quat_t full = axis_angle(1, 0, 0, 360);
    EXPECT_NEAR(-1.0f, full.w, 1e-6f);
    EXPECT_NEAR(0.0f, full.x, 1e-6f);
    EXPECT_FALSE(full.is_zero());

    // A zero axis gives the identity instead of NaN.
    EXPECT_EQ(quat_t(), axis_angle(0, 0, 0, 45));
    // A w pushed past 1 by rounding gives an angle of 0, not NaN.
    EXPECT_EQ(0.0f, quat_t(1.0000001f, 0, 0, 0).get_rotation());
}

TEST(quat, angle_triples)
{
    quat_t q;
    q.set_ypr(vec3_t(10, 20, 30));
    const quat_t expected = axis_angle(0, 1, 0, 20) * axis_angle(1, 0, 0, 10) * axis_angle(0, 0, 1, 30);
    EXPECT_TRUE(same_rotation(expected, q, 1e-6f));

    const vec3_t singles[] = {{0, 30, 0}, {25, 0, 0}, {0, 0, -40}, {0, 0, 0}};
    for (const vec3_t& angles : singles) {
        q.set_ypr(angles);
        EXPECT_TRUE(near_vec(angles, q.get_ypr(), 1e-4f)) << angles.x << " " << angles.y << " " << angles.z;
    }
    // Several angles come back in a different decomposition, the same rotation.
    q.set_ypr(vec3_t(10, 20, 30));
    const vec3_t ypr = q.get_ypr();
    EXPECT_FALSE(near_vec(vec3_t(10, 20, 30), ypr, 1e-2f));
    const quat_t recomposed = axis_angle(0, 1, 0, ypr.y) * axis_angle(0, 0, 1, ypr.z) * axis_angle(1, 0, 0, ypr.x);
    EXPECT_TRUE(same_rotation(q, recomposed, 1e-5f));
}

TEST(quat, angle_triples_at_the_poles)
{
    // Rotations Q(Y, yaw) * Q(Z, ±90) * Q(X, pitch) whose Q(Z, ±90) has w and z one
    // rounding step above sqrt(1/2): m4 lands on ±1 or just beyond it. At a pole the turn
    // about Y comes back as pitch (yaw 0): x + yaw for roll 90, x - yaw for roll -90.
    const float s = 0.7071068f;
    ASSERT_GT(2 * s * s, 1.0f);
    struct case_t {
        const char* name;
        float roll_sign, yaw, pitch;
        vec3_t expected;
    };
    const case_t cases[] = {
        {"roll 90", 1, 0, 0, {0, 0, 90}},
        {"roll 90, pitch 20", 1, 0, 20, {20, 0, 90}},
        {"roll 90, yaw 30, pitch 20", 1, 30, 20, {50, 0, 90}},
        {"roll -90", -1, 0, 0, {0, 0, -90}},
        {"roll -90, pitch 20", -1, 0, 20, {20, 0, -90}},
        {"roll -90, yaw 30", -1, 30, 0, {-30, 0, -90}},
        {"roll -90, yaw 30, pitch 20", -1, 30, 20, {-10, 0, -90}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const quat_t q = axis_angle(0, 1, 0, c.yaw) * quat_t(s, 0, 0, c.roll_sign * s) * axis_angle(1, 0, 0, c.pitch);
        const vec3_t ypr = q.get_ypr();
        EXPECT_TRUE(near_vec(c.expected, ypr, 1e-3f));
        const quat_t recomposed =
            axis_angle(0, 1, 0, ypr.y) * axis_angle(0, 0, 1, ypr.z) * axis_angle(1, 0, 0, ypr.x);
        EXPECT_TRUE(same_rotation(q, recomposed, 1e-5f));
    }
}

TEST(quat, matrix_round_trips_through_every_branch)
{
    // Rotations of 0, 180 about each axis reach the four branches of set_matrix.
    const quat_t rotations[] = {
        axis_angle(1, 2, 3, 40),    axis_angle(1, 0, 0, 180),  axis_angle(0, 1, 0, 180),
        axis_angle(0, 0, 1, 180),   axis_angle(1, 1, 0, 170),  axis_angle(0, 1, 1, -175),
        axis_angle(-1, 0, 3, 179),  quat_t(),                  axis_angle(0.2f, -1, 0.4f, 300),
    };
    for (const quat_t& q : rotations) {
        SCOPED_TRACE(testing::Message() << q.w << " " << q.x << " " << q.y << " " << q.z);
        mat4_t m, im, pm, pim;
        q.get_matrix(&m);
        quat_t back;
        back.set_matrix(m);
        EXPECT_TRUE(same_rotation(q, back, 1e-5f));
        // The matrix rotates like normal_rotate.
        const vec3_t v(0.3f, -2, 5);
        vec3_t through;
        _mult_normal_matrix_fast(&through, &v, m, 1, 12, 12);
        EXPECT_TRUE(near_vec(normal_rotate(v, q), through, 1e-5f));
        // The inverse matrix is the transpose and undoes the rotation.
        q.get_imatrix(&im);
        mat4_t product;
        mult_matrix_matrix(&product, m, im);
        EXPECT_TRUE(near_matrix((mat4_t{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}), product, 1e-6f));
        q.get_matrix_pair(&pm, &pim);
        EXPECT_EQ(m, pm);
        EXPECT_EQ(im, pim);
        EXPECT_TRUE(near_vec(v, normal_rotate_inv(normal_rotate(v, q), q), 1e-5f));
        EXPECT_TRUE(near_vec(v, point_rotate_inv(point_rotate(v, q), q), 1e-5f));
    }
}

TEST(quat, rotation_helpers_with_angle_triples)
{
    const vec3_t angles(15, -70, 5), v(1, 2, 3);
    quat_t q;
    q.set_ypr(angles);
    vec3_t a, b, c, d;
    normal_rotate(&a, v, angles);
    point_rotate(&b, v, angles);
    EXPECT_TRUE(near_vec(normal_rotate(v, q), a, 1e-5f));
    EXPECT_TRUE(near_vec(a, b, 1e-5f));
    normal_rotate_inv(&c, a, angles);
    point_rotate_inv(&d, b, angles);
    EXPECT_TRUE(near_vec(v, c, 1e-5f));
    EXPECT_TRUE(near_vec(v, d, 1e-5f));
}

TEST(quat, delta_takes_one_rotation_to_another)
{
    const quat_t a = axis_angle(1, 2, 0, 33), b = axis_angle(-1, 0, 4, 120);
    EXPECT_TRUE(same_rotation(b, a.get_delta(b) * a, 1e-6f));
}

TEST(quat, slerp_end_points_and_hemisphere)
{
    const quat_t a = axis_angle(0, 1, 0, 10), b = axis_angle(1, 0, 1, 100);
    quat_t q;
    EXPECT_TRUE(same_rotation(a, q.slerp(a, b, 0), 1e-6f));
    EXPECT_TRUE(same_rotation(b, q.slerp(a, b, 1), 1e-6f));
    q.slerp(a, b, 0.5f);
    EXPECT_NEAR(1.0f, std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z), 1e-6f);
    // Half way is half the angle from a.
    EXPECT_NEAR(a.get_delta(b).get_rotation() / 2, a.get_delta(q).get_rotation(), 1e-2f);

    // The negated b is the same rotation: the shorter arc is taken, the result the same.
    const quat_t nb(-b.w, -b.x, -b.y, -b.z);
    quat_t r;
    r.slerp(a, nb, 0.3f);
    q.slerp(a, b, 0.3f);
    EXPECT_TRUE(same_rotation(q, r, 1e-6f));

    // q and -q: every t gives q.
    const quat_t nq(-a.w, -a.x, -a.y, -a.z);
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
        r.slerp(a, nq, t);
        EXPECT_TRUE(near_vec(vec3_t(a.x, a.y, a.z), vec3_t(r.x, r.y, r.z), 1e-6f));
        EXPECT_NEAR(a.w, r.w, 1e-6f);
    }

    // The output may be one of the inputs.
    quat_t in_place = a;
    in_place.slerp(in_place, b, 1);
    EXPECT_TRUE(same_rotation(b, in_place, 1e-6f));
}

TEST(quat, slerp_noinv_and_squad_end_points)
{
    const quat_t a = axis_angle(0, 1, 0, 10), b = axis_angle(1, 0, 1, 100), near_a = axis_angle(0, 1, 0, 12);
    quat_t q;
    // Both branches (|c| < 0.95 and the linear one) start at a.
    EXPECT_TRUE(same_rotation(a, q.slerp_noinv(a, b, 0), 1e-6f));
    EXPECT_TRUE(same_rotation(a, q.slerp_noinv(a, near_a, 0), 1e-6f));
    EXPECT_TRUE(same_rotation(b, q.slerp_noinv(a, b, 1), 1e-6f));
    // Without the hemisphere choice the long way round passes through other rotations.
    const quat_t nb(-b.w, -b.x, -b.y, -b.z);
    quat_t shorter, longer;
    shorter.slerp(a, nb, 0.5f);
    longer.slerp_noinv(a, nb, 0.5f);
    EXPECT_FALSE(same_rotation(shorter, longer, 1e-3f));

    const quat_t c = axis_angle(1, 1, 1, 50), d = axis_angle(0, 0, 1, 80);
    EXPECT_TRUE(same_rotation(a, q.squad(a, b, c, d, 0), 1e-6f));
    // a and b are the ends, c and d their control points.
    EXPECT_TRUE(same_rotation(b, q.squad(a, b, c, d, 1), 1e-6f));
}

TEST(quat, log_exp_and_spline)
{
    quat_t l, e;
    EXPECT_EQ(quat_t(0, 0, 0, 0), l.log(quat_t()));
    EXPECT_EQ(quat_t(), e.exp(quat_t(0, 0, 0, 0)));
    const quat_t q = axis_angle(1, -2, 0.5f, 70);
    l.log(q);
    EXPECT_EQ(0.0f, l.w);
    EXPECT_TRUE(same_rotation(q, e.exp(l), 1e-6f));
    // A w past 1 from rounding: no NaN.
    l.log(quat_t(1.0000001f, 0, 0, 0));
    EXPECT_EQ(quat_t(0, 0, 0, 0), l);

    // Evenly spaced rotations about one axis: the control point is the middle one.
    const quat_t a = axis_angle(0, 1, 0, 10), b = axis_angle(0, 1, 0, 40), c = axis_angle(0, 1, 0, 70);
    quat_t s;
    s.spline(a, b, c);
    EXPECT_TRUE(same_rotation(b, s, 1e-5f));
}

}  // namespace
}  // namespace zelvo
