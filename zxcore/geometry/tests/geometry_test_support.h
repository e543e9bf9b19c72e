// Shared pieces of the geometry tests: tolerant comparisons of vectors and matrices that
// print what differed, and a few builders.
#pragma once

#include <cmath>

#include <gtest/gtest.h>

#include "zxcore/math/mat_sq.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxcore/math/quat.h"
#include "zxcore/math/vec.h"

namespace zelvo::geometry_test {

// Compares each component separately, with a difference equal to the tolerance still passing. A
// NaN makes the comparison false and so fails. Returning an AssertionResult lets EXPECT_TRUE print
// both vectors.
inline ::testing::AssertionResult near_vec(const vec3_t& expected, const vec3_t& got, float tolerance = 1e-5f)
{
    if (std::fabs(expected.x - got.x) <= tolerance && std::fabs(expected.y - got.y) <= tolerance &&
        std::fabs(expected.z - got.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << expected.x << ", " << expected.y << ", " << expected.z
                                         << "), got (" << got.x << ", " << got.y << ", " << got.z << ")";
}

inline ::testing::AssertionResult near_vec4(const vec4_t& expected, const vec4_t& got, float tolerance = 1e-5f)
{
    // The negated <= matters: a NaN difference fails it, whereas a plain > test would let NaN
    // through.
    for (unsigned i = 0; i < 4; ++i)
        if (!(std::fabs(expected[i] - got[i]) <= tolerance))
            return ::testing::AssertionFailure()
                   << "expected (" << expected.x << ", " << expected.y << ", " << expected.z << ", " << expected.w
                   << "), got (" << got.x << ", " << got.y << ", " << got.z << ", " << got.w << ")";
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult near_matrix(const mat4_t& expected, const mat4_t& got, float tolerance = 1e-5f)
{
    // Walks the 16 elements as a flat array and stops at the first mismatch, so the message gives
    // one index even when several elements differ.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(expected.m[i] - got.m[i]) <= tolerance))
            return ::testing::AssertionFailure()
                   << "element " << i << ": expected " << expected.m[i] << ", got " << got.m[i];
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult finite_vec(const vec4_t& v)
{
    // Rejects infinities as well as NaN, and reports the first bad component.
    for (unsigned i = 0; i < 4; ++i)
        if (!std::isfinite(v[i])) return ::testing::AssertionFailure() << "component " << i << " is " << v[i];
    return ::testing::AssertionSuccess();
}

inline mat4_t identity_matrix()
{
    mat4_t m;
    matrix_set_identity(&m);
    return m;
}

// Wraps quat_t::set so a rotation can be written inside an expression. The angle is in degrees,
// and the axis is passed on as given; some tests use one that is not unit length, such as (1, 2,
// 3).
inline quat_t axis_angle(float x, float y, float z, float degrees)
{
    quat_t q;
    return q.set(vec3_t(x, y, z), degrees);
}

inline vec3_t transform_point(const mat4_t& m, const vec3_t& p)
{
    vec3_t out;
    // The kernel works on arrays, so one point is passed as a count of 1 with the strides set to
    // the size of vec3_t. The matrix's translation is applied, which is why directions can be read
    // this way only from frames without one.
    _mult_point_matrix(&out, &p, m, 1, sizeof(vec3_t), sizeof(vec3_t));
    return out;
}

// x', y', z', w' of the point through the full matrix, without the division.
inline vec4_t transform_homogeneous(const mat4_t& m, const vec3_t& p)
{
    const vec4_t v(p, 1.0f);
    vec4_t out;
    _mult_vector_matrix(&out, &v, m, 1, sizeof(vec4_t), sizeof(vec4_t));
    return out;
}

}  // namespace zelvo::geometry_test
