/*
 * Works in stages that the caller must keep in order: set or resize fixes the base box, expand
 * derives corners and planes from it, and transform derives the transformed copies from those.
 * Changing the base box leaves the rest stale until expand and transform are called again. The
 * box-to-box tests read the other box's transformed corners, so that box must have been
 * transformed first, even for a test against a base box.
 */
#include "zxcore/geometry/bbox.h"

#include <cfloat>

#include "zxcore/geometry/plane_equation.h"
#include "zxcore/math/matrix_kernels.h"

namespace zelvo {

namespace {

// The corners that span each face, in face order, so that the cross product points out.
constexpr unsigned face_corners[bbox_t::FACE_COUNT][3] = {
    {0, 2, 1}, {4, 5, 6}, {1, 5, 0}, {3, 7, 1}, {2, 6, 3}, {0, 4, 2},
};

bool within(const vec3_t& p, const vec3_t& lo, const vec3_t& hi)
{
    return lo.x <= p.x && p.x <= hi.x && lo.y <= p.y && p.y <= hi.y && lo.z <= p.z && p.z <= hi.z;
}

// The count is one-sided: a small o wholly inside the bounds gives 8, but with the roles exchanged
// it gives 0.
unsigned corners_within(const bbox_t* o, const vec3_t& lo, const vec3_t& hi)
{
    unsigned n = 0;
    for (const vec3_t& c : o->trans_corners) n += within(c, lo, hi) ? 1 : 0;
    return n;
}

}  // namespace

void bbox_t::set(const vec3_t& min_, const vec3_t& max_)
{
    min = min_;
    max = max_;
}

void bbox_t::set(float x0, float y0, float z0, float x1, float y1, float z1)
{
    set(vec3_t(x0, y0, z0), vec3_t(x1, y1, z1));
}

void bbox_t::resize(const vec3_t& p)
{
    for (unsigned i = 0; i < 3; ++i) {
        if (p[i] < min[i]) min[i] = p[i];
        if (p[i] > max[i]) max[i] = p[i];
    }
}

void bbox_t::expand()
{
    // The bit order differs from aabox_t::get_corner, and face_corners depends on it: k = 5 gives
    // min.x, max.y, max.z.
    for (unsigned k = 0; k < CORNER_COUNT; ++k)
        corners[k] = vec3_t((k & 2) ? max.x : min.x, (k & 4) ? max.y : min.y, (k & 1) ? max.z : min.z);
    for (unsigned f = 0; f < FACE_COUNT; ++f)
        points_compute_equation(corners[face_corners[f][0]], corners[face_corners[f][1]],
                                corners[face_corners[f][2]], &faces[f].plane, 0.0f);
}

void bbox_t::transform(const mat4_t* m)
{
    _mult_point_matrix_fast(trans_corners, corners, *m, CORNER_COUNT, sizeof(vec3_t), sizeof(vec3_t));
    for (face_t& f : faces) transform_plane(&f.trans_plane, f.plane, *m);
    // Starting from a moved corner keeps bounds of an earlier transform out of the result.
    trans_min = trans_corners[0];
    trans_max = trans_corners[0];
    for (const vec3_t& c : trans_corners)
        for (unsigned i = 0; i < 3; ++i) {
            if (c[i] < trans_min[i]) trans_min[i] = c[i];
            if (c[i] > trans_max[i]) trans_max[i] = c[i];
        }
}

void bbox_t::transform_base(const mat4_t* m)
{
    transform(m);
    min = trans_min;
    max = trans_max;
    // The corners keep their turned shape while min and max only bound them; a later expand would
    // replace them with the corners of that upright box.
    for (unsigned k = 0; k < CORNER_COUNT; ++k) corners[k] = trans_corners[k];
    // The planes follow the corners, so that they keep describing the same faces.
    for (face_t& f : faces) f.plane = f.trans_plane;
}

bool bbox_t::inside(const vec3_t& p) const { return within(p, min, max); }

bool bbox_t::inside_trans(const vec3_t& p) const { return within(p, trans_min, trans_max); }

bool bbox_t::overlap(const bbox_t* o) const { return corners_within(o, min, max) == CORNER_COUNT; }

bool bbox_t::overlap_trans(const bbox_t* o) const { return corners_within(o, trans_min, trans_max) == CORNER_COUNT; }

bool bbox_t::intersect(const bbox_t* o) const { return corners_within(o, min, max) > 0; }

bool bbox_t::intersect_trans(const bbox_t* o) const { return corners_within(o, trans_min, trans_max) > 0; }

}  // namespace zelvo
