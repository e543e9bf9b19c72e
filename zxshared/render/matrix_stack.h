// The world and camera matrix stacks.
//
// The renderer keeps two fixed stacks of matrix pairs in the library's static data: the
// world stack (the object-to-world transform of what is being drawn) and the camera stack
// (the world-to-eye transform). Every entry holds a 4x4 matrix with its inverse, and every
// operation updates both from the pair builders of the core library and the product rule,
// so an inverse is never computed by a general inversion and nothing allocates.
//
// Each stack holds 8 entries: the bottom entry plus 7 pushed ones. The top entry always
// exists; gfx_clear_stack and gfx_camera_reset make the bottom entry the top and set it to
// the identity (the library's start-up calls both). A push beyond the eighth entry logs
// "[r_matrix] stack overflow" and a pop at the bottom "[r_matrix] stack underflow" as
// errors; either leaves the stack as it was.
//
// Products follow mat_sq.h: "a x b" applies a first and then b. Multiplying the top pair
// (M, M') by a pair (m, m') gives (m x M, M' x m'), which are again inverses of each other,
// so m acts before what the stack held: the world stack goes from the object outwards.
//
// Every camera operation that can change the top (all but the three getters) marks the
// view frustum stale (gfx_frustum_changed, view_stack.h) and the cached camera position
// stale, also when it fails with an overflow or underflow. The camera position
// (gfx_get_camera) follows the world stack only at the next camera change.
//
// Module-wide state without locks: main thread only.
#pragma once

#include "zxcore/math/mat_sq.h"
#include "zxcore/math/quat.h"
#include "zxcore/math/vec.h"

namespace zelvo {

// A matrix and its inverse. Value type.
struct matrix_pair_t {
    mat4_t matrix;
    mat4_t inverse;
};

// --- the world stack ---

// The bottom entry becomes the top, both matrices the identity.
void gfx_clear_stack();
// Copies the top pair into the next entry, which becomes the top.
void gfx_push();
// The next entry becomes the top, both matrices the identity.
void gfx_push_identity();
// The next entry becomes the top and receives (m, inverse).
void gfx_push_load(const mat4_t& m, const mat4_t& inverse);
// The next entry becomes the top: (m x top matrix, top inverse x inverse).
void gfx_push_mult(const mat4_t& m, const mat4_t& inverse);
// The entry below becomes the top.
void gfx_pop();
// The top pair becomes the identity.
void gfx_identity();
// The top pair becomes (m, inverse).
void gfx_load(const mat4_t& m, const mat4_t& inverse);
// The top pair becomes (m x top matrix, top inverse x inverse).
void gfx_mult(const mat4_t& m, const mat4_t& inverse);
// gfx_mult with the pair of a scale, a translation, a rotation (angles in degrees,
// matrix_pair_set_rotate) or a quaternion. A quaternion whose w is exactly 1 changes
// nothing.
void gfx_scale(const vec3_t& scale);
void gfx_translate(const vec3_t& offset);
void gfx_rotate(const vec3_t& angles);
void gfx_qrotate(const quat_t& rotation);
// The top pair, writable.
matrix_pair_t& gfx_world_pair();
// The top matrix and the top inverse.
const mat4_t& gfx_world_matrix();
const mat4_t& gfx_world_inverse();

// --- the camera stack: the same operations (there is no gfx_camera_push_identity) ---

void gfx_camera_reset();
void gfx_camera_push();
void gfx_camera_push_load(const mat4_t& m, const mat4_t& inverse);
void gfx_camera_push_mult(const mat4_t& m, const mat4_t& inverse);
void gfx_camera_pop();
void gfx_camera_identity();
void gfx_camera_load(const mat4_t& m, const mat4_t& inverse);
void gfx_camera_mult(const mat4_t& m, const mat4_t& inverse);
void gfx_camera_scale(const vec3_t& scale);
void gfx_camera_translate(const vec3_t& offset);
void gfx_camera_rotate(const vec3_t& angles);
// A quaternion whose w is exactly 1 changes nothing and marks nothing stale.
void gfx_camera_qrotate(const quat_t& rotation);
matrix_pair_t& gfx_camera_pair();
const mat4_t& gfx_camera_matrix();
const mat4_t& gfx_camera_inverse();

// The camera position in the space of the world matrix: the origin through the top camera
// inverse and then the top world inverse, recomputed only when the camera changed since
// the last call (and at the first call).
void gfx_get_camera(vec3_t* out);

}  // namespace zelvo
