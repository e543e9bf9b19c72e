/*
 * Builds the map's viewport from the context's own and puts the map's eye into the global camera
 * packet. map_view_of also leaves the untouched viewport in kept, so the caller can set it back
 * after drawing.
 */
#include "game/ui/map/map_view.h"

#include "game/engine_api.h"
#include "game/render/packets/global_packets.h"
#include "rendbase/r_driver_enums.h"
#include "zxcore/math/placement.h"
#include "zxshared/render/parameter_packet.h"
#include "zxshared/ui/ui_view.h"

namespace zelvo {

namespace {

const float MAP_NEAR = 200.0f;
const float MAP_FAR_BEYOND_ZOOM = 200.0f;
const float MAP_FOV = 70.0f;

}  // namespace

viewport_t map_view_of(r_context_t* context, const ui_rect_t& coords, float zoom, viewport_t* kept)
{
    int width = 0;
    int height = 0;
    engine_api_table.gfx_get_window_size(context, &width, &height);
    engine_api_table.gfx_query(context, R_QUERY_VIEWPORT, kept);
    viewport_t view = *kept;
    ui_view_t::uiref2view(&view.rect, coords, width, height);
    // Each edge is mirrored by itself: in a window of 768 rows a top of 100 becomes 668 and a
    // bottom of 300 becomes 468.
    const float top = static_cast<float>(height) - view.rect.top;
    view.rect.bottom = static_cast<float>(height) - view.rect.bottom;
    view.rect.top = top;
    view.near_distance = MAP_NEAR;
    // The far plane follows the eye's height: at zoom 2000 it is 2200, 200 beyond the ground.
    view.far_distance = zoom + MAP_FAR_BEYOND_ZOOM;
    view.fov = MAP_FOV;
    return view;
}

void map_place_camera_packet(const vec3_t& eye, const quat_t& heading)
{
    pp_camera_u* packet = pp_global_camera.get();
    if (!packet) return;
    quat_t rotation = heading;
    const placement_t placement(eye, rotation.invert());
    placement.compute_inverse_matrix(&packet->matrix);
    placement.compute_matrix(&packet->matrix_inv);
}

}  // namespace zelvo
