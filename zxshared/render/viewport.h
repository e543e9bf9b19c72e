// Viewports.
//
// A viewport describes where and how a view is drawn: its rectangle, the depth range, the
// perspective (near and far distances, field of view) or the orthographic rectangle, and
// an optional scissor rectangle. The library keeps a stack of them whose top is the
// current view (view_stack.h); graphics drivers receive one through the context's viewport
// operation.
#pragma once

#include "zxcore/geometry/projection.h"

namespace zelvo {

// One view. Value type; the view stack keeps copies.
struct viewport_t {
    // Depth range 0 to 1, near, far and field of view 0, every flag false; the rectangles
    // zero.
    viewport_t() = default;

    // Copies the rectangle and enables the scissor.
    void set_scissor(const rect_t& r);
    void set_depth_range(float near, float far);

    rect_t rect;              // where the view is drawn; the perspective takes its aspect from it
    float depth_near = 0.0f;  // the depth range
    float depth_far = 1.0f;
    float near_distance = 0.0f;  // the perspective (and the orthographic depths)
    float far_distance = 0.0f;
    float fov = 0.0f;          // degrees (r_frustum_projection_matrix)
    bool driver_flag = false;  // carried to the driver; nothing here reads it
    bool scissor = false;      // scissor_rect is used
    rect_t scissor_rect;
    bool orthographic = false;  // ortho_rect is projected orthographically
    rect_t ortho_rect;
};

// The projection of a view: r_ortho_projection_matrix of its orthographic rectangle when it
// is orthographic, else r_frustum_projection_matrix of its rectangle, both with its near
// and far distances. A view without volume gives the identity (the projection logs it).
void gfx_view_projection(const viewport_t& view, mat4_t* out);

}  // namespace zelvo
