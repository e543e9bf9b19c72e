#include "game/render/packets/camera_feed.h"

#include "game/engine_api.h"
#include "game/render/packets/global_packets.h"
#include "zxcore/geometry/projection.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxcore/math/matrix_ops.h"
#include "zxshared/render/matrix_stack.h"
#include "zxshared/render/viewport.h"

namespace zelvo {

namespace {

constexpr unsigned MATRIX_KIND_MODELVIEW = 0;

void load_placement(pp_camera_u* camera, const placement_t& placement)
{
    if (!camera) return;
    placement.compute_inverse_matrix(&camera->matrix);
    placement.compute_matrix(&camera->matrix_inv);
}

// matrix = flip -> matrix, matrix_inv = matrix_inv -> flip: the mirrored world seen by the
// same camera, the pair still each other's inverse.
void mirror(pp_camera_u* camera, unsigned axis)
{
    if (!camera) return;
    mat4_t flip;
    matrix_set_identity(&flip);
    flip[axis * 5] = -1.0f;
    mult_matrix_matrix(&camera->matrix, flip, camera->matrix);
    mult_matrix_matrix(&camera->matrix_inv, camera->matrix_inv, flip);
}

}  // namespace

void set_projection_packets(const viewport_t* view, r_context_t* context)
{
    // A view without a field of view (the UI's flat view, which the map components restore
    // after their own) has no frustum: the packets get the identity, as for every view
    // without volume, but it is no fault to report.
    mat4_t projection;
    if (!(view->fov > 0.0f))
        matrix_set_identity(&projection);
    else
        r_frustum_projection_matrix(&projection, view->rect, view->near_distance, view->far_distance, view->fov);
    for (pp_camera_u* camera : {pp_global_camera.get(), pp_global_sky_camera.get(), pp_global_view_camera.get(),
                                pp_global_eye_camera.get()}) {
        if (camera) camera->projection = projection;
    }
    engine_api_table.gfx_viewport(context, view);
}

void apply_camera(const placement_t& camera, r_context_t* context, bool rotation_only, bool mirror_x, bool mirror_y)
{
    load_placement(pp_global_camera.get(), camera);
    const placement_t rotation(vec3_t{0.0f, 0.0f, 0.0f}, camera.rotation);
    load_placement(pp_global_sky_camera.get(), rotation);
    for (unsigned axis = 0; axis < 2; ++axis) {
        if (!(axis == 0 ? mirror_x : mirror_y)) continue;
        mirror(pp_global_camera.get(), axis);
        mirror(pp_global_sky_camera.get(), axis);
    }
    refresh_scene_lights(nullptr);
    refresh_projections();
    refresh_truck_lights();
    const placement_t& loaded = rotation_only ? rotation : camera;
    mat4_t matrix;
    mat4_t inverse;
    loaded.compute_inverse_matrix(&matrix);
    loaded.compute_matrix(&inverse);
    gfx_camera_load(matrix, inverse);
    engine_api_table.gfx_matrix_load(context, MATRIX_KIND_MODELVIEW, &gfx_camera_matrix());
}

}  // namespace zelvo
