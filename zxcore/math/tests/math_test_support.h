// Shared pieces of the mathematics tests: matrices and points to run kernels on, a double
// reference of the transforms, the feature words that select each kernel variant, and a
// fixture that puts the detected kernels back afterwards.
#pragma once

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "zxcore/math/mat_sq.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxcore/math/quat.h"
#include "zxcore/math/vec.h"
#include "zxcore/system/dispatch.h"

namespace zelvo::math_test {

struct named_matrix_t {
    const char* name;
    mat4_t m;
};

// Affine and projective matrices of several magnitudes, with negative and zero elements.
inline const named_matrix_t matrix_table[] = {
    {"identity", {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}},
    {"translation", {{1, 0, 0, 5, 0, 1, 0, -3, 0, 0, 1, 2.5f, 0, 0, 0, 1}}},
    {"rotation z 30", {{0.8660254f, -0.5f, 0, 0, 0.5f, 0.8660254f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}},
    {"scaled rotation", {{0, 0, 2, 1, 0, 3, 0, -7, -0.5f, 0, 0, 4, 0, 0, 0, 1}}},
    {"general", {{1.5f, -2.25f, 0.75f, 10, 3.125f, 0.5f, -1, -20, -0.25f, 4, 2, 30, 0.1f, -0.2f, 0.3f, 1.25f}}},
    {"large", {{1200, -350, 80, 5000, 45, 960, -700, -1e4f, -3, 12, 2500, 7500, 0, 0, 0, 1}}},
    {"tiny", {{1e-3f, 2e-4f, -5e-4f, 1e-5f, 3e-4f, -1e-3f, 2e-3f, 0, 0, 4e-4f, 1e-3f, -2e-5f, 0, 0, 0, 1e-3f}}},
    {"perspective", {{1.5f, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1.002f, -0.2002f, 0, 0, -1, 0}}},
};

inline const vec3_t point_table[] = {
    {0, 0, 0}, {1, 2, 3}, {-4.5f, 0.25f, -9}, {100, -250, 75}, {1e-3f, -2e-3f, 5e-4f}, {-1, -1, -10},
};

// result[4i+j] = sum over k of b[4i+k]*a[4k+j], in double.
inline void reference_product(double* out, const mat4_t& a, const mat4_t& b)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += double(b.m[4 * i + k]) * a.m[4 * k + j];
            out[4 * i + j] = sum;
        }
}

// The size of the terms of a product element: the rounding of a float sum is relative
// to it, not to the (possibly cancelled) result.
inline double product_magnitude(const mat4_t& a, const mat4_t& b, int i, int j)
{
    double sum = 0;
    for (int k = 0; k < 4; ++k) sum += std::fabs(double(b.m[4 * i + k]) * a.m[4 * k + j]);
    return sum;
}

// Row r of m applied to (x, y, z, w) in double, and the size of its terms.
inline double reference_row(const mat4_t& m, int r, const vec3_t& p, double w, double* magnitude)
{
    const double terms[4] = {double(m.m[4 * r]) * p.x, double(m.m[4 * r + 1]) * p.y, double(m.m[4 * r + 2]) * p.z,
                             double(m.m[4 * r + 3]) * w};
    *magnitude = std::fabs(terms[0]) + std::fabs(terms[1]) + std::fabs(terms[2]) + std::fabs(terms[3]);
    return terms[0] + terms[1] + terms[2] + terms[3];
}

// Float rounding of a sum of a few terms, with room for one more rounding step.
constexpr double TOLERANCE = 4e-6;

inline ::testing::AssertionResult near_float(double expected, float got, double magnitude)
{
    const double limit = TOLERANCE * magnitude + 1e-30;
    if (std::fabs(expected - got) <= limit) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << expected << ", got " << got << " (limit " << limit << ")";
}

inline ::testing::AssertionResult near_matrix(const mat4_t& expected, const mat4_t& got, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(expected.m[i] - got.m[i]) <= tolerance))
            return ::testing::AssertionFailure()
                   << "element " << i << ": expected " << expected.m[i] << ", got " << got.m[i];
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult near_vec(const vec3_t& expected, const vec3_t& got, float tolerance)
{
    if (std::fabs(expected.x - got.x) <= tolerance && std::fabs(expected.y - got.y) <= tolerance &&
        std::fabs(expected.z - got.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << expected.x << ", " << expected.y << ", " << expected.z
                                         << "), got (" << got.x << ", " << got.y << ", " << got.z << ")";
}

// q and -q are the same rotation.
inline ::testing::AssertionResult same_rotation(const quat_t& expected, const quat_t& got, float tolerance)
{
    const float d = expected.w * got.w + expected.x * got.x + expected.y * got.y + expected.z * got.z;
    const float s = d < 0 ? -1.0f : 1.0f;
    if (std::fabs(expected.w - s * got.w) <= tolerance && std::fabs(expected.x - s * got.x) <= tolerance &&
        std::fabs(expected.y - s * got.y) <= tolerance && std::fabs(expected.z - s * got.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << expected.w << ", " << expected.x << ", " << expected.y
                                         << ", " << expected.z << "), got (" << got.w << ", " << got.x << ", "
                                         << got.y << ", " << got.z << ")";
}

struct feature_word_t {
    const char* name;
    uint32_t features;
};

// Every combination that selects a different set of kernels.
inline const feature_word_t feature_words[] = {
    {"portable", CPU_FORCE_DEFAULT},
    {"none", 0},
    {"fpu", CPU_FPU},
    {"fpu+mmx", CPU_FPU | CPU_MMX},
    {"fpu+sse", CPU_FPU | CPU_SSE},
    {"fpu+mmx+sse", CPU_FPU | CPU_MMX | CPU_SSE | CPU_SSE2},
    {"forced with all bits", 0xffffffffu},
};

// Installs kernels freely in its tests and restores the detected ones afterwards.
class kernel_fixture_t : public ::testing::Test {
protected:
    void TearDown() override { init_cpu_trampoline(CPU_MODE_DETECT, false); }
};

}  // namespace zelvo::math_test
