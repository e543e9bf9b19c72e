// Axis-aligned bounding boxes for culling and picking.
//
// aabox_t is a minimum and a maximum corner: 6 floats with no virtual table, stored in
// files and unit attributes as it lies in memory. The empty box has reversed extents
// (every minimum coordinate +3.4028235e38, every maximum -3.4028235e38), so that the
// first enlargement sets both corners. A default box is the point box at the origin.
#pragma once

#include <type_traits>

#include "zxcore/geometry/sphere.h"
#include "zxcore/math/mat_sq.h"
#include "zxcore/math/quat.h"
#include "zxcore/math/vec.h"

namespace zelvo {

// An axis-aligned box; value type, owned by whoever holds it.
class aabox_t {
public:
    vec3_t min;
    vec3_t max;

    constexpr aabox_t() = default;
    constexpr aabox_t(const vec3_t& min_, const vec3_t& max_) : min(min_), max(max_) {}

    // Both corners += v.
    void translate(const vec3_t& v);
    // (min + max)/2.
    vec3_t get_center() const;
    // Corner i: x from max when bit 0 of i is set (else from min), y by bit 1, z by bit 2.
    vec3_t get_corner(unsigned i) const;
    // min < p < max on every axis (a point on a face is outside).
    bool contains(const vec3_t& p) const;
    // min < o.min and o.max < max on every axis.
    bool contains(const aabox_t& o) const;
    // False when the boxes are apart on some axis; touching boxes intersect.
    bool intersects(const aabox_t& o) const;
    // Whether the centre of s lies in this box grown by the radius on every side (strict;
    // a coarse test, not the exact sphere).
    bool intersects(const sphere_t& s) const;
    // Both corners multiplied component-wise: a scaling about the origin.
    void scale(float s);
    void scale(const vec3_t& s);
    // Per axis, min' = max + (min - max)·s and max' = min + (max - min)·s: the centre stays
    // and the size becomes (2s - 1) times as large (s = 0.5 collapses to the centre, s = 0
    // swaps min and max).
    void scale_local(float s);
    void scale_local(const vec3_t& s);
    // Makes this the empty box.
    void set_reverse_extents();
    // True for a box with reversed extents on some axis.
    bool is_empty() const;
    // Grows to contain p, or the box o (min against o.min, max against o.max, so an
    // empty o changes nothing).
    void enlarge(const vec3_t& p);
    void enlarge(const aabox_t& o);
    // The bounding box of the eight corners through m (_mult_point_matrix_fast). The
    // empty box stays empty.
    void transform(const mat4_t& m);
    // transform by the matrix of q: a rotation about the origin.
    void rotate(const quat_t& q);
    // A rotation by q about the box's own centre.
    void rotate_local(const quat_t& q);
};

static_assert(sizeof(aabox_t) == 6 * sizeof(float) && std::is_standard_layout_v<aabox_t> &&
              std::is_trivially_copyable_v<aabox_t>);

}  // namespace zelvo
