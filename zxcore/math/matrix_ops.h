// Matrix operations built on the matrix slots: pairs of a matrix and its inverse, in-place
// products on the left and the right, products with quaternions.
//
// "a->b" is the transform that applies a first and then b (mat_sq.h). A left operation
// puts the new transform before the existing one (m = X->m), a right operation after it
// (m = m->X).
#pragma once

#include "zxcore/math/mat_sq.h"
#include "zxcore/math/quat.h"
#include "zxcore/math/vec.h"

namespace zelvo {

// m = translate(t), mi = translate(-t); each only when not null.
void matrix_pair_set_translate(mat4_t* m, mat4_t* mi, const vec3_t& t);
// m = scale(s), mi = scale(1/s); each only when not null. A scale component of 0 has no
// inverse: mi gets 0 there, so the pair never holds an infinity or NaN.
void matrix_pair_set_scale(mat4_t* m, mat4_t* mi, const vec3_t& s);
// m = scale(s, s, s), mi = scale(1/s) (0 when s is 0); each only when not null.
void matrix_pair_set_const_scale(mat4_t* m, mat4_t* mi, float s);
// m = matrix_set_rotate (angles), mi = its transpose; neither may be null.
void matrix_pair_set_rotate(mat4_t* m, mat4_t* mi, const vec3_t& angles);
// m = R(q), mi = its transpose; neither may be null.
void matrix_pair_set_quat(mat4_t* m, mat4_t* mi, const quat_t& q);

// m = X->m with X the rotation (degrees), translation or scale of v.
void matrix_rotate_left(mat4_t* m, const vec3_t& angles);
void matrix_translate_left(mat4_t* m, const vec3_t& t);
void matrix_scale_left(mat4_t* m, const vec3_t& s);
// m = m->X.
void matrix_rotate_right(mat4_t* m, const vec3_t& angles);
void matrix_translate_right(mat4_t* m, const vec3_t& t);
void matrix_scale_right(mat4_t* m, const vec3_t& s);

// dst = a->b through a temporary: dst may be a or b.
void mult_matrix_matrix(mat4_t* dst, const mat4_t& a, const mat4_t& b);
// dst = R(q)->m; dst must not be m.
void mult_quat_matrix(mat4_t* dst, const quat_t& q, const mat4_t& m);
// dst = m->R(q); dst may be m.
void mult_matrix_quat(mat4_t* dst, const mat4_t& m, const quat_t& q);
// The image of the origin: (m3, m7, m11), divided by m15 unless m15 is 1 or 0.
void mult_zero_matrix(vec3_t* out, const mat4_t& m);
// m[i] += s*a[i] for all 16 elements.
void matrix_scaled_add(mat4_t* m, const mat4_t& a, float s);
// Does nothing; dst stays as it was.
void mult_matrix_matrix_3x3(mat4_t* dst, const mat4_t& a, const float* b);

}  // namespace zelvo
