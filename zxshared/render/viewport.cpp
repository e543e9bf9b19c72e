/*
 * Sets viewport fields and builds a view's projection matrix from them.
 */
#include "zxshared/render/viewport.h"

namespace zelvo {

void viewport_t::set_scissor(const rect_t& r)
{
    scissor_rect = r;
    scissor = true;
}

void viewport_t::set_depth_range(float near, float far)
{
    depth_near = near;
    depth_far = far;
}

void gfx_view_projection(const viewport_t& view, mat4_t* out)
{
    // The field of view matters only in the perspective branch; depth_near and depth_far enter
    // neither projection.
    if (view.orthographic)
        r_ortho_projection_matrix(out, view.ortho_rect, view.near_distance, view.far_distance);
    else
        r_frustum_projection_matrix(out, view.rect, view.near_distance, view.far_distance, view.fov);
}

}  // namespace zelvo
