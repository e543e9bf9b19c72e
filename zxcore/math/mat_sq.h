// Square matrices.
//
// mat_sq_t<T, N> holds N*N elements stored row after row: element r*N + c is row r,
// column c. The 4x4 float matrix is the transform type of the system: a point (x, y, z)
// is a column vector multiplied from the left,
//   x' = m0*x + m1*y + m2*z + m3, y' = m4*x + ... + m7, z' = m8*x + ... + m11,
//   w' = m12*x + m13*y + m14*z + m15,
// so the translation sits in m3, m7 and m11 and an axis-aligned scale in m0, m5, m10.
// The product of a and b (in this order) is the transform that applies a first and then
// b: result[4i+j] = sum over k of b[4i+k] * a[4k+j]. The kernels that build and combine
// matrices are in matrix_kernels.h and matrix_ops.h.
//
// The type is a plain aggregate (no constructor, no virtual table) so that it is stored
// in files and unit attributes as it lies in memory; `mat4_t m{}` is the zero matrix and
// a default-initialised one is undefined, like a C array.
#pragma once

#include <type_traits>

namespace zelvo {

// N x N elements, row after row; value type, owned by whoever holds it.
template <class T, unsigned N>
struct mat_sq_t {
    T m[N * N];

    T& operator[](unsigned i) { return m[i]; }
    const T& operator[](unsigned i) const { return m[i]; }
    T* data() { return m; }
    const T* data() const { return m; }
};

typedef mat_sq_t<float, 2> mat2_t;
typedef mat_sq_t<float, 3> mat3_t;
typedef mat_sq_t<float, 4> mat4_t;

static_assert(sizeof(mat2_t) == 16 && sizeof(mat3_t) == 36 && sizeof(mat4_t) == 64);
static_assert(std::is_standard_layout_v<mat4_t> && std::is_trivial_v<mat4_t>);

// Exact comparison of every element.
template <class T, unsigned N>
inline bool operator==(const mat_sq_t<T, N>& a, const mat_sq_t<T, N>& b)
{
    for (unsigned i = 0; i < N * N; ++i)
        if (!(a.m[i] == b.m[i])) return false;
    return true;
}

}  // namespace zelvo
