// The conventions every mathematics part relies on: layouts as stored in files, row-major
// storage with column vectors, the product order, quaternion storage, handedness, the
// forward axis and degrees at the interfaces.
#include <cstddef>
#include <cstring>

#include "math_test_support.h"
#include "zxcore/math/angles.h"
#include "zxcore/math/matrix_ops.h"
#include "zxcore/math/placement.h"
#include "zxcore/math/plane.h"
#include "zxcore/math/rotation.h"

namespace zelvo {
namespace {

using namespace math_test;

TEST(math_conventions, value_types_are_plain_floats_in_file_order)
{
    EXPECT_EQ(0u, offsetof(vec4_t, x));
    EXPECT_EQ(12u, offsetof(vec4_t, w));
    EXPECT_EQ(0u, offsetof(quat_t, w));
    EXPECT_EQ(4u, offsetof(quat_t, x));
    EXPECT_EQ(12u, offsetof(quat_t, z));
    EXPECT_EQ(12u, offsetof(placement_t, rotation));
    EXPECT_EQ(12u, offsetof(placement_scale_t, scale));
    EXPECT_EQ(16u, offsetof(placement_scale_t, rotation));
    EXPECT_EQ(12u, offsetof(placement_nonuniform_t, scale));
    EXPECT_EQ(24u, offsetof(placement_nonuniform_t, rotation));
    EXPECT_EQ(12u, offsetof(plane_t, d));

    quat_t q;
    q.set(vec3_t(0, 0, 1), 90);
    float stored[4];
    std::memcpy(stored, &q, sizeof stored);
    EXPECT_FLOAT_EQ(std::sqrt(0.5f), stored[0]);  // w first
    EXPECT_EQ(0.0f, stored[1]);
    EXPECT_FLOAT_EQ(std::sqrt(0.5f), stored[3]);
}

TEST(math_conventions, matrices_are_row_major_and_multiply_column_vectors)
{
    mat4_t m;
    matrix_set_translate(&m, vec3_t(4, 5, 6));
    EXPECT_EQ(4.0f, m.m[3]);
    EXPECT_EQ(5.0f, m.m[7]);
    EXPECT_EQ(6.0f, m.m[11]);

    // m1 = 1 feeds y into x': row 0 is the x' row.
    mat4_t shear = {{1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    const vec3_t p(0, 3, 0);
    vec3_t out;
    _mult_point_matrix_fast(&out, &p, shear, 1, 12, 12);
    EXPECT_EQ(vec3_t(3, 3, 0), out);
}

TEST(math_conventions, product_of_a_and_b_applies_a_first)
{
    mat4_t translate, scale, ab, ba;
    matrix_set_translate(&translate, vec3_t(1, 0, 0));
    matrix_set_scale(&scale, vec3_t(2, 2, 2));
    mult_matrix_matrix(&ab, translate, scale);
    mult_matrix_matrix(&ba, scale, translate);
    const vec3_t origin(0, 0, 0);
    vec3_t p;
    _mult_point_matrix_fast(&p, &origin, ab, 1, 12, 12);
    EXPECT_EQ(vec3_t(2, 0, 0), p);
    _mult_point_matrix_fast(&p, &origin, ba, 1, 12, 12);
    EXPECT_EQ(vec3_t(1, 0, 0), p);

    // The Hamilton product a*b rotates by b first: R(a*b) = R(b)->R(a).
    quat_t a, b;
    a.set(vec3_t(0, 0, 1), 90);
    b.set(vec3_t(1, 0, 0), 90);
    mat4_t ra, rb, rab, composed;
    a.get_matrix(&ra);
    b.get_matrix(&rb);
    (a * b).get_matrix(&rab);
    mult_matrix_matrix(&composed, rb, ra);
    EXPECT_TRUE(near_matrix(composed, rab, 1e-6f));
}

TEST(math_conventions, rotations_are_right_handed_and_in_degrees)
{
    struct case_t {
        vec3_t axis, from, to;
    };
    const case_t cases[] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  // X to Y about Z
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  // Y to Z about X
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  // Z to X about Y
    };
    for (const case_t& c : cases) {
        quat_t q;
        q.set(c.axis, 90);
        EXPECT_TRUE(near_vec(c.to, normal_rotate(c.from, q), 1e-6f));
        EXPECT_TRUE(near_vec(c.to, point_rotate(c.from, q), 1e-6f));
    }
    EXPECT_TRUE(near_vec(vec3_t(0, 0, 1), cross(vec3_t(1, 0, 0), vec3_t(0, 1, 0)), 0));
}

TEST(math_conventions, views_look_along_minus_z_with_y_up)
{
    EXPECT_EQ(vec3_t(0, 0, -1), quat_t().get_cartes());
    vec3_t dir;
    ypr_2_cartes(&dir, vec3_t(0, 0, 0));
    EXPECT_EQ(vec3_t(0, 0, -1), dir);
    // Positive pitch looks up, positive yaw turns left (towards -X).
    ypr_2_cartes(&dir, vec3_t(90, 0, 0));
    EXPECT_TRUE(near_vec(vec3_t(0, 1, 0), dir, 1e-6f));
    ypr_2_cartes(&dir, vec3_t(0, 90, 0));
    EXPECT_TRUE(near_vec(vec3_t(-1, 0, 0), dir, 1e-6f));
    quat_t q;
    q.set_cartes(vec3_t(0, 0, -5));
    EXPECT_TRUE(same_rotation(quat_t(), q, 1e-6f));
}

}  // namespace
}  // namespace zelvo
