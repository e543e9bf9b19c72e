/*
 * Composes transforms onto a matrix while applying the opposite step to its inverse, so no general
 * inversion is done here. The rotate, translate and scale methods build a step together with its
 * inverse and pass both to mult; the neg_ forms pass the same pair swapped. set and set_x, set_y,
 * set_z instead replace both matrices, dropping whatever was composed before.
 */
#include "zxcore/geometry/axial.h"

#include <cmath>

#include "zxcore/math/matrix_kernels.h"
#include "zxcore/math/matrix_ops.h"
#include "zxcore/math/vec_helpers.h"

namespace zelvo {

namespace {

// f = dir × h with h the axis of dir's smallest component, s = dir × f: with dir they
// make an orthogonal triple (dir, f, s) with dir × f = s.
void derived_axes(const vec3_t& dir, vec3_t* f, vec3_t* s)
{
    const float ax = std::fabs(dir.x), ay = std::fabs(dir.y), az = std::fabs(dir.z);
    vec3_t h;
    // The helper axis must not be nearly parallel to dir, or the cross product would vanish. On a
    // tie for the largest component it need not be the smallest axis: (0.707, 0.707, 0) takes x,
    // and the product still has length 0.707.
    if (ax > ay && ax > az)
        h = ay <= az ? vec3_t(0, 1, 0) : vec3_t(0, 0, 1);
    else if (ay > ax && ay > az)
        h = ax <= az ? vec3_t(1, 0, 0) : vec3_t(0, 0, 1);
    else
        h = ax <= ay ? vec3_t(1, 0, 0) : vec3_t(0, 1, 0);
    *f = cross(dir, h);
    *s = cross(dir, *f);
    normalize(f);
    normalize(s);
}

}  // namespace

void axial_t::identity()
{
    matrix_set_identity(&m);
    matrix_set_identity(&mi);
}

void axial_t::mult(const mat4_t& x, const mat4_t& xi)
{
    mult_matrix_matrix(&m, x, m);
    // The inverse of a chain is the chain of inverses in reverse order, so xi goes on the other
    // side.
    mult_matrix_matrix(&mi, mi, xi);
}

void axial_t::mult_i(const mat4_t& x, const mat4_t& xi)
{
    mult_matrix_matrix(&m, m, x);
    mult_matrix_matrix(&mi, xi, mi);
}

void axial_t::set(const vec3_t& x, const vec3_t& y, const vec3_t& z)
{
    axis_to_matrix(&m, x, y, z);
    matrix_transpose2(&mi, m);
}

void axial_t::rotate(const vec3_t& angles)
{
    mat4_t r, ri;
    matrix_pair_set_rotate(&r, &ri, angles);
    mult(r, ri);
}

void axial_t::qrotate(const quat_t& q)
{
    if (q.w >= 1.0f) return;
    mat4_t r, ri;
    q.get_matrix_pair(&r, &ri);
    mult(r, ri);
}

void axial_t::neg_qrotate(const quat_t& q)
{
    if (q.w >= 1.0f) return;
    mat4_t r, ri;
    q.get_matrix_pair(&r, &ri);
    mult(ri, r);
}

void axial_t::translate(const vec3_t& v)
{
    mat4_t t, ti;
    matrix_pair_set_translate(&t, &ti, v);
    mult(t, ti);
}

void axial_t::neg_translate(const vec3_t& v)
{
    mat4_t t, ti;
    matrix_pair_set_translate(&t, &ti, v);
    mult(ti, t);
}

void axial_t::scale(const vec3_t& s)
{
    mat4_t x, xi;
    matrix_pair_set_scale(&x, &xi, s);
    mult(x, xi);
}

void axial_t::set_columns(const vec3_t& x, const vec3_t& y, const vec3_t& z)
{
    set(x, y, z);
    // set writes the axes as rows; transposing turns them into columns, and mi must then be
    // rebuilt from the new m.
    matrix_transpose(&m);
    matrix_transpose2(&mi, m);
}

void axial_t::set_x(const vec3_t& dir)
{
    vec3_t d = dir, f, s;
    if (!normalize(&d)) return identity();
    derived_axes(d, &f, &s);
    set_columns(d, f, s);
}

void axial_t::set_y(const vec3_t& dir)
{
    vec3_t d = dir, f, s;
    if (!normalize(&d)) return identity();
    derived_axes(d, &f, &s);
    // The cyclic order s, d, f keeps the frame right-handed, since s × d = f.
    set_columns(s, d, f);
}

void axial_t::set_z(const vec3_t& dir)
{
    vec3_t d = dir, f, s;
    if (!normalize(&d)) return identity();
    derived_axes(d, &f, &s);
    set_columns(f, s, d);
}

}  // namespace zelvo
