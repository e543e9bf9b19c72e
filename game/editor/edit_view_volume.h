// The top camera's view volume: the box below a camera that looks straight down.
//
// The editor controller (edit_ctrl_unit.h) gives every view volume this box while the top
// camera is current (edit_ctrl_u::update_view_volumes) and tests hulls against it on the
// five axes (edit_ctrl_u::kdop_outside_view); with the free camera the world's frustum
// volumes hold.
#pragma once

#include "game/render/kdop/kdop.h"
#include "zxcore/math/mat_sq.h"
#include "zxcore/math/vec.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The depth of the view below a camera at that height: 1.2 times it, at least 600 m.
float edit_view_depth(float camera_height);
// The hull of the box around the camera and the four corners (+-w, +-t, -depth) of its
// view in camera space taken to the world by inverse_camera (row vectors), with
// t = tan(fov / 2) x depth and w = t x width / height; fov is the full angle in degrees.
void edit_view_box(kdop_t* volume, const mat4_t& inverse_camera, const vec3_t& camera, float fov, float width,
                   float height);
// Whether hull lies outside view: on some axis its minimum above the view's maximum or its
// maximum below the view's minimum (touching is inside).
bool edit_kdop_outside(const kdop_t& hull, const kdop_t& view);

}  // namespace zelvo

#pragma GCC visibility pop
