// The matrix slots: which kernel each feature word installs, every kernel against a double
// reference (so every processor variant against the portable one), argument aliasing,
// strides, the division by w', inversion and the trampolines.
#include <cmath>
#include <cstring>
#include <limits>

#include "math_test_support.h"
#include "zxcore/math/matrix_kernel_variants.h"
#include "zxcore/math/matrix_ops.h"

namespace zelvo {
namespace {

using namespace math_test;

// A product computed through a slot before main, while every slot still held its
// trampoline.
struct before_main_t {
    bool slot_changed = false;
    mat4_t product{};
    before_main_t()
    {
        const mat4_t a = {{1, 0, 0, 2, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
        const mat4_t b = {{3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1}};
        // The slot is a function pointer, and the call itself is expected to replace it. Its old
        // value must be saved first, or there would be nothing to compare with.
        const mult_matrix_matrix_fn initial = mult_matrix_matrix_no;
        mult_matrix_matrix_no(&product, a, b);
        slot_changed = mult_matrix_matrix_no != initial;
    }
};

// The constructor runs during dynamic initialisation, whose order between source files is
// unspecified. The slots must therefore have their trampolines by constant initialisation, or this
// call could go through a null pointer.
before_main_t before_main;

TEST(matrix_trampoline, slot_called_before_start_up_detects_and_runs_the_kernel)
{
    EXPECT_TRUE(before_main.slot_changed);
    // Translate by 2 along x, then scale by 3: the origin goes to (6, 0, 0).
    EXPECT_EQ(6.0f, before_main.product.m[3]);
    EXPECT_EQ(3.0f, before_main.product.m[0]);
    EXPECT_EQ(1.0f, before_main.product.m[15]);
}

class matrix_slots : public kernel_fixture_t {};

// Compares the pointers in the slots rather than results. The kernels agree within rounding, so a
// slot holding the wrong variant could pass the numeric tests below.
TEST_F(matrix_slots, each_feature_word_installs_its_variants)
{
    // One row of the table: a feature word and the kernel that each slot with variants must hold
    // after installing it.
    struct expected_t {
        const char* name;
        uint32_t features;
        matrix_set_fn identity;
        matrix_set_vec3_fn translate, scale;
        matrix_set_fn transpose;
        matrix_transpose2_fn transpose2;
        mult_matrix_matrix_fn lo, ro, no;
        mult_point_matrix_fn point, point_fast, normal_fast;
        matrix_get_inverse_fn inverse;
    };
    const expected_t portable = {"portable", CPU_FORCE_DEFAULT, portable_matrix_set_identity,
                                 portable_matrix_set_translate, portable_matrix_set_scale,
                                 portable_matrix_transpose, portable_matrix_transpose2,
                                 portable_mult_matrix_matrix_lo, portable_mult_matrix_matrix_ro,
                                 portable_mult_matrix_matrix_ro, portable_mult_point_matrix,
                                 portable_mult_point_matrix_fast, portable_mult_normal_matrix_fast,
                                 portable_matrix_get_inverse};
    // The x87 row keeps the portable inverse, and here as in the portable row the no slot shares
    // the ro kernel.
    const expected_t x87 = {"fpu", CPU_FPU, x87_matrix_set_identity, x87_matrix_set_translate,
                            x87_matrix_set_scale, x87_matrix_transpose, x87_matrix_transpose2,
                            x87_mult_matrix_matrix_lo, x87_mult_matrix_matrix_ro, x87_mult_matrix_matrix_ro,
                            x87_mult_point_matrix, x87_mult_point_matrix_fast, x87_mult_normal_matrix_fast,
                            portable_matrix_get_inverse};
    // Four portable rows and five x87 rows. The lines below patch just what differs, so rows 0 and
    // 4 stay as the plain base cases.
    expected_t cases[] = {portable, portable, portable, portable, x87, x87, x87, x87, x87};
    cases[1].name = "no fpu";
    // Without CPU_FPU the other bits select nothing: MMX, SSE and SSE2 together still give the
    // portable row.
    cases[1].features = CPU_MMX | CPU_SSE | CPU_SSE2;
    cases[2].name = "forced with every feature";
    // All bits set includes CPU_FORCE_DEFAULT, which has to win over every processor feature in
    // the word.
    cases[2].features = 0xffffffffu;
    cases[3].name = "nothing";
    cases[3].features = 0;
    cases[5].name = "fpu+mmx";
    cases[5].features = CPU_FPU | CPU_MMX;
    // MMX changes a single slot, the identity setter.
    cases[5].identity = x87_mmx_matrix_set_identity;
    cases[6].name = "fpu+sse";
    cases[6].features = CPU_FPU | CPU_SSE;
    cases[7].name = "fpu+mmx+sse";
    cases[7].features = CPU_FPU | CPU_MMX | CPU_SSE;
    cases[7].identity = x87_mmx_matrix_set_identity;
    // SSE replaces the products, three of the vector kernels and the inverse, while setters and
    // transposes stay x87. One SSE product serves lo, ro and no, so that kernel has to tolerate
    // dst being either operand.
    for (expected_t* c : {&cases[6], &cases[7]}) {
        c->lo = c->ro = c->no = sse_mult_matrix_matrix;
        c->point = sse_mult_point_matrix;
        c->point_fast = sse_mult_point_matrix_fast;
        c->normal_fast = sse_mult_normal_matrix_fast;
        c->inverse = sse_matrix_get_inverse;
    }
    cases[8].name = "fpu+3dnow+sse2 (no sse)";
    cases[8].features = CPU_FPU | CPU_3DNOW | CPU_SSE2;

    // Nothing in this loop resets the slots between rows. Row 8, which has no SSE, follows row 7,
    // which has it, so the loop also shows that an install replaces SSE pointers left by an
    // earlier one.
    for (const expected_t& c : cases) {
        SCOPED_TRACE(c.name);
        matrix_kernels_install(c.features);
        EXPECT_EQ(c.identity, matrix_set_identity);
        EXPECT_EQ(c.translate, matrix_set_translate);
        EXPECT_EQ(c.scale, matrix_set_scale);
        EXPECT_EQ(c.transpose, matrix_transpose);
        EXPECT_EQ(c.transpose2, matrix_transpose2);
        EXPECT_EQ(c.lo, mult_matrix_matrix_lo);
        EXPECT_EQ(c.ro, mult_matrix_matrix_ro);
        EXPECT_EQ(c.no, mult_matrix_matrix_no);
        EXPECT_EQ(c.point, _mult_point_matrix);
        EXPECT_EQ(c.point_fast, _mult_point_matrix_fast);
        EXPECT_EQ(c.normal_fast, _mult_normal_matrix_fast);
        EXPECT_EQ(c.inverse, matrix_get_inverse);
        // The slots without variants always hold their portable kernel.
        EXPECT_EQ(portable_matrix_set_translate_inv, matrix_set_translate_inv);
        EXPECT_EQ(portable_matrix_set_const_scale, matrix_set_const_scale);
        EXPECT_EQ(portable_matrix_set_rotate, matrix_set_rotate);
        EXPECT_EQ(portable_matrix_set_rotate_inv, matrix_set_rotate_inv);
        EXPECT_EQ(portable_matrix_set_quat, matrix_set_quat);
        EXPECT_EQ(portable_matrix_set_mirror, matrix_set_mirror);
        EXPECT_EQ(portable_mult_point_matrix_z, _mult_point_matrix_z);
        EXPECT_EQ(portable_mult_normal_matrix, _mult_normal_matrix);
        EXPECT_EQ(portable_mult_vector_matrix, _mult_vector_matrix);
        EXPECT_EQ(portable_mult_vector_matrix, _mult_vector_matrix_fast);
    }
}

// Separates the two ways to install on x86-64: a detected word leaves out the x87 variants, while
// the same word given explicitly brings them in.
TEST_F(matrix_slots, detection_on_x86_64_keeps_the_portable_kernels_under_the_sse_ones)
{
#if defined(__x86_64__)
    // SSE2 is always there and the compiled portable kernels beat the x87 stack: detection
    // installs no x87 variant, and the SSE variants where a slot has one.
    init_cpu_trampoline(CPU_MODE_DETECT, false);
    // The expectations below name SSE kernels, so the test stops here if the processor word lacks
    // the bit.
    ASSERT_NE(identify_cpu() & CPU_SSE, 0u);
    EXPECT_EQ(portable_matrix_set_identity, matrix_set_identity);
    EXPECT_EQ(portable_matrix_set_translate, matrix_set_translate);
    EXPECT_EQ(portable_matrix_set_scale, matrix_set_scale);
    EXPECT_EQ(portable_matrix_transpose, matrix_transpose);
    EXPECT_EQ(portable_matrix_transpose2, matrix_transpose2);
    EXPECT_EQ(sse_mult_matrix_matrix, mult_matrix_matrix_lo);
    EXPECT_EQ(sse_mult_matrix_matrix, mult_matrix_matrix_ro);
    EXPECT_EQ(sse_mult_matrix_matrix, mult_matrix_matrix_no);
    EXPECT_EQ(sse_mult_point_matrix, _mult_point_matrix);
    EXPECT_EQ(sse_mult_point_matrix_fast, _mult_point_matrix_fast);
    EXPECT_EQ(sse_mult_normal_matrix_fast, _mult_normal_matrix_fast);
    EXPECT_EQ(sse_matrix_get_inverse, matrix_get_inverse);
    EXPECT_EQ(portable_mult_normal_matrix, _mult_normal_matrix);
    EXPECT_EQ(portable_mult_point_matrix_z, _mult_point_matrix_z);
    EXPECT_EQ(portable_mult_vector_matrix, _mult_vector_matrix);
    EXPECT_EQ(portable_matrix_set_rotate, matrix_set_rotate);
    // Without SSE in the detected word only the portable kernels are left.
    matrix_kernels_install_detected(CPU_FPU | CPU_MMX | CPU_CMOV);
    EXPECT_EQ(portable_matrix_set_identity, matrix_set_identity);
    EXPECT_EQ(portable_mult_matrix_matrix_ro, mult_matrix_matrix_no);
    EXPECT_EQ(portable_mult_point_matrix_fast, _mult_point_matrix_fast);
    // The force bit also wins on the detected path, although SSE is present in the word.
    matrix_kernels_install_detected(CPU_FORCE_DEFAULT | CPU_FPU | CPU_SSE);
    EXPECT_EQ(portable_matrix_get_inverse, matrix_get_inverse);
    // The same word given explicitly still reaches the x87 variants.
    init_cpu_trampoline(identify_cpu(), false);
    // Which identity setter is right depends on whether the processor running the test reports
    // MMX, so both are accepted.
    EXPECT_TRUE(x87_matrix_set_identity == matrix_set_identity || x87_mmx_matrix_set_identity == matrix_set_identity);
    EXPECT_EQ(x87_matrix_transpose, matrix_transpose);
    EXPECT_EQ(sse_mult_point_matrix_fast, _mult_point_matrix_fast);
#else
    GTEST_SKIP() << "the detected installation differs only on x86-64";
#endif
}

TEST_F(matrix_slots, dispatch_mode_two_installs_the_x87_kernels)
{
    // The first argument takes a feature word as well as a mode constant. CPU_FPU goes in as a
    // word here; the second call then has to replace the x87 kernels it installed.
    init_cpu_trampoline(CPU_FPU, false);
    EXPECT_EQ(x87_mult_matrix_matrix_ro, mult_matrix_matrix_no);
    EXPECT_EQ(x87_mult_point_matrix, _mult_point_matrix);
    init_cpu_trampoline(CPU_MODE_DEFAULT, false);
    EXPECT_EQ(portable_mult_matrix_matrix_ro, mult_matrix_matrix_no);
}

// Runs a product slot with dst separate, dst = a (lo) and dst = b (ro).
void check_products(const mat4_t& a, const mat4_t& b, const mat4_t& portable_result)
{
    // The reference is formed in double, so its own rounding is negligible beside that of the
    // float kernels.
    double expected[16];
    reference_product(expected, a, b);
    struct run_t {
        const char* name;
        mult_matrix_matrix_fn slot;
        int alias;  // 0 none, 1 dst = a, 2 dst = b
    };
    // Each slot is run only with the aliasing it permits: lo may overwrite its first operand, ro
    // its second, and no is given a separate destination.
    const run_t runs[] = {{"no", mult_matrix_matrix_no, 0}, {"lo", mult_matrix_matrix_lo, 0},
                          {"ro", mult_matrix_matrix_ro, 0}, {"lo with dst = a", mult_matrix_matrix_lo, 1},
                          {"ro with dst = b", mult_matrix_matrix_ro, 2}};
    for (const run_t& run : runs) {
        SCOPED_TRACE(run.name);
        // Fresh copies for each run, because an aliased run overwrites left or right and would
        // spoil the operands of the next one.
        mat4_t left = a, right = b, separate;
        mat4_t* dst = run.alias == 1 ? &left : (run.alias == 2 ? &right : &separate);
        run.slot(dst, left, right);
        for (int e = 0; e < 16; ++e) {
            // The element number splits into row and column: e = 7 is row 1, column 3.
            const double magnitude = product_magnitude(a, b, e / 4, e % 4);
            EXPECT_TRUE(near_float(expected[e], dst->m[e], magnitude)) << "element " << e;
            // Each of the two float results may miss the exact value by the allowance for
            // magnitude, so their distance from each other may be twice that.
            EXPECT_TRUE(near_float(portable_result.m[e], dst->m[e], 2 * magnitude)) << "element " << e;
        }
    }
}

TEST_F(matrix_slots, every_product_kernel_matches_the_reference)
{
    for (const feature_word_t& word : feature_words) {
        SCOPED_TRACE(word.name);
        for (const named_matrix_t& a : matrix_table)
            for (const named_matrix_t& b : matrix_table) {
                SCOPED_TRACE(std::string(a.name) + " -> " + b.name);
                mat4_t portable_result;
                // The portable kernel is called directly, not through a slot, so this result does
                // not depend on which word is installed.
                portable_mult_matrix_matrix_ro(&portable_result, a.m, b.m);
                matrix_kernels_install(word.features);
                check_products(a.m, b.m, portable_result);
            }
    }
}

TEST_F(matrix_slots, product_applies_its_first_operand_first)
{
    const mat4_t translate = {{1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    const mat4_t scale = {{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}};
    for (const feature_word_t& word : feature_words) {
        SCOPED_TRACE(word.name);
        matrix_kernels_install(word.features);
        mat4_t ts, st;
        mult_matrix_matrix_no(&ts, translate, scale);
        mult_matrix_matrix_no(&st, scale, translate);
        // The origin picks up only the last column of a matrix, so m[3] of the product is the x to
        // which the origin is moved, and the two orders give different values.
        EXPECT_EQ(2.0f, ts.m[3]);  // (0, 0, 0) -> (1, 0, 0) -> (2, 0, 0)
        EXPECT_EQ(1.0f, st.m[3]);  // (0, 0, 0) -> (0, 0, 0) -> (1, 0, 0)
    }
}

// A vertex with other data around the position, to check strides and untouched bytes.
struct vertex_t {
    // The guards enclose both vectors, and with a stride of sizeof(vertex_t) the after of one
    // vertex borders on the before of the next. A kernel that writes a fourth float past out would
    // change after.
    float before;
    vec3_t in;
    vec3_t out;
    float after;
};

void fill_vertices(vertex_t* v, unsigned count)
{
    // out starts at (-5, -5, -5), so that a vertex the kernel skips shows up as a wrong result.
    // count must not exceed the length of point_table.
    for (unsigned i = 0; i < count; ++i) v[i] = {-77.0f, point_table[i], vec3_t(-5, -5, -5), 88.0f};
}

// Computes the expected vector in double and compares it by component. The flags describe the
// kernel: whether the translation column counts, whether the result is divided by w', and whether
// w' has three or four terms.
void expect_point_result(const mat4_t& m, const vec3_t& p, const vec3_t& got, bool with_translation,
                         bool divide, int w_row_terms)
{
    double mag[3], mag_w;
    const double wt = with_translation ? 1.0 : 0.0;
    double r[3];
    for (int k = 0; k < 3; ++k) r[k] = reference_row(m, k, p, wt, &mag[k]);
    double w = reference_row(m, 3, p, w_row_terms == 4 ? 1.0 : 0.0, &mag_w);
    // A kernel that does not divide, and one that meets w' = 0, both return the plain row sums.
    // Dividing by 1 expresses this, and mag_w = 0 removes the divisor's share of the allowed
    // error.
    if (!divide || w == 0.0) {
        w = 1.0;
        mag_w = 0.0;
    }
    const float got_c[3] = {got.x, got.y, got.z};
    for (int k = 0; k < 3; ++k) {
        const double expected = r[k] / w;
        // The error of a quotient r/w is about the error of r over |w|, plus |r/w| times the error
        // of w over |w|. With r = 6, w = 2, mag = 8 and mag_w = 4 the expected value is 3 and the
        // magnitude 8/2 + 3*4/2 = 10.
        const double magnitude = mag[k] / std::fabs(w) + std::fabs(expected) * mag_w / std::fabs(w);
        EXPECT_TRUE(near_float(expected, got_c[k], magnitude)) << "component " << k;
    }
}

TEST_F(matrix_slots, point_and_normal_kernels_match_the_reference_with_strides)
{
    constexpr unsigned count = sizeof(point_table) / sizeof(point_table[0]);
    struct kernel_t {
        const char* name;
        // The address of the slot, not its content: the table is built before the loop installs
        // the feature words, and a copied function pointer would go on testing the kernel that was
        // installed first.
        mult_point_matrix_fn* slot;
        bool translation, divide;
        int w_terms;
    };
    // The normal rows drop the translation and use three terms for w', as a direction has no
    // fourth coordinate of 1. For the fast rows w_terms has no effect on the expected value.
    const kernel_t kernels[] = {{"point", &_mult_point_matrix, true, true, 4},
                                {"point fast", &_mult_point_matrix_fast, true, false, 4},
                                {"normal", &_mult_normal_matrix, false, true, 3},
                                {"normal fast", &_mult_normal_matrix_fast, false, false, 3}};
    for (const feature_word_t& word : feature_words) {
        SCOPED_TRACE(word.name);
        matrix_kernels_install(word.features);
        for (const named_matrix_t& m : matrix_table) {
            SCOPED_TRACE(m.name);
            for (const kernel_t& k : kernels) {
                SCOPED_TRACE(k.name);
                vertex_t v[count];
                fill_vertices(v, count);
                (*k.slot)(&v[0].out, &v[0].in, m.m, count, sizeof(vertex_t), sizeof(vertex_t));
                for (unsigned i = 0; i < count; ++i) {
                    SCOPED_TRACE(i);
                    expect_point_result(m.m, v[i].in, v[i].out, k.translation, k.divide, k.w_terms);
                    EXPECT_EQ(-77.0f, v[i].before);
                    EXPECT_EQ(88.0f, v[i].after);
                }
                // In place over a packed array gives the same results.
                vec3_t packed[count];
                // Source and destination are the same array here, so a kernel has to read x, y and
                // z of an element before it writes any of them.
                for (unsigned i = 0; i < count; ++i) packed[i] = point_table[i];
                (*k.slot)(packed, packed, m.m, count, sizeof(vec3_t), sizeof(vec3_t));
                // Compared without a tolerance: the same kernel ran on the same numbers, and
                // neither the stride nor the aliasing may alter its arithmetic.
                for (unsigned i = 0; i < count; ++i) EXPECT_EQ(v[i].out, packed[i]) << i;
            }
        }
    }
}

TEST_F(matrix_slots, z_and_vector_kernels_match_the_reference)
{
    constexpr unsigned count = sizeof(point_table) / sizeof(point_table[0]);
    // There is no loop over feature words here, since these slots hold the same portable kernels
    // for each word in the installation table above.
    for (const named_matrix_t& m : matrix_table) {
        SCOPED_TRACE(m.name);
        // Two floats per point with a stride of 8 bytes: the kernel fills the even entries, and
        // the odd ones must keep their -3.
        float z[2 * count];
        std::fill(z, z + 2 * count, -3.0f);
        _mult_point_matrix_z(z, point_table, m.m, count, 2 * sizeof(float), sizeof(vec3_t));
        vec4_t in[count], out[count];
        // w alternates between -2 and 0.5, so a kernel that took it as 1 or ignored it would be
        // wrong for any row with a non-zero fourth column.
        for (unsigned i = 0; i < count; ++i) in[i] = vec4_t(point_table[i], i % 2 ? 0.5f : -2.0f);
        _mult_vector_matrix(out, in, m.m, count, sizeof(vec4_t), sizeof(vec4_t));
        vec4_t fast[count];
        _mult_vector_matrix_fast(fast, in, m.m, count, sizeof(vec4_t), sizeof(vec4_t));
        for (unsigned i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            double mag;
            const double ez = reference_row(m.m, 2, point_table[i], 1.0, &mag);
            EXPECT_TRUE(near_float(ez, z[2 * i], mag));
            EXPECT_EQ(-3.0f, z[2 * i + 1]);
            const float got[4] = {out[i].x, out[i].y, out[i].z, out[i].w};
            for (int r = 0; r < 4; ++r) {
                const double e = reference_row(m.m, r, point_table[i], in[i].w, &mag);
                EXPECT_TRUE(near_float(e, got[r], mag)) << "row " << r;
            }
            // Exact equality holds because both slots contain the same kernel. A separate fast
            // variant with another order of operations would need a tolerance here.
            EXPECT_EQ(out[i], fast[i]);
        }
    }
}

TEST_F(matrix_slots, zero_count_writes_nothing)
{
    for (const feature_word_t& word : feature_words) {
        SCOPED_TRACE(word.name);
        matrix_kernels_install(word.features);
        const vec3_t src(1, 2, 3);
        vec3_t dst(9, 9, 9);
        // A kernel whose loop tested the count after its body would still write one element, and
        // the 9s would be lost.
        _mult_point_matrix(&dst, &src, matrix_table[4].m, 0, 12, 12);
        _mult_point_matrix_fast(&dst, &src, matrix_table[4].m, 0, 12, 12);
        _mult_normal_matrix_fast(&dst, &src, matrix_table[4].m, 0, 12, 12);
        EXPECT_EQ(vec3_t(9, 9, 9), dst);
    }
}

TEST_F(matrix_slots, point_with_w_of_zero_comes_back_undivided)
{
    const mat4_t& perspective = matrix_table[7].m;
    const vec3_t on_eye_plane(1, 2, 0);  // w' = -z = 0
    for (const feature_word_t& word : feature_words) {
        SCOPED_TRACE(word.name);
        matrix_kernels_install(word.features);
        vec3_t out;
        _mult_point_matrix(&out, &on_eye_plane, perspective, 1, 12, 12);
        EXPECT_TRUE(std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z));
        // Dividing by w' = 0 would make x and y infinite. The expected numbers are the undivided
        // row sums, compared without a tolerance.
        EXPECT_EQ(vec3_t(1.5f, 4.0f, -0.2002f), out);
    }
}

TEST_F(matrix_slots, normal_through_an_affine_matrix_is_not_scaled)
{
    const mat4_t& affine = matrix_table[3].m;
    const vec3_t n(0.5f, -1, 2);
    vec3_t out, fast;
    _mult_normal_matrix(&out, &n, affine, 1, 12, 12);
    _mult_normal_matrix_fast(&fast, &n, affine, 1, 12, 12);
    // The last row of an affine matrix is 0, 0, 0, 1, and the normal kernel leaves the 1 out of
    // w'. So w' is 0, no division takes place, and the result must equal that of the fast kernel.
    EXPECT_EQ(vec3_t(4, -3, -0.25f), out);
    EXPECT_EQ(out, fast);
}

TEST_F(matrix_slots, setters_write_every_element)
{
    const vec3_t t(1.5f, -2, 300);
    for (const feature_word_t& word : feature_words) {
        SCOPED_TRACE(word.name);
        matrix_kernels_install(word.features);
        mat4_t m;
        // NaN compares unequal to every value, itself included, so an element that a setter
        // forgets makes the comparison fail.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // Has to run before each setter. Otherwise the elements the setters share, such as the 1
        // in m[15], would still be right from the previous call and hide an omission.
        const auto garbage = [&] { std::fill(m.m, m.m + 16, nan); };
        garbage();
        matrix_set_identity(&m);
        EXPECT_EQ((mat4_t{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}), m);
        garbage();
        matrix_set_translate(&m, t);
        EXPECT_EQ((mat4_t{{1, 0, 0, 1.5f, 0, 1, 0, -2, 0, 0, 1, 300, 0, 0, 0, 1}}), m);
        garbage();
        matrix_set_translate_inv(&m, t);
        EXPECT_EQ((mat4_t{{1, 0, 0, -1.5f, 0, 1, 0, 2, 0, 0, 1, -300, 0, 0, 0, 1}}), m);
        garbage();
        matrix_set_scale(&m, t);
        EXPECT_EQ((mat4_t{{1.5f, 0, 0, 0, 0, -2, 0, 0, 0, 0, 300, 0, 0, 0, 0, 1}}), m);
        garbage();
        matrix_set_const_scale(&m, 4);
        EXPECT_EQ((mat4_t{{4, 0, 0, 0, 0, 4, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}}), m);
    }
}

TEST_F(matrix_slots, transposes_swap_rows_and_columns)
{
    for (const feature_word_t& word : feature_words) {
        SCOPED_TRACE(word.name);
        matrix_kernels_install(word.features);
        for (const named_matrix_t& m : matrix_table) {
            SCOPED_TRACE(m.name);
            // The in-place form must save one element of each pair before it overwrites the other,
            // so it is checked against the form with a separate destination.
            mat4_t in_place = m.m, copy;
            matrix_transpose(&in_place);
            matrix_transpose2(&copy, m.m);
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) EXPECT_EQ(m.m.m[4 * j + i], copy.m[4 * i + j]);
            EXPECT_EQ(copy, in_place);
        }
    }
}

TEST_F(matrix_slots, inverse_undoes_every_invertible_matrix)
{
    const mat4_t identity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    for (const feature_word_t& word : feature_words) {
        SCOPED_TRACE(word.name);
        matrix_kernels_install(word.features);
        for (const named_matrix_t& m : matrix_table) {
            SCOPED_TRACE(m.name);
            mat4_t inverse, in_place = m.m, portable;
            ASSERT_TRUE(matrix_get_inverse(&inverse, m.m));
            // With dst the same as the source, the kernel must have read all it needs of the
            // matrix before its first write.
            ASSERT_TRUE(matrix_get_inverse(&in_place, in_place));
            EXPECT_EQ(inverse, in_place);
            // Every variant forms the same cofactors in the same order.
            ASSERT_TRUE(portable_matrix_get_inverse(&portable, m.m));
            // Exact equality, because float sums depend on their order. Whoever reorders the terms
            // in one variant has to reorder them in the others too.
            EXPECT_EQ(portable, inverse);
            double product[16];
            reference_product(product, m.m, inverse);
            // The product is formed in double, so the deviation from the identity comes almost
            // wholly from the float inverse. The bound is absolute, not relative to the size of
            // the elements.
            for (int e = 0; e < 16; ++e) EXPECT_NEAR(identity.m[e], product[e], 2e-3) << "element " << e;
        }
    }
}

// The adjugate in double from 3x3 minors: adj[c][r] = (-1)^(r+c) * minor(r, c).
void reference_adjugate(double* adj, const mat4_t& m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // Collects the nine elements outside row r and column c, row by row, and expands their
            // determinant along the first row. The result is stored transposed: r = 2, c = 3 gives
            // the sign -1 and goes to element 4*3 + 2 = 14.
            double minor[9];
            int n = 0;
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    if (i != r && j != c) minor[n++] = m.m[4 * i + j];
            const double det = minor[0] * (minor[4] * minor[8] - minor[5] * minor[7]) -
                               minor[1] * (minor[3] * minor[8] - minor[5] * minor[6]) +
                               minor[2] * (minor[3] * minor[7] - minor[4] * minor[6]);
            adj[4 * c + r] = ((r + c) % 2 ? -1.0 : 1.0) * det;
        }
}

TEST_F(matrix_slots, singular_inverse_fails_and_leaves_the_adjugate)
{
    // The entries of both matrices are small integers, so products and sums are exact in float and
    // the determinant comes out as exactly 0. With fractions, rounding could leave a tiny non-zero
    // value and the inverse would not report failure.
    const mat4_t singular = {{1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 5, -2, 3, 0, 1, 1}};  // row 1 = 2 * row 0
    const mat4_t rank_three = {{1, 0, 0, 3, 0, 1, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1}};
    for (const feature_word_t& word : feature_words) {
        SCOPED_TRACE(word.name);
        matrix_kernels_install(word.features);
        for (const mat4_t* m : {&singular, &rank_three}) {
            mat4_t dst;
            EXPECT_FALSE(matrix_get_inverse(&dst, *m));
            double adj[16];
            reference_adjugate(adj, *m);
            // On failure dst holds the cofactors before any division by the determinant, which
            // callers can observe and each variant has to reproduce.
            for (int e = 0; e < 16; ++e) EXPECT_NEAR(adj[e], dst.m[e], 1e-4) << "element " << e;
        }
    }
    // The adjugate of a rank 3 matrix is not zero: dst is not the identity either.
    mat4_t dst;
    matrix_get_inverse(&dst, rank_three);
    // Element 11 comes from r = 3, c = 2: the minor of rows 0 to 2 and columns 0, 1, 3 has
    // determinant 1, and the sign for r + c = 5 is -1.
    EXPECT_EQ(-1.0f, dst.m[11]);
}

TEST_F(matrix_slots, rotation_setters_follow_the_quaternion_convention)
{
    mat4_t m;
    matrix_set_rotate(&m, vec3_t(0, 0, 0));
    EXPECT_EQ((mat4_t{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}), m);

    // Three different non-zero angles, so that exchanged axes or another order of the turns gives
    // a different matrix.
    const vec3_t angles(10, 20, 30);
    quat_t q;
    q.set_ypr(angles);
    mat4_t expected, inverse, transposed;
    q.get_matrix(&expected);
    matrix_set_rotate(&m, angles);
    EXPECT_TRUE(near_matrix(expected, m, 1e-6f));
    matrix_set_rotate_inv(&inverse, angles);
    // The inverse of a rotation matrix is its transpose, which gives an expected value that does
    // not come from the function under test.
    matrix_transpose2(&transposed, m);
    EXPECT_TRUE(near_matrix(transposed, inverse, 1e-6f));
    matrix_set_quat(&m, q);
    // No tolerance: matrix_set_quat has to give the very same floats as get_matrix.
    EXPECT_EQ(expected, m);
}

TEST_F(matrix_slots, mirror_reflects_in_the_plane)
{
    // The plane is (normal, d) with normal·p + d = 0. The point at y = 5 lies 3 above y = 2 and
    // must land 3 below it, at 5 - 2*3 = -1.
    const vec4_t plane_y2(0, 1, 0, -2);  // y = 2
    mat4_t m, twice;
    matrix_set_mirror(&m, plane_y2);
    const vec3_t p(1, 5, 3);
    vec3_t out;
    _mult_point_matrix(&out, &p, m, 1, 12, 12);
    EXPECT_EQ(vec3_t(1, -1, 3), out);

    // The reflection moves p by -2*(n·p + d)*n, which is right only for a normal of length 1,
    // hence 1/sqrt(3) for each component. Reflecting twice must then restore every point, so the
    // translation part has to cancel as well.
    const float s = 1.0f / std::sqrt(3.0f);
    const vec4_t slanted(s, s, s, -1);
    matrix_set_mirror(&m, slanted);
    mult_matrix_matrix(&twice, m, m);
    EXPECT_TRUE(near_matrix((mat4_t{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}), twice, 1e-6f));
}

}  // namespace
}  // namespace zelvo
