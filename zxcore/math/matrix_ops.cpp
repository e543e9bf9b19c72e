/*
 * Composes transforms from the kernel setters and products. The left and right operations build
 * their new transform in a local matrix and multiply it into m. The product kernel is chosen by
 * where the result lies: _ro where it overwrites the second operand, _lo where it may overwrite
 * the first, _no where it overwrites neither.
 */
#include "zxcore/math/matrix_ops.h"

#include "zxcore/math/matrix_kernels.h"

namespace zelvo {

namespace {

// 1/v, or 0 for a v of 0: the inverse of a flattening scale maps the axis to 0.
float safe_reciprocal(float v)
{
    return v != 0.0f ? 1.0f / v : 0.0f;
}

}  // namespace

void matrix_pair_set_translate(mat4_t* m, mat4_t* mi, const vec3_t& t)
{
    if (m) matrix_set_translate(m, t);
    if (mi) matrix_set_translate_inv(mi, t);
}

void matrix_pair_set_scale(mat4_t* m, mat4_t* mi, const vec3_t& s)
{
    const vec3_t inverse(safe_reciprocal(s.x), safe_reciprocal(s.y), safe_reciprocal(s.z));
    if (m) matrix_set_scale(m, s);
    if (mi) matrix_set_scale(mi, inverse);
}

void matrix_pair_set_const_scale(mat4_t* m, mat4_t* mi, float s)
{
    const float inverse = safe_reciprocal(s);
    if (m) matrix_set_scale(m, vec3_t(s, s, s));
    if (mi) matrix_set_scale(mi, vec3_t(inverse, inverse, inverse));
}

// The transpose of a rotation is its inverse; m is filled first because mi is read from it.
void matrix_pair_set_rotate(mat4_t* m, mat4_t* mi, const vec3_t& angles)
{
    matrix_set_rotate(m, angles);
    matrix_transpose2(mi, *m);
}

void matrix_pair_set_quat(mat4_t* m, mat4_t* mi, const quat_t& q)
{
    q.get_matrix_pair(m, mi);
}

void matrix_rotate_left(mat4_t* m, const vec3_t& angles)
{
    mat4_t x;
    matrix_set_rotate(&x, angles);
    mult_matrix_matrix_ro(m, x, *m);
}

// The offset goes through m as well: with m a scale by 2, a t of (1, 0, 0) maps p to 2p + (2, 0,
// 0), where matrix_translate_right gives 2p + (1, 0, 0).
void matrix_translate_left(mat4_t* m, const vec3_t& t)
{
    mat4_t x;
    matrix_set_translate(&x, t);
    mult_matrix_matrix_ro(m, x, *m);
}

void matrix_scale_left(mat4_t* m, const vec3_t& s)
{
    mat4_t x;
    matrix_set_scale(&x, s);
    mult_matrix_matrix_ro(m, x, *m);
}

void matrix_rotate_right(mat4_t* m, const vec3_t& angles)
{
    mat4_t x;
    matrix_set_rotate(&x, angles);
    mult_matrix_matrix_lo(m, *m, x);
}

void matrix_translate_right(mat4_t* m, const vec3_t& t)
{
    mat4_t x;
    matrix_set_translate(&x, t);
    mult_matrix_matrix_lo(m, *m, x);
}

void matrix_scale_right(mat4_t* m, const vec3_t& s)
{
    mat4_t x;
    matrix_set_scale(&x, s);
    mult_matrix_matrix_lo(m, *m, x);
}

void mult_matrix_matrix(mat4_t* dst, const mat4_t& a, const mat4_t& b)
{
    mat4_t product;
    mult_matrix_matrix_no(&product, a, b);
    *dst = product;
}

void mult_quat_matrix(mat4_t* dst, const quat_t& q, const mat4_t& m)
{
    mat4_t r;
    q.get_matrix(&r);
    mult_matrix_matrix_no(dst, r, m);
}

void mult_matrix_quat(mat4_t* dst, const mat4_t& m, const quat_t& q)
{
    mat4_t r;
    q.get_matrix(&r);
    mult_matrix_matrix_lo(dst, m, r);
}

// With m3 = 4 and m15 = 2 the x is 2; a w of 0 cannot be divided by, so the column is returned as
// it is.
void mult_zero_matrix(vec3_t* out, const mat4_t& m)
{
    vec3_t origin(m.m[3], m.m[7], m.m[11]);
    const float w = m.m[15];
    if (w != 1.0f && w != 0.0f) origin *= 1.0f / w;
    *out = origin;
}

// Each element reads only its own index, so a may be m itself, which scales it by 1 + s.
void matrix_scaled_add(mat4_t* m, const mat4_t& a, float s)
{
    for (unsigned i = 0; i < 16; ++i) m->m[i] += s * a.m[i];
}

void mult_matrix_matrix_3x3(mat4_t*, const mat4_t&, const float*) {}

}  // namespace zelvo
