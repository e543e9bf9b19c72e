// The SSE matrix product, in single precision. All of a is loaded first; then each row of
// dst is formed from one row of b (read completely before the row is stored) against the
// rows of a, so dst may be a, b or neither and the one function serves all three product
// slots.
#include <xmmintrin.h>

#include "zxcore/math/matrix_kernel_variants.h"

namespace zelvo {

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
