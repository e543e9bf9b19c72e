// The world controller's view volumes: where items enter and leave the view.
//
// Each frame the camera's frustum is boxed at four depths, once as it is (the inner set,
// through which items enter the view) and once 1.31 times deeper and wider (the outer set,
// through which they leave), so that an item at the edge does not flicker between frames.
#include <cmath>

#include "game/engine_api.h"
#include "game/management/base_ctrl_unit.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxcore/system/dispatch.h"
#include "zxcore/timing/timer.h"
#include "zxshared/render/matrix_stack.h"
#include "zxshared/render/view_stack.h"
#include "zxshared/ui/ui_state.h"

namespace zelvo {

namespace {

// How much deeper and wider the outer set reaches.
constexpr float OUTER_SCALE = 1.31f;
constexpr float DEGREES_TO_RADIANS = 0.017453292f;

// The hull of a box on x, y, z with the diagonal axes as the view volumes take them.
void set_volume(kdop_t* volume, const kdop_t& box)
{
    volume->clear();
    for (unsigned axis = 0; axis < 3; ++axis) {
        volume->min[axis] = box.min[axis];
        volume->max[axis] = box.max[axis];
    }
    volume->min[3] = (box.min[0] + box.min[2]) * 0.5f;
    volume->max[3] = (box.max[0] + box.max[2]) * 0.5f;
    volume->min[4] = (box.min[0] - box.max[2]) * 0.5f;
    volume->max[4] = (box.max[0] - box.min[2]) * 0.5f;
}

// Widens box (x, y and z only) by the camera and the frustum's four corners at depth.
void extend_by_frustum(kdop_t* box, const mat4_t& inverse_camera, const vec3_t& camera, float half_width,
                       float aspect, float depth)
{
    const float half_height = half_width * aspect;
    const vec3_t corners[4] = {{-half_width, -half_height, -depth},
                               {half_width, -half_height, -depth},
                               {-half_width, half_height, -depth},
                               {half_width, half_height, -depth}};
    vec3_t world[4];
    _mult_point_matrix_fast(world, corners, inverse_camera, 4, sizeof(vec3_t), sizeof(vec3_t));
    for (const vec3_t& p : world) {
        const float values[3] = {p.x, p.y, p.z};
        for (unsigned axis = 0; axis < 3; ++axis) {
            if (values[axis] < box->min[axis]) box->min[axis] = values[axis];
            if (values[axis] > box->max[axis]) box->max[axis] = values[axis];
        }
    }
    const float values[3] = {camera.x, camera.y, camera.z};
    for (unsigned axis = 0; axis < 3; ++axis) {
        if (values[axis] < box->min[axis]) box->min[axis] = values[axis];
        if (values[axis] > box->max[axis]) box->max[axis] = values[axis];
    }
}

}  // namespace

double world_clock_cycles_ms()
{
    // As get_elapsed_time_ms converts: in floating point, without the integer division of
    // tmr_cycles_to_usec (the walks read this clock once for every item they build).
    const unsigned speed_mhz = get_cpu_speed();
    return double(tmr_get_cycles()) / double(speed_mhz ? speed_mhz : 1u) * 0.001;
}

void world_view_volumes(kdop_t inner[WORLD_VIEW_VOLUMES], kdop_t outer[WORLD_VIEW_VOLUMES],
                        const mat4_t& inverse_camera, const vec3_t& camera, float fov, float width, float height,
                        float draw_distance)
{
    const float t = std::tan(fov * 0.5f * DEGREES_TO_RADIANS);
    const float aspect = width > 0.0f ? height / width : 1.0f;
    kdop_t inner_box;
    kdop_t outer_box;
    float depth = draw_distance;
    for (unsigned c = 0; c < WORLD_VIEW_VOLUMES; ++c) {
        if (depth < draw_distance) depth = draw_distance;
        extend_by_frustum(&inner_box, inverse_camera, camera, t * depth, aspect, depth);
        set_volume(&inner[c], inner_box);
        extend_by_frustum(&outer_box, inverse_camera, camera, t * depth * OUTER_SCALE, aspect, depth * OUTER_SCALE);
        set_volume(&outer[c], outer_box);
        depth = float(c + 2) * WORLD_VIEW_DISTANCE_UNIT;
    }
}

void base_ctrl_u::update_view_volumes()
{
    gfx_get_camera(&camera_position);
    camera_volumes(view_volumes[WORLD_INNER_VOLUMES], view_volumes[WORLD_OUTER_VOLUMES], draw_distance);
}

void base_ctrl_u::camera_volumes(kdop_t inner[WORLD_VIEW_VOLUMES], kdop_t outer[WORLD_VIEW_VOLUMES],
                                 float draw_depth) const
{
    const viewport_t view = gfx_view_get();
    float width = view.rect.right - view.rect.left;
    float height = std::fabs(view.rect.top - view.rect.bottom);
    if (r_context_t* context = ui_context()) {
        int window_width = 0;
        int window_height = 0;
        engine_api_table.gfx_get_window_size(context, &window_width, &window_height);
        if (window_width > 0 && window_height > 0) {
            width = float(window_width);
            height = float(window_height);
        }
    }
    vec3_t camera;
    gfx_get_camera(&camera);
    world_view_volumes(inner, outer, gfx_camera_inverse(), camera, view.fov, width, height, draw_depth);
}

bool base_ctrl_u::kdop_outside_view(const kdop_t& hull, uint32_t lod_class) const
{
    const uint32_t c = lod_class < WORLD_VIEW_VOLUMES ? lod_class : WORLD_VIEW_VOLUMES - 1;
    return !kdop_overlaps(hull, view_volumes[WORLD_OUTER_VOLUMES][c]);
}

}  // namespace zelvo
