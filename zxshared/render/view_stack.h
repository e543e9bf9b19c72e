// The view stack and frustum culling.
//
// The library keeps a stack of 16 viewports (viewport.h) in its static data; its top is the
// current view, which the host's graphics front end reads (gfx_view_get). From the top
// viewport's projection and the top camera matrix (matrix_stack.h) the library derives the
// six planes of the view frustum and tests bounding spheres against them
// (gfx_sphere_visible), which the game uses to skip what it need not draw.
//
// The planes are computed lazily: pushing, setting or popping a viewport and every camera
// change mark them stale (gfx_frustum_changed), and only the next sphere test recomputes
// them, so they are computed at most once per change however many spheres are tested.
//
// The stack refuses what would leave it: a push onto a full stack logs
// "[r_view] stack overflow", a pop of an empty one "[r_view] stack underflow", and setting
// the top of an empty stack is refused too; so is pushing or setting an orthographic
// viewport whose near and far distances are equal (it has no volume); each changes
// nothing. Reading the top of an
// empty stack (gfx_view_get, gfx_view_matrix, the plane computation) logs one error and
// uses a default viewport, whose projection is the identity.
//
// Module-wide state without locks: main thread only.
#pragma once

#include "zxcore/math/mat_sq.h"
#include "zxcore/math/vec.h"
#include "zxshared/render/viewport.h"

namespace zelvo {

// Empties the view stack and clears the frustum-changed flag. The library's start-up calls
// it, and so does the game.
void gfx_view_reset();
// The next entry becomes the top and receives a copy of *view; marks the frustum stale. A
// full stack or a null view is refused with an error.
void gfx_view_push(const viewport_t* view);
// Copies *view over the top entry; marks the frustum stale. Refused with an error on an
// empty stack or for a null view.
void gfx_view_set(const viewport_t* view);
// The entry below becomes the top; marks the frustum stale. Refused with an error on an
// empty stack.
void gfx_view_pop();
// The top viewport, writable; writing it does not mark the frustum stale. On an empty
// stack, with an error, a default viewport that the next call resets.
viewport_t& gfx_view_get();
// The projection of the top viewport (gfx_view_projection). The identity, with an error,
// on an empty stack.
void gfx_view_matrix(mat4_t* out);

// Marks the frustum planes stale (the camera stack calls it after every change).
void gfx_frustum_changed();
// Whether the sphere meets the view frustum: for each plane in turn, a sphere with
// plane·centre + radius not above 0 is outside (so one touching a plane from outside is
// not visible). The centre is first placed by matrix when one is given (the fast point
// transform). Recomputes the planes when they are stale.
bool gfx_sphere_visible(const vec3_t& centre, float radius, const mat4_t* matrix = nullptr);

}  // namespace zelvo
