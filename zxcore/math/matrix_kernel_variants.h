// The bodies behind the matrix slots.
//
// Every slot has its portable kernel; some have x87 variants (inline assembly on the x87
// stack, extended precision, rounded to float on every store), one has x87 with MMX
// stores, and the three products, the point, affine point and normal arrays and the
// inverse have SSE variants (single precision). Each variant
// gives the portable kernel's result up to float rounding. matrix_kernels_install puts
// them into the slots; callers go through the slots. This header is for the installer, the
// tests that hold each variant against the portable one, and the benchmarks.
#pragma once

#include "zxcore/math/matrix_kernels.h"

namespace zelvo {

void portable_matrix_set_identity(mat4_t* m);
void portable_matrix_set_translate(mat4_t* m, const vec3_t& t);
void portable_matrix_set_translate_inv(mat4_t* m, const vec3_t& t);
void portable_matrix_set_scale(mat4_t* m, const vec3_t& s);
void portable_matrix_set_const_scale(mat4_t* m, float s);
void portable_matrix_set_rotate(mat4_t* m, const vec3_t& angles);
void portable_matrix_set_rotate_inv(mat4_t* m, const vec3_t& angles);
void portable_matrix_set_quat(mat4_t* m, const quat_t& q);
void portable_matrix_set_mirror(mat4_t* m, const vec4_t& plane);
void portable_mult_point_matrix(vec3_t* dst, const vec3_t* src, const mat4_t& m, unsigned count,
                                unsigned dst_stride, unsigned src_stride);
void portable_mult_point_matrix_fast(vec3_t* dst, const vec3_t* src, const mat4_t& m, unsigned count,
                                     unsigned dst_stride, unsigned src_stride);
void portable_mult_point_matrix_z(float* dst, const vec3_t* src, const mat4_t& m, unsigned count,
                                  unsigned dst_stride, unsigned src_stride);
void portable_mult_normal_matrix(vec3_t* dst, const vec3_t* src, const mat4_t& m, unsigned count,
                                 unsigned dst_stride, unsigned src_stride);
void portable_mult_normal_matrix_fast(vec3_t* dst, const vec3_t* src, const mat4_t& m, unsigned count,
                                      unsigned dst_stride, unsigned src_stride);
void portable_mult_vector_matrix(vec4_t* dst, const vec4_t* src, const mat4_t& m, unsigned count,
                                 unsigned dst_stride, unsigned src_stride);
// Walks the columns of a: valid with dst = a.
void portable_mult_matrix_matrix_lo(mat4_t* dst, const mat4_t& a, const mat4_t& b);
// Walks the rows of b: valid with dst = b (and for the no-overlap slot).
void portable_mult_matrix_matrix_ro(mat4_t* dst, const mat4_t& a, const mat4_t& b);
void portable_matrix_transpose(mat4_t* m);
void portable_matrix_transpose2(mat4_t* dst, const mat4_t& src);
bool portable_matrix_get_inverse(mat4_t* dst, const mat4_t& src);

void x87_matrix_set_identity(mat4_t* m);
// The identity written as eight 64-bit MMX stores of float pairs.
void x87_mmx_matrix_set_identity(mat4_t* m);
void x87_matrix_set_translate(mat4_t* m, const vec3_t& t);
void x87_matrix_set_scale(mat4_t* m, const vec3_t& s);
void x87_matrix_transpose(mat4_t* m);
void x87_matrix_transpose2(mat4_t* dst, const mat4_t& src);
// Column walk: valid with dst = a.
void x87_mult_matrix_matrix_lo(mat4_t* dst, const mat4_t& a, const mat4_t& b);
// Row walk: valid with dst = b; shared by the ro and no slots.
void x87_mult_matrix_matrix_ro(mat4_t* dst, const mat4_t& a, const mat4_t& b);
// Like the portable kernel, divides by w' only when w' is not 0.
void x87_mult_point_matrix(vec3_t* dst, const vec3_t* src, const mat4_t& m, unsigned count,
                           unsigned dst_stride, unsigned src_stride);
void x87_mult_point_matrix_fast(vec3_t* dst, const vec3_t* src, const mat4_t& m, unsigned count,
                                unsigned dst_stride, unsigned src_stride);
void x87_mult_normal_matrix_fast(vec3_t* dst, const vec3_t* src, const mat4_t& m, unsigned count,
                                 unsigned dst_stride, unsigned src_stride);

// Loads all of a first, then reads b and writes dst row by row: valid for all three
// product slots (dst = a, dst = b or neither).
void sse_mult_matrix_matrix(mat4_t* dst, const mat4_t& a, const mat4_t& b);
// The point, affine point and normal kernels one element at a time, with the portable
// kernels' results (x', y', z' divided by w' unless it is 0 in the full one).
void sse_mult_point_matrix(vec3_t* dst, const vec3_t* src, const mat4_t& m, unsigned count,
                           unsigned dst_stride, unsigned src_stride);
void sse_mult_point_matrix_fast(vec3_t* dst, const vec3_t* src, const mat4_t& m, unsigned count,
                                unsigned dst_stride, unsigned src_stride);
void sse_mult_normal_matrix_fast(vec3_t* dst, const vec3_t* src, const mat4_t& m, unsigned count,
                                 unsigned dst_stride, unsigned src_stride);
// The portable kernel's cofactor inverse four elements at a time, with its results.
bool sse_matrix_get_inverse(mat4_t* dst, const mat4_t& src);

}  // namespace zelvo
