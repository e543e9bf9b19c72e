// Projection matrices: a view rectangle and a depth range turned into the 4x4 matrices
// handed to the renderer, and their inverses.
//
// The view looks along -Z; view depths -near and -far map to -1 and +1, the rectangle's
// left and right to -1 and +1 horizontally, bottom and top to -1 and +1 vertically.
// Arguments that describe no volume (a rectangle without width or height, near = far, a
// perspective of no opening) are refused: an error is logged and the matrix is the
// identity, never one holding infinities.
#pragma once

#include <type_traits>

#include "zxcore/math/mat_sq.h"

namespace zelvo {

// A view rectangle: left, right, top, bottom (the horizontal pair first). Value type.
struct rect_t {
    float left = 0, right = 0, top = 0, bottom = 0;
};

static_assert(sizeof(rect_t) == 4 * sizeof(float) && std::is_standard_layout_v<rect_t>);

// The orthographic projection of the box the rectangle spans between the two depths.
void r_ortho_projection_matrix(mat4_t* m, const rect_t& r, float near, float far);
// Its exact inverse.
void r_ortho_projection_inverse_matrix(mat4_t* m, const rect_t& r, float near, float far);
// The perspective projection with the field of view fov (degrees, 0 < fov < 180)
// spanning the larger side of the rectangle; only the rectangle's size matters, not its
// position. near > 0.
void r_frustum_projection_matrix(mat4_t* m, const rect_t& r, float near, float far, float fov);
// Its inverse.
void r_frustum_projection_inverse_matrix(mat4_t* m, const rect_t& r, float near, float far, float fov);

}  // namespace zelvo
