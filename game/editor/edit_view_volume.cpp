// The top camera's own view volume.
//
// The world's view volumes follow a frustum to the draw distance; the top camera looks
// straight down from up to 10 km, so the editor boxes what lies below it instead: the
// camera and the four corners of its view at a depth of 1.2 times its height, at least
// 600 m. Every view volume of both sets is that one box, so an item is in view or out of
// it alike at any distance class.
#include <cmath>

#include "game/editor/edit_cameras.h"
#include "game/editor/edit_ctrl_unit.h"
#include "game/editor/edit_view_volume.h"
#include "game/engine_api.h"
#include "game/game_proc.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxshared/render/matrix_stack.h"
#include "zxshared/render/view_stack.h"

namespace zelvo {

namespace {

constexpr float DEPTH_PER_HEIGHT = 1.2f;
constexpr float LEAST_DEPTH = 600.0f;
constexpr float DEGREES_TO_RADIANS = 0.017453292f;

// The window of the game's view, or the viewport's size without one.
void view_size(float* width, float* height)
{
    const viewport_t& view = gfx_view_get();
    *width = view.rect.right - view.rect.left;
    *height = std::fabs(view.rect.top - view.rect.bottom);
    const game_proc_t* process = game_proc();
    r_context_t* context = process ? process->context : nullptr;
    if (!context || !engine_api_table.gfx_get_window_size) return;
    int window_width = 0;
    int window_height = 0;
    engine_api_table.gfx_get_window_size(context, &window_width, &window_height);
    if (window_width > 0 && window_height > 0) {
        *width = float(window_width);
        *height = float(window_height);
    }
}

}  // namespace

float edit_view_depth(float camera_height)
{
    const float depth = DEPTH_PER_HEIGHT * camera_height;
    return depth < LEAST_DEPTH ? LEAST_DEPTH : depth;
}

void edit_view_box(kdop_t* volume, const mat4_t& inverse_camera, const vec3_t& camera, float fov, float width,
                   float height)
{
    const float d = edit_view_depth(camera.y);
    const float t = std::tan(fov * 0.5f * DEGREES_TO_RADIANS) * d;
    const float w = height > 0.0f ? t * width / height : t;
    const vec3_t corners[4] = {{-w, -t, -d}, {w, -t, -d}, {-w, t, -d}, {w, t, -d}};
    vec3_t world[4];
    _mult_point_matrix(world, corners, inverse_camera, 4, sizeof(vec3_t), sizeof(vec3_t));
    vec3_t lo = camera;
    vec3_t hi = camera;
    for (const vec3_t& p : world) {
        lo = vec3_t(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
        hi = vec3_t(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
    }
    volume->clear();
    volume->set_box(lo, hi);
}

bool edit_kdop_outside(const kdop_t& hull, const kdop_t& view)
{
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis)
        if (hull.min[axis] > view.max[axis] || hull.max[axis] < view.min[axis]) return true;
    return false;
}

bool edit_ctrl_u::is_top_view() const
{
    return camera && camera == static_cast<const edit_camera_u*>(top_camera);
}

void edit_ctrl_u::update_view_volumes()
{
    if (!is_top_view()) return base_ctrl_u::update_view_volumes();
    gfx_get_camera(&camera_position);
    float width = 0.0f;
    float height = 0.0f;
    view_size(&width, &height);
    kdop_t box;
    edit_view_box(&box, gfx_camera_inverse(), camera_position, gfx_view_get().fov, width, height);
    for (unsigned set = 0; set < WORLD_VIEW_VOLUME_SETS; ++set)
        for (unsigned c = 0; c < WORLD_VIEW_VOLUMES; ++c) view_volumes[set][c] = box;
}

bool edit_ctrl_u::kdop_outside_view(const kdop_t& hull, uint32_t lod_class) const
{
    if (!is_top_view()) return base_ctrl_u::kdop_outside_view(hull, lod_class);
    const uint32_t c = lod_class < WORLD_VIEW_VOLUMES ? lod_class : WORLD_VIEW_VOLUMES - 1;
    return edit_kdop_outside(hull, view_volumes[WORLD_OUTER_VOLUMES][c]);
}

}  // namespace zelvo
