// A box that keeps its corners and face planes together with their transformed copies,
// for tests of transformed boxes against each other.
//
// The base box is axis-aligned; expand derives its 8 corners and 6 outward face planes,
// transform carries corners and planes through a matrix and keeps the axis-aligned bounds
// of the transformed corners. Corner k takes z from the maximum when bit 0 of k is set, x
// when bit 1 is set and y when bit 2 is set. The faces come in the order -Y, +Y, -X, +Z,
// +X, -Z. The layout is 108 plain floats in a fixed order, no virtual table.
#pragma once

#include <type_traits>

#include "zxcore/math/mat_sq.h"
#include "zxcore/math/vec.h"

namespace zelvo {

// A transformable box; value type, owned by whoever holds it.
class bbox_t {
public:
    enum {
        CORNER_COUNT = 8,
        FACE_COUNT = 6,
    };

    // A face plane, pointing out of the box, and its transformed copy.
    struct face_t {
        vec4_t plane;
        vec4_t trans_plane;
    };

    vec3_t min;                            // base box
    vec3_t max;
    vec3_t trans_min;                      // bounds of the transformed corners
    vec3_t trans_max;
    vec3_t corners[CORNER_COUNT];          // base corners (expand)
    vec3_t trans_corners[CORNER_COUNT];    // transformed corners (transform)
    face_t faces[FACE_COUNT];              // -Y, +Y, -X, +Z, +X, -Z

    // Sets the base box only.
    void set(const vec3_t& min_, const vec3_t& max_);
    void set(float x0, float y0, float z0, float x1, float y1, float z1);
    // Grows the base box to contain p.
    void resize(const vec3_t& p);
    // Computes the base corners and the base face planes from the base box. A face of a
    // box that is flat along an axis has no area: its plane is (0, 0, 0, 0).
    void expand();
    // Carries the base corners and planes through m into the transformed ones and sets
    // the transformed bounds.
    void transform(const mat4_t* m);
    // transform (m), then the transformed box, corners and planes become the base ones.
    void transform_base(const mat4_t* m);
    // min ≤ p ≤ max on every axis of the base box (the boundary is inside), and the same
    // for the transformed box.
    bool inside(const vec3_t& p) const;
    bool inside_trans(const vec3_t& p) const;
    // All 8 transformed corners of o are inside this base (transformed) box.
    bool overlap(const bbox_t* o) const;
    bool overlap_trans(const bbox_t* o) const;
    // At least one transformed corner of o is inside this base (transformed) box.
    bool intersect(const bbox_t* o) const;
    bool intersect_trans(const bbox_t* o) const;
};

static_assert(sizeof(bbox_t) == 108 * sizeof(float) && std::is_standard_layout_v<bbox_t> &&
              std::is_trivially_copyable_v<bbox_t>);

}  // namespace zelvo
