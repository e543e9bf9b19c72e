// Feeding the camera of a view into the packets and the context.
//
// A controller renders each view by setting the projection from the view's rectangle and
// perspective (set_projection_packets) and loading the camera's placement (apply_camera);
// then it queues the view's protos and flushes the shader library's queues. The main,
// sky, eye and view cameras share the projection; the main and sky cameras take the
// placement (the sky without its translation), and every eye-space light and projection
// follows the new camera.
#pragma once

#include "zxcore/math/placement.h"

namespace zelvo {
class r_context_t;
struct viewport_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The projection of pp_global_camera, pp_global_sky_camera, pp_global_view_camera and
// pp_global_eye_camera = r_frustum_projection_matrix of the view's rectangle, near, far and
// field of view; then the view is set on the context (gfx_viewport). A camera packet that
// does not exist is passed over. A view without a field of view (the UI's flat view) gives
// the packets the identity without a report.
void set_projection_packets(const viewport_t* view, r_context_t* context);

// The main camera's matrix = the inverse of the placement's matrix, matrix_inv = its
// matrix; the sky camera the same of the rotation alone. mirror_x, then mirror_y, flip the
// world's x (y) axis before the view in both packets. Then the eye-space values of every
// scene light, projection and truck light are recomputed, and the context's camera is
// loaded from the placement (without its translation when rotation_only is set), never
// mirrored, with the camera matrix as the context's model-view matrix.
void apply_camera(const placement_t& camera, r_context_t* context, bool rotation_only, bool mirror_x, bool mirror_y);

}  // namespace zelvo

#pragma GCC visibility pop
