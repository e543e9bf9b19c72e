// The operations built on the matrix slots: matrix pairs, left and right products,
// quaternion products, the image of the origin and the skinning kernels.
#include <cmath>

#include "math_test_support.h"
#include "zxcore/math/matrix_ops.h"
#include "zxcore/math/skinning.h"

namespace zelvo {
namespace {

using namespace math_test;

// Checks matrix composition and skinning mainly by their effect on points: a test builds matrices,
// combines them, sends a known point through transform and compares the result with a position
// worked out by hand. Results that involve a rotation get a tolerance, because sines and cosines
// are rounded; the other results are compared exactly. The order test installs each kernel
// selection in turn, and the fixture's teardown puts the detected kernels back.
const mat4_t identity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

vec3_t transform(const mat4_t& m, const vec3_t& p)
{
    vec3_t out;
    _mult_point_matrix_fast(&out, &p, m, 1, 12, 12);
    return out;
}

class matrix_ops : public kernel_fixture_t {};

TEST_F(matrix_ops, pairs_hold_a_matrix_and_its_inverse)
{
    mat4_t m, mi, product;
    matrix_pair_set_translate(&m, &mi, vec3_t(1, -2, 3));
    mult_matrix_matrix(&product, m, mi);
    EXPECT_EQ(identity, product);
    // The factors are powers of two, so the reciprocals 0.5, 0.25 and -2 are exact and the product
    // can be compared without a tolerance.
    matrix_pair_set_scale(&m, &mi, vec3_t(2, 4, -0.5f));
    mult_matrix_matrix(&product, m, mi);
    EXPECT_EQ(identity, product);
    matrix_pair_set_const_scale(&m, &mi, 8);
    EXPECT_EQ(8.0f, m.m[10]);
    EXPECT_EQ(0.125f, mi.m[10]);
    matrix_pair_set_rotate(&m, &mi, vec3_t(20, 30, 40));
    mult_matrix_matrix(&product, m, mi);
    EXPECT_TRUE(near_matrix(identity, product, 1e-6f));
    quat_t q;
    q.set_ypr(vec3_t(20, 30, 40));
    mat4_t qm, qmi;
    // The angles and the quaternion built from them must describe the same rotation, in both
    // halves of the pair.
    matrix_pair_set_quat(&qm, &qmi, q);
    EXPECT_TRUE(near_matrix(m, qm, 1e-6f));
    EXPECT_TRUE(near_matrix(mi, qmi, 1e-6f));

    // Each half only when its pointer is given.
    mat4_t only = identity;
    matrix_pair_set_translate(nullptr, &only, vec3_t(1, 1, 1));
    EXPECT_EQ(-1.0f, only.m[3]);
    matrix_pair_set_scale(&only, nullptr, vec3_t(3, 3, 3));
    EXPECT_EQ(3.0f, only.m[0]);
    // With both pointers null the call has nothing to write and must simply return.
    matrix_pair_set_const_scale(nullptr, nullptr, 2);
}

TEST_F(matrix_ops, a_zero_scale_gets_a_zero_inverse_not_infinity)
{
    mat4_t m, mi;
    // The y factor has no reciprocal, so its inverse element is 0 while x and z still get 1/2 and
    // 1/4. The pair then no longer multiplies to the identity: y is lost.
    matrix_pair_set_scale(&m, &mi, vec3_t(2, 0, 4));
    EXPECT_EQ(0.5f, mi.m[0]);
    EXPECT_EQ(0.0f, mi.m[5]);
    EXPECT_EQ(0.25f, mi.m[10]);
    matrix_pair_set_const_scale(&m, &mi, 0);
    for (float e : mi.m) EXPECT_TRUE(std::isfinite(e));
    EXPECT_EQ(0.0f, mi.m[0]);
    // The uniform scale leaves the last diagonal element out, so even a zero scale keeps an affine
    // matrix.
    EXPECT_EQ(1.0f, mi.m[15]);
}

TEST_F(matrix_ops, left_operations_come_first_right_ones_last)
{
    for (const feature_word_t& word : feature_words) {
        SCOPED_TRACE(word.name);
        // Installed before any matrix is built, so the whole sequence below runs on this
        // selection.
        matrix_kernels_install(word.features);
        const vec3_t p(1, 0, 0);
        mat4_t m;
        matrix_set_scale(&m, vec3_t(2, 2, 2));
        matrix_translate_left(&m, vec3_t(1, 0, 0));  // translate, then scale
        // (1 + 1) * 2 = 4; the opposite order below gives 1 * 2 + 1 = 3, so a swapped left and
        // right cannot pass.
        EXPECT_EQ(vec3_t(4, 0, 0), transform(m, p));
        matrix_set_scale(&m, vec3_t(2, 2, 2));
        matrix_translate_right(&m, vec3_t(1, 0, 0));  // scale, then translate
        EXPECT_EQ(vec3_t(3, 0, 0), transform(m, p));

        matrix_set_translate(&m, vec3_t(1, 0, 0));
        matrix_scale_left(&m, vec3_t(3, 1, 1));
        // Scale first: 1 * 3 + 1 = 4. Scale last also stretches the translation: (1 + 1) * 3 = 6.
        EXPECT_EQ(vec3_t(4, 0, 0), transform(m, p));
        matrix_set_translate(&m, vec3_t(1, 0, 0));
        matrix_scale_right(&m, vec3_t(3, 1, 1));
        EXPECT_EQ(vec3_t(6, 0, 0), transform(m, p));

        matrix_set_translate(&m, vec3_t(0, 0, -1));
        matrix_rotate_left(&m, vec3_t(0, 90, 0));  // (1,0,0) turns to (0,0,-1), then moves
        EXPECT_TRUE(near_vec(vec3_t(0, 0, -2), transform(m, p), 1e-6f));
        matrix_set_translate(&m, vec3_t(0, 0, -1));
        matrix_rotate_right(&m, vec3_t(0, 90, 0));  // moves to (1,0,-1), then turns
        EXPECT_TRUE(near_vec(vec3_t(-1, 0, -1), transform(m, p), 1e-6f));
    }
}

TEST_F(matrix_ops, general_product_allows_any_overlap)
{
    // The general matrix has no zero elements, so an element overwritten before its last read
    // would change the product. The output is tried over the first operand, the second, and both
    // at once.
    const mat4_t& a = matrix_table[4].m;
    const mat4_t& b = matrix_table[3].m;
    mat4_t expected, left = a, right = b, both = a;
    mult_matrix_matrix(&expected, a, b);
    mult_matrix_matrix(&left, left, b);
    mult_matrix_matrix(&right, a, right);
    EXPECT_EQ(expected, left);
    EXPECT_EQ(expected, right);
    mat4_t square;
    mult_matrix_matrix(&square, a, a);
    mult_matrix_matrix(&both, both, both);
    EXPECT_EQ(square, both);
}

TEST_F(matrix_ops, quaternion_products_rotate_before_or_after)
{
    quat_t q;
    q.set(vec3_t(0, 0, 1), 90);
    mat4_t t, rotated_first, rotated_last;
    matrix_set_translate(&t, vec3_t(5, 0, 0));
    mult_quat_matrix(&rotated_first, q, t);
    // (1, 0, 0) turns to (0, 1, 0) and then moves by 5 in x. In the other order it moves to (6, 0,
    // 0) first and turns to (0, 6, 0).
    EXPECT_TRUE(near_vec(vec3_t(5, 1, 0), transform(rotated_first, vec3_t(1, 0, 0)), 1e-6f));
    rotated_last = t;
    mult_matrix_quat(&rotated_last, rotated_last, q);
    EXPECT_TRUE(near_vec(vec3_t(0, 6, 0), transform(rotated_last, vec3_t(1, 0, 0)), 1e-5f));
}

TEST_F(matrix_ops, origin_image_and_scaled_add)
{
    struct case_t {
        float m15;
        vec3_t expected;
    };
    // The image of the origin is the translation column divided by m15, so 2 halves it and -0.5
    // multiplies it by -2. For m15 = 0 the column comes back undivided.
    const case_t cases[] = {{1, {2, 4, -6}}, {0, {2, 4, -6}}, {2, {1, 2, -3}}, {-0.5f, {-4, -8, 12}}};
    for (const case_t& c : cases) {
        mat4_t m = identity;
        m.m[3] = 2;
        m.m[7] = 4;
        m.m[11] = -6;
        m.m[15] = c.m15;
        vec3_t out;
        mult_zero_matrix(&out, m);
        EXPECT_EQ(c.expected, out) << c.m15;
    }

    mat4_t m = identity;
    matrix_scaled_add(&m, matrix_table[4].m, -2);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(identity.m[i] - 2 * matrix_table[4].m.m[i], m.m[i]);
    const mat4_t before = m;
    // The output must stay as it was: after the scaled add m is no longer the identity, so a
    // product of the two identities written into it would fail the comparison.
    mult_matrix_matrix_3x3(&m, identity, identity.m);
    EXPECT_EQ(before, m);
}

TEST_F(matrix_ops, skinning_blends_until_the_first_zero_weight)
{
    mat4_t bones[3];
    matrix_set_translate(&bones[0], vec3_t(10, 0, 0));
    matrix_set_translate(&bones[1], vec3_t(0, 20, 0));
    // The large scale makes a wrongly used weight obvious: the 0.3 of vertex 0 would add 30 to
    // each coordinate.
    matrix_set_scale(&bones[2], vec3_t(100, 100, 100));
    // Vertex 0: half of bones 0 and 1; the 0.3 after the zero weight is not used.
    // Vertex 1: bone 2 alone. Vertex 2: first weight 0, so a zero matrix.
    const float weights[] = {0.5f, 0.5f, 0, 0.3f, 1, 0, 0, 0, 0, 1, 1, 1};
    const uint8_t indices[] = {0, 1, 2, 2, 2, 0, 0, 0, 1, 1, 1, 1};
    const vec3_t positions[] = {{1, 1, 1}, {1, 2, 3}, {4, 5, 6}};
    vec3_t out[3];
    // Four weights and four indices per vertex, three vertices. Vertex 0 gives 0.5 * (11, 1, 1) +
    // 0.5 * (1, 21, 1) = (6, 11, 1).
    mult_weighted_parray(out, positions, weights, indices, bones, 4, 3);
    EXPECT_EQ(vec3_t(6, 11, 1), out[0]);
    EXPECT_EQ(vec3_t(100, 200, 300), out[1]);
    EXPECT_EQ(vec3_t(0, 0, 0), out[2]);

    vec3_t normals[3];
    mult_weighted_narray(normals, positions, weights, indices, bones, 4, 3);
    EXPECT_EQ(vec3_t(1, 1, 1), normals[0]);  // the translations do not move normals
    // The blended scale stays in the normal; the kernel does not bring it back to unit length.
    EXPECT_EQ(vec3_t(100, 200, 300), normals[1]);

    const vec4_t tangents[] = {{1, 0, 0, -1}, {0, 1, 0, 1}, {0, 0, 1, -1}};
    vec4_t t[3];
    mult_weighted_tarray(t, tangents, weights, indices, bones, 4, 3);
    EXPECT_EQ(vec4_t(1, 0, 0, -1), t[0]);
    // Only x, y and z go through the blend; w is copied, so the scale of 100 does not reach it.
    EXPECT_EQ(vec4_t(0, 100, 0, 1), t[1]);
    EXPECT_EQ(vec4_t(0, 0, 0, -1), t[2]);  // zero blend, handedness kept

    // In place.
    vec3_t in_place[3] = {positions[0], positions[1], positions[2]};
    mult_weighted_parray(in_place, in_place, weights, indices, bones, 4, 3);
    EXPECT_EQ(out[1], in_place[1]);
}

}  // namespace
}  // namespace zelvo
