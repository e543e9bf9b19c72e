// Matrix kernels and their dispatch slots.
//
// The 4x4 matrix operations run through 22 exported, writable function-pointer slots so
// that the processor dispatch can put x87 and SSE versions in place of the portable
// kernels. Each slot starts at a trampoline of its own that runs
// init_cpu_trampoline(CPU_MODE_DETECT, false) and then passes the call on, so a slot works
// even before zxcore_init. Call the kernels through the slots only.
//
// Matrices follow mat_sq.h (row after row, column vectors, a->b applies a first). The
// array kernels work on strided arrays: element i is at base + i*stride bytes, so vertex
// arrays with interleaved data are transformed in place. A count of 0 does nothing, dst
// may be the same array as src (each element is read completely before it is written),
// and every element of one call uses the same matrix.
#pragma once

#include <cstdint>

#include "zxcore/math/mat_sq.h"
#include "zxcore/math/quat.h"
#include "zxcore/math/vec.h"

namespace zelvo {

typedef void (*matrix_set_fn)(mat4_t* m);
typedef void (*matrix_set_vec3_fn)(mat4_t* m, const vec3_t& v);
typedef void (*matrix_set_float_fn)(mat4_t* m, float s);
typedef void (*matrix_set_quat_fn)(mat4_t* m, const quat_t& q);
typedef void (*matrix_set_plane_fn)(mat4_t* m, const vec4_t& plane);
typedef void (*mult_point_matrix_fn)(vec3_t* dst, const vec3_t* src, const mat4_t& m, unsigned count,
                                     unsigned dst_stride, unsigned src_stride);
typedef void (*mult_point_matrix_z_fn)(float* dst, const vec3_t* src, const mat4_t& m, unsigned count,
                                       unsigned dst_stride, unsigned src_stride);
typedef void (*mult_vector_matrix_fn)(vec4_t* dst, const vec4_t* src, const mat4_t& m, unsigned count,
                                      unsigned dst_stride, unsigned src_stride);
typedef void (*mult_matrix_matrix_fn)(mat4_t* dst, const mat4_t& a, const mat4_t& b);
typedef void (*matrix_transpose2_fn)(mat4_t* dst, const mat4_t& src);
typedef bool (*matrix_get_inverse_fn)(mat4_t* dst, const mat4_t& src);

// m = identity.
extern matrix_set_fn matrix_set_identity;
// m = identity with m3, m7, m11 = t.
extern matrix_set_vec3_fn matrix_set_translate;
// m = identity with m3, m7, m11 = -t.
extern matrix_set_vec3_fn matrix_set_translate_inv;
// m = identity with m0, m5, m10 = s.
extern matrix_set_vec3_fn matrix_set_scale;
// m = identity with m0 = m5 = m10 = s.
extern matrix_set_float_fn matrix_set_const_scale;
// m = R(q), q = Q(Y, angles.y) * Q(X, angles.x) * Q(Z, angles.z) in degrees, each factor
// skipped when its angle is exactly 0 (so (0, 0, 0) is the exact identity).
extern matrix_set_vec3_fn matrix_set_rotate;
// m = the transpose of the matrix of matrix_set_rotate: the inverse rotation.
extern matrix_set_vec3_fn matrix_set_rotate_inv;
// m = R(q).
extern matrix_set_quat_fn matrix_set_quat;
// m = the reflection in the plane (a, b, c, d) whose normal has unit length.
extern matrix_set_plane_fn matrix_set_mirror;
// Points through the full matrix; x', y', z' divided by w' unless w' is 0.
extern mult_point_matrix_fn _mult_point_matrix;
// Points through the affine part only (no division).
extern mult_point_matrix_fn _mult_point_matrix_fast;
// Only z' = m8*x + m9*y + m10*z + m11 of each point, written as one float.
extern mult_point_matrix_z_fn _mult_point_matrix_z;
// Directions through the upper 3x3, then divided by w = m12*x + m13*y + m14*z unless it
// is 0 (m15 is not used).
extern mult_point_matrix_fn _mult_normal_matrix;
// Directions through the upper 3x3 only.
extern mult_point_matrix_fn _mult_normal_matrix_fast;
// Full 4x4 product with each vector's own w.
extern mult_vector_matrix_fn _mult_vector_matrix;
// The same function as _mult_vector_matrix.
extern mult_vector_matrix_fn _mult_vector_matrix_fast;
// dst = a->b; dst may be b, not a.
extern mult_matrix_matrix_fn mult_matrix_matrix_ro;
// dst = a->b; dst may be a, not b.
extern mult_matrix_matrix_fn mult_matrix_matrix_lo;
// dst = a->b; dst must be neither a nor b.
extern mult_matrix_matrix_fn mult_matrix_matrix_no;
// Transposes m in place.
extern matrix_set_fn matrix_transpose;
// dst = the transpose of src; dst must not be src.
extern matrix_transpose2_fn matrix_transpose2;
// dst = the inverse of src and true; false when the determinant is exactly 0, dst then
// holding the unscaled adjugate. dst may be src.
extern matrix_get_inverse_fn matrix_get_inverse;

// Fills every matrix slot for a processor feature word (cpu_feature_t bits of dispatch.h):
// first every portable kernel; then, unless bit 31 is set, the x87 variants for "fpu", the
// identity with 64-bit MMX stores for "fpu" with "mmx", and the SSE variants (the three
// products, the point, affine point and normal arrays, the inverse) for "fpu" with "sse".
// Called by init_cpu_trampoline for a feature word given by the caller.
void matrix_kernels_install(uint32_t features);
// Fills every matrix slot for the feature word that detection found. On x86-64, where SSE2
// is always present and the compiler turns the portable kernels into SSE code that beats
// the x87 stack, the slots get their portable kernels with only the SSE variants over
// them; the x87 variants stay reachable through a feature word given explicitly.
// Elsewhere the same as matrix_kernels_install.
void matrix_kernels_install_detected(uint32_t features);

}  // namespace zelvo
