// The SSE matrix kernels, in single precision.
//
// The product loads all of a first; then each row of dst is formed from one row of b (read
// completely before the row is stored) against the rows of a, so dst may be a, b or
// neither and the one function serves all three product slots.
//
// The point and normal kernels transform one element at a time with the matrix's columns
// held in registers; each element is read whole before its result is stored, and exactly
// its 12 bytes are written, so in-place and interleaved arrays work as with the portable
// kernels. Their sums run in the portable kernels' order, so the results are the same.
//
// The inverse forms the same cofactors as the portable kernel, four at a time, with the
// same operations in the same order, and so gives the same matrix.
#include <cstddef>
#include <emmintrin.h>
#include <xmmintrin.h>

#include "zxcore/math/matrix_kernel_variants.h"

namespace zelvo {

namespace {

// The lanes (v[i0], v[i1], v[i2], v[i3]).
#define ZX_LANES(v, i0, i1, i2, i3) _mm_shuffle_ps((v), (v), _MM_SHUFFLE(i3, i2, i1, i0))

const char* byte_at(const void* base, unsigned i, unsigned stride)
{
    return static_cast<const char*>(base) + static_cast<size_t>(i) * stride;
}

char* byte_at(void* base, unsigned i, unsigned stride)
{
    return static_cast<char*>(base) + static_cast<size_t>(i) * stride;
}

// The columns of m: column j holds m[j], m[4 + j], m[8 + j], m[12 + j].
struct columns_t {
    __m128 c0, c1, c2, c3;
    explicit columns_t(const mat4_t& m)
    {
        __m128 r0 = _mm_loadu_ps(&m.m[0]), r1 = _mm_loadu_ps(&m.m[4]);
        __m128 r2 = _mm_loadu_ps(&m.m[8]), r3 = _mm_loadu_ps(&m.m[12]);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        c0 = r0;
        c1 = r1;
        c2 = r2;
        c3 = r3;
    }
};

// (x, y, z) of the element at p, each in all four lanes, against the first three columns:
// lane k = m[4k]*x + m[4k+1]*y + m[4k+2]*z, summed in that order.
inline __m128 linear_part(const columns_t& m, const float* p)
{
    const __m128 x = _mm_load1_ps(p), y = _mm_load1_ps(p + 1), z = _mm_load1_ps(p + 2);
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(m.c0, x), _mm_mul_ps(m.c1, y)), _mm_mul_ps(m.c2, z));
}

// Writes lanes 0 to 2 of v: 12 bytes, nothing beyond.
inline void store_xyz(float* p, __m128 v)
{
    _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
    _mm_store_ss(p + 2, _mm_movehl_ps(v, v));
}

}  // namespace

void sse_mult_point_matrix(vec3_t* dst, const vec3_t* src, const mat4_t& m, unsigned count, unsigned dst_stride,
                           unsigned src_stride)
{
    const columns_t columns(m);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    for (unsigned i = 0; i < count; ++i) {
        const __m128 r = _mm_add_ps(linear_part(columns, reinterpret_cast<const float*>(byte_at(src, i, src_stride))),
                                    columns.c3);
        // x', y', z' times 1 / w' unless w' is 0.
        const __m128 w = ZX_LANES(r, 3, 3, 3, 3);
        const __m128 divided = _mm_cmpneq_ps(w, zero);
        const __m128 scale = _mm_or_ps(_mm_and_ps(divided, _mm_div_ps(one, w)), _mm_andnot_ps(divided, one));
        store_xyz(reinterpret_cast<float*>(byte_at(dst, i, dst_stride)), _mm_mul_ps(r, scale));
    }
}

void sse_mult_point_matrix_fast(vec3_t* dst, const vec3_t* src, const mat4_t& m, unsigned count,
                                unsigned dst_stride, unsigned src_stride)
{
    const columns_t columns(m);
    for (unsigned i = 0; i < count; ++i) {
        const __m128 r = _mm_add_ps(linear_part(columns, reinterpret_cast<const float*>(byte_at(src, i, src_stride))),
                                    columns.c3);
        store_xyz(reinterpret_cast<float*>(byte_at(dst, i, dst_stride)), r);
    }
}

void sse_mult_normal_matrix_fast(vec3_t* dst, const vec3_t* src, const mat4_t& m, unsigned count,
                                 unsigned dst_stride, unsigned src_stride)
{
    const columns_t columns(m);
    for (unsigned i = 0; i < count; ++i) {
        const __m128 r = linear_part(columns, reinterpret_cast<const float*>(byte_at(src, i, src_stride)));
        store_xyz(reinterpret_cast<float*>(byte_at(dst, i, dst_stride)), r);
    }
}

