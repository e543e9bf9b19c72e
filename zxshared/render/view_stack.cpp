#include "zxshared/render/view_stack.h"

#include "zxcore/geometry/plane_equation.h"
#include "zxcore/log/message.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxcore/math/matrix_ops.h"
#include "zxshared/render/matrix_stack.h"

namespace zelvo {

namespace {

constexpr unsigned VIEW_DEPTH = 16;
constexpr unsigned PLANE_COUNT = 6;

viewport_t views[VIEW_DEPTH];
unsigned view_count = 0;  // the top is views[view_count - 1]
viewport_t empty_stack_view;

vec4_t planes[PLANE_COUNT];
bool frustum_changed = true;

bool report_if_empty(const char* what)
{
    if (view_count > 0) return false;
    error("[r_view] stack empty: %s", what);
    return true;
}

// An orthographic view between equal depths has no volume: its projection could only be
// the identity, with an error in every frame that reads it, so it is refused once here.
bool refuse_if_flat(const viewport_t& view, const char* what)
{
    if (!view.orthographic || view.near_distance != view.far_distance) return false;
    error("[r_view] an orthographic viewport with near equal to far (%g) was given to %s; it is refused",
          view.near_distance, what);
    return true;
}

// The six planes of the top viewport seen through the top camera. The combined matrix
// maps a point to clip space, its rows giving x, y, z and w; a point is inside where
// -w <= x, y, z <= w, so each plane is w plus or minus one row.
void compute_planes()
{
    mat4_t projection, combined;
    gfx_view_matrix(&projection);
    mult_matrix_matrix(&combined, gfx_camera_matrix(), projection);
    vec4_t rows[4];
    for (unsigned i = 0; i < 4; ++i)
        rows[i] = vec4_t(combined.m[4 * i], combined.m[4 * i + 1], combined.m[4 * i + 2], combined.m[4 * i + 3]);
    const auto sum = [](const vec4_t& a, const vec4_t& b) { return vec4_t(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); };
    const auto difference = [](const vec4_t& a, const vec4_t& b) {
        return vec4_t(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
    };
    const vec4_t raw[PLANE_COUNT] = {sum(rows[0], rows[3]),        difference(rows[3], rows[0]),
                                     difference(rows[3], rows[1]), sum(rows[1], rows[3]),
                                     sum(rows[2], rows[3]),        difference(rows[3], rows[2])};
    for (unsigned i = 0; i < PLANE_COUNT; ++i) plane_normalize(&planes[i], raw[i]);
    frustum_changed = false;
}

}  // namespace

void gfx_view_reset()
{
    view_count = 0;
    frustum_changed = false;
}

void gfx_view_push(const viewport_t* view)
{
    if (!view) {
        error("[r_view] A null viewport was given to push.");
        return;
    }
    if (view_count == VIEW_DEPTH) {
        error("[r_view] stack overflow");
        return;
    }
    if (refuse_if_flat(*view, "push")) return;
    views[view_count++] = *view;
    frustum_changed = true;
}

void gfx_view_set(const viewport_t* view)
{
    if (!view) {
        error("[r_view] A null viewport was given to set.");
        return;
    }
    if (report_if_empty("the viewport is not set")) return;
    if (refuse_if_flat(*view, "set")) return;
    views[view_count - 1] = *view;
    frustum_changed = true;
}

void gfx_view_pop()
{
    if (view_count == 0) {
        error("[r_view] stack underflow");
        return;
    }
    --view_count;
    frustum_changed = true;
}

viewport_t& gfx_view_get()
{
    if (report_if_empty("a default viewport is used")) {
        empty_stack_view = viewport_t();
        return empty_stack_view;
    }
    return views[view_count - 1];
}

void gfx_view_matrix(mat4_t* out)
{
    if (!out) return;
    if (report_if_empty("a default viewport is used")) {
        matrix_set_identity(out);
        return;
    }
    gfx_view_projection(views[view_count - 1], out);
}

void gfx_frustum_changed() { frustum_changed = true; }

bool gfx_sphere_visible(const vec3_t& centre, float radius, const mat4_t* matrix)
{
    if (frustum_changed) compute_planes();
    vec3_t c = centre;
    if (matrix) _mult_point_matrix_fast(&c, &centre, *matrix, 1, sizeof(vec3_t), sizeof(vec3_t));
    for (const vec4_t& p : planes)
        if (!(p.x * c.x + p.y * c.y + p.z * c.z + p.w + radius > 0.0f)) return false;
    return true;
}

}  // namespace zelvo
