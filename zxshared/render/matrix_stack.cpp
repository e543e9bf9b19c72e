/*
 * Keeps two fixed stacks of matrices, one for the world and one for the camera, each entry paired
 * with its inverse. Every operation updates both halves together, so an inverse is at hand without
 * inverting a matrix. The free functions forward to one of the stacks; those that change the
 * camera also mark the cached camera position stale and report the change to the frustum code.
 * gfx_get_camera works the position out again only when it is asked for after such a mark. The
 * stacks are shared state without locking.
 */
#include "zxshared/render/matrix_stack.h"

#include "zxcore/log/message.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxcore/math/matrix_ops.h"
#include "zxshared/render/view_stack.h"

namespace zelvo {

namespace {

constexpr unsigned STACK_DEPTH = 8;

constexpr mat4_t IDENTITY = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// One stack of matrix pairs; the top always points at a live entry.
class matrix_stack_t {
public:
    // Only the bottom entry is set. Entries above it may keep old values, because each push fills
    // its entry before top_ moves there.
    void reset()
    {
        top_ = entries_;
        set_identity(top_);
    }

    void push()
    {
        if (matrix_pair_t* next = next_entry()) {
            *next = *top_;
            top_ = next;
        }
    }

    void push_identity()
    {
        if (matrix_pair_t* next = next_entry()) {
            set_identity(next);
            top_ = next;
        }
    }

    void push_load(const mat4_t& m, const mat4_t& inverse)
    {
        if (matrix_pair_t* next = next_entry()) {
            next->matrix = m;
            next->inverse = inverse;
            top_ = next;
        }
    }

    // The inverse of a product is the product of the inverses in reverse order, hence the swapped
    // arguments in the second call. Source and target are different entries here, so the top stays
    // unchanged for the matching pop.
    void push_mult(const mat4_t& m, const mat4_t& inverse)
    {
        if (matrix_pair_t* next = next_entry()) {
            mult_matrix_matrix(&next->matrix, m, top_->matrix);
            mult_matrix_matrix(&next->inverse, top_->inverse, inverse);
            top_ = next;
        }
    }

    void pop()
    {
        // The bottom entry is never popped, so top() has a valid entry to return even after too
        // many pops.
        if (top_ == entries_) {
            error("[r_matrix] stack underflow");
            return;
        }
        --top_;
    }

    void identity() { set_identity(top_); }

    void load(const mat4_t& m, const mat4_t& inverse)
    {
        top_->matrix = m;
        top_->inverse = inverse;
    }

    // The caller's matrices may be the top's own: the core's product goes through a
    // temporary.
    void mult(const mat4_t& m, const mat4_t& inverse)
    {
        // Both halves must change together. A top that scales by 2, with inverse 0.5, multiplied
        // by a scale of 4 and its inverse 0.25 becomes 8 and 0.125, whose product is 1 again.
        mult_matrix_matrix(&top_->matrix, m, top_->matrix);
        mult_matrix_matrix(&top_->inverse, top_->inverse, inverse);
    }

    void scale(const vec3_t& s)
    {
        mat4_t m, inverse;
        matrix_pair_set_scale(&m, &inverse, s);
        mult(m, inverse);
    }

    void translate(const vec3_t& t)
    {
        mat4_t m, inverse;
        matrix_pair_set_translate(&m, &inverse, t);
        mult(m, inverse);
    }

    void rotate(const vec3_t& angles)
    {
        mat4_t m, inverse;
        matrix_pair_set_rotate(&m, &inverse, angles);
        mult(m, inverse);
    }

    void qrotate(const quat_t& q)
    {
        mat4_t m, inverse;
        q.get_matrix_pair(&m, &inverse);
        mult(m, inverse);
    }

    matrix_pair_t& top() { return *top_; }

private:
    static void set_identity(matrix_pair_t* pair)
    {
        pair->matrix = IDENTITY;
        pair->inverse = IDENTITY;
    }

    // The entry above the top, or null with the overflow error when the top is the last.
    matrix_pair_t* next_entry()
    {
        // With a depth of 8, seven pushes fit above the bottom entry and the eighth is refused.
        // The top then stays as it was, so a pop meant for the refused push removes an earlier
        // level.
        if (top_ == entries_ + STACK_DEPTH - 1) {
            error("[r_matrix] stack overflow");
            return nullptr;
        }
        return top_ + 1;
    }