namespace {

// For rows p and q, the 2x2 sub-determinants d(j, k) = p[j] q[k] - p[k] q[j] in the three
// arrangements the cofactors need: (d23, d23, d13, d12), (d13, d03, d03, d02) and
// (d12, d02, d01, d01).
struct minors_t {
    __m128 m1, m2, m3;
    minors_t(__m128 p1000, __m128 p2211, __m128 p3332, __m128 q1000, __m128 q2211, __m128 q3332)
        : m1(_mm_sub_ps(_mm_mul_ps(p2211, q3332), _mm_mul_ps(p3332, q2211))),
          m2(_mm_sub_ps(_mm_mul_ps(p1000, q3332), _mm_mul_ps(p3332, q1000))),
          m3(_mm_sub_ps(_mm_mul_ps(p1000, q2211), _mm_mul_ps(p2211, q1000)))
    {
    }
};

// A row r in the three lane orders the cofactors read it in.
struct row_lanes_t {
    __m128 r1000, r2211, r3332;
    explicit row_lanes_t(__m128 r)
        : r1000(ZX_LANES(r, 1, 0, 0, 0)), r2211(ZX_LANES(r, 2, 2, 1, 1)), r3332(ZX_LANES(r, 3, 3, 3, 2))
    {
    }
};

// One column of the adjugate before its signs: r1*m1 - r2*m2 + r3*m3 per lane.
inline __m128 cofactor_column(const row_lanes_t& r, const minors_t& m)
{
    return _mm_add_ps(_mm_sub_ps(_mm_mul_ps(r.r1000, m.m1), _mm_mul_ps(r.r2211, m.m2)), _mm_mul_ps(r.r3332, m.m3));
}

}  // namespace

bool sse_matrix_get_inverse(mat4_t* dst, const mat4_t& src)
{
    const __m128 row0 = _mm_loadu_ps(&src.m[0]), row1 = _mm_loadu_ps(&src.m[4]);
    const __m128 row2 = _mm_loadu_ps(&src.m[8]), row3 = _mm_loadu_ps(&src.m[12]);
    const row_lanes_t l0(row0), l1(row1), l2(row2), l3(row3);
    const minors_t lower(l2.r1000, l2.r2211, l2.r3332, l3.r1000, l3.r2211, l3.r3332);
    const minors_t upper(l0.r1000, l0.r2211, l0.r3332, l1.r1000, l1.r2211, l1.r3332);
    // Columns 0 and 2 take the signs (+, -, +, -), columns 1 and 3 the opposite ones.
    const __m128 even = _mm_castsi128_ps(_mm_set_epi32(int(0x80000000u), 0, int(0x80000000u), 0));
    const __m128 odd = _mm_castsi128_ps(_mm_set_epi32(0, int(0x80000000u), 0, int(0x80000000u)));
    __m128 col0 = _mm_xor_ps(cofactor_column(l1, lower), even);
    __m128 col1 = _mm_xor_ps(cofactor_column(l0, lower), odd);
    __m128 col2 = _mm_xor_ps(cofactor_column(l3, upper), even);
    __m128 col3 = _mm_xor_ps(cofactor_column(l2, upper), odd);

    // The determinant: row 0 against column 0 of the adjugate, summed from the left.
    const __m128 terms = _mm_mul_ps(row0, col0);
    __m128 det = _mm_add_ss(terms, ZX_LANES(terms, 1, 1, 1, 1));
    det = _mm_add_ss(det, ZX_LANES(terms, 2, 2, 2, 2));
    det = _mm_add_ss(det, ZX_LANES(terms, 3, 3, 3, 3));

    _MM_TRANSPOSE4_PS(col0, col1, col2, col3);  // now the rows of the adjugate
    const bool invertible = _mm_cvtss_f32(det) != 0.0f;
    if (invertible) {
        const __m128 scale = ZX_LANES(_mm_div_ss(_mm_set_ss(1.0f), det), 0, 0, 0, 0);
        col0 = _mm_mul_ps(col0, scale);
        col1 = _mm_mul_ps(col1, scale);
        col2 = _mm_mul_ps(col2, scale);
        col3 = _mm_mul_ps(col3, scale);
    }
    _mm_storeu_ps(&dst->m[0], col0);
    _mm_storeu_ps(&dst->m[4], col1);
    _mm_storeu_ps(&dst->m[8], col2);
    _mm_storeu_ps(&dst->m[12], col3);
    return invertible;
}

#undef ZX_LANES

void sse_mult_matrix_matrix(mat4_t* dst, const mat4_t& a, const mat4_t& b)
{
    const __m128 a0 = _mm_loadu_ps(&a.m[0]);
    const __m128 a1 = _mm_loadu_ps(&a.m[4]);
    const __m128 a2 = _mm_loadu_ps(&a.m[8]);
    const __m128 a3 = _mm_loadu_ps(&a.m[12]);
    for (unsigned i = 0; i < 4; ++i) {
        const __m128 row = _mm_loadu_ps(&b.m[4 * i]);
        const __m128 b0 = _mm_shuffle_ps(row, row, _MM_SHUFFLE(0, 0, 0, 0));
        const __m128 b1 = _mm_shuffle_ps(row, row, _MM_SHUFFLE(1, 1, 1, 1));
        const __m128 b2 = _mm_shuffle_ps(row, row, _MM_SHUFFLE(2, 2, 2, 2));
        const __m128 b3 = _mm_shuffle_ps(row, row, _MM_SHUFFLE(3, 3, 3, 3));
        const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(b0, a0), _mm_mul_ps(b1, a1)),
                                      _mm_add_ps(_mm_mul_ps(b2, a2), _mm_mul_ps(b3, a3)));
        _mm_storeu_ps(&dst->m[4 * i], sum);
    }
}

}  // namespace zelvo