    // The initialiser sets only the first entry to identity, which is enough as top_ starts there.
    // top_ points into the object itself, so a copied stack would still point into the original.
    matrix_pair_t entries_[STACK_DEPTH] = {{IDENTITY, IDENTITY}};
    matrix_pair_t* top_ = entries_;
};

// Constant initialisation makes both stacks usable from the constructors of other static objects.
constinit matrix_stack_t world_stack;
constinit matrix_stack_t camera_stack;

vec3_t camera_position;
bool camera_changed = true;

// Every camera operation that can change the top ends here, also after a refusal.
void mark_camera_changed()
{
    camera_changed = true;
    gfx_frustum_changed();
}

// Expects a unit quaternion, where w = 1 forces the other three components to 0. A w of -1 is the
// same rotation but goes through the full multiplication.
bool is_identity_rotation(const quat_t& q) { return q.w == 1.0f; }

}  // namespace

void gfx_clear_stack() { world_stack.reset(); }
void gfx_push() { world_stack.push(); }
void gfx_push_identity() { world_stack.push_identity(); }
void gfx_push_load(const mat4_t& m, const mat4_t& inverse) { world_stack.push_load(m, inverse); }
void gfx_push_mult(const mat4_t& m, const mat4_t& inverse) { world_stack.push_mult(m, inverse); }
void gfx_pop() { world_stack.pop(); }
void gfx_identity() { world_stack.identity(); }
void gfx_load(const mat4_t& m, const mat4_t& inverse) { world_stack.load(m, inverse); }
void gfx_mult(const mat4_t& m, const mat4_t& inverse) { world_stack.mult(m, inverse); }
void gfx_scale(const vec3_t& scale) { world_stack.scale(scale); }
void gfx_translate(const vec3_t& offset) { world_stack.translate(offset); }
void gfx_rotate(const vec3_t& angles) { world_stack.rotate(angles); }

void gfx_qrotate(const quat_t& rotation)
{
    if (!is_identity_rotation(rotation)) world_stack.qrotate(rotation);
}

// The reference names the entry that is on top now; after a push or pop it no longer follows the
// top.
matrix_pair_t& gfx_world_pair() { return world_stack.top(); }
const mat4_t& gfx_world_matrix() { return world_stack.top().matrix; }
const mat4_t& gfx_world_inverse() { return world_stack.top().inverse; }

void gfx_camera_reset()
{
    camera_stack.reset();
    mark_camera_changed();
}

void gfx_camera_push()
{
    camera_stack.push();
    mark_camera_changed();
}

void gfx_camera_push_load(const mat4_t& m, const mat4_t& inverse)
{
    camera_stack.push_load(m, inverse);
    mark_camera_changed();
}

void gfx_camera_push_mult(const mat4_t& m, const mat4_t& inverse)
{
    camera_stack.push_mult(m, inverse);
    mark_camera_changed();
}

void gfx_camera_pop()
{
    camera_stack.pop();
    mark_camera_changed();
}

void gfx_camera_identity()
{
    camera_stack.identity();
    mark_camera_changed();
}

void gfx_camera_load(const mat4_t& m, const mat4_t& inverse)
{
    camera_stack.load(m, inverse);
    mark_camera_changed();
}

void gfx_camera_mult(const mat4_t& m, const mat4_t& inverse)
{
    camera_stack.mult(m, inverse);
    mark_camera_changed();
}

void gfx_camera_scale(const vec3_t& scale)
{
    camera_stack.scale(scale);
    mark_camera_changed();
}

void gfx_camera_translate(const vec3_t& offset)
{
    camera_stack.translate(offset);
    mark_camera_changed();
}

void gfx_camera_rotate(const vec3_t& angles)
{
    camera_stack.rotate(angles);
    mark_camera_changed();
}

void gfx_camera_qrotate(const quat_t& rotation)
{
    // The top does not change, so the cached position stays valid and no mark is needed.
    if (is_identity_rotation(rotation)) return;
    camera_stack.qrotate(rotation);
    mark_camera_changed();
}

matrix_pair_t& gfx_camera_pair() { return camera_stack.top(); }
const mat4_t& gfx_camera_matrix() { return camera_stack.top().matrix; }
const mat4_t& gfx_camera_inverse() { return camera_stack.top().inverse; }

// Takes the origin of camera space back through the camera's inverse and then through the inverse
// of the world top. If the first moves it to (0, 0, 5) and the second shifts by (-1, 0, 0), the
// result is (-1, 0, 5). With a null out only the cache is refreshed.
void gfx_get_camera(vec3_t* out)
{
    if (camera_changed) {
        const vec3_t origin;
        vec3_t in_world;
        _mult_point_matrix(&in_world, &origin, camera_stack.top().inverse, 1, sizeof(vec3_t), sizeof(vec3_t));
        _mult_point_matrix(&camera_position, &in_world, world_stack.top().inverse, 1, sizeof(vec3_t),
                           sizeof(vec3_t));
        camera_changed = false;
    }
    if (out) *out = camera_position;
}

}  // namespace zelvo
