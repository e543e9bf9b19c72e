/*
 * Sets up the light, viewport, camera and models for drawing the showroom, and keeps a controller
 * busy meanwhile. The camera should be applied before set_showroom_lighting, because the lamp's
 * placement is taken through the camera current at that call. showroom_view_of only computes a
 * view and leaves setting it to the caller.
 */
#include "game/ui/showroom/showroom_scene.h"

#include "game/engine_api.h"
#include "game/management/controller_unit.h"
#include "game/management/current_controller.h"
#include "game/model/model_desc.h"
#include "game/model/model_object.h"
#include "game/render/packets/camera_feed.h"
#include "game/render/packets/eye_space_packets.h"
#include "game/render/packets/global_packets.h"
#include "game/render/packets/scene_light.h"
#include "rendbase/r_driver_enums.h"
#include "zxshared/ui/ui_view.h"

namespace zelvo {

void set_showroom_lighting()
{
    if (pp_scene_light_u* sun = pp_global_scene_light.get()) {
        sun->ambient = vec4_t(0.0f, 0.0f, 0.0f, 0.0f);
        sun->diffuse = vec4_t(0.0f, 0.0f, 0.0f, 0.0f);
        sun->specular = vec4_t(0.0f, 0.0f, 0.0f, 0.0f);
        sun->environment = vec4_t(1.0f, 1.0f, 1.0f, 1.0f);
    }
    // The two lights are looked up separately, so the lamp is still set when there is no scene
    // light.
    pp_truck_light_u* lamp = pp_global_truck_light.get();
    if (!lamp) return;
    lamp->ambient = vec4_t(0.9f, 0.9f, 0.9f, 0.0f);
    lamp->diffuse = vec4_t(1.4f, 1.4f, 1.4f, 0.0f);
    lamp->specular = vec4_t(0.7f, 0.7f, 0.7f, 1.0f);
    lamp->spot_exponent = 10.0f;
    lamp->spot_cutoff = 100.0f;
    lamp->attenuation = vec3_t(1.0f, 0.001f, 0.0f);
    lamp->set_position_direction(vec3_t(12.0f, 9.0f, 9.0f), vec3_t(-1.0f, -0.8f, -0.4f));
}

viewport_t showroom_view_of(r_context_t* context, const ui_rect_t& coords, viewport_t* kept)
{
    int width = 0;
    int height = 0;
    engine_api_table.gfx_get_window_size(context, &width, &height);
    // The context's own viewport is saved first, and the copy made from it inherits the fields not
    // overwritten below. In a window 1080 high, a top of 100 and a bottom of 400 become 980 and
    // 680.
    engine_api_table.gfx_query(context, R_QUERY_VIEWPORT, kept);
    viewport_t view = *kept;
    ui_view_t::uiref2view(&view.rect, coords, width, height);
    // The UI counts rows down from the window's top, the context up from its bottom.
    const float top = static_cast<float>(height) - view.rect.top;
    view.rect.bottom = static_cast<float>(height) - view.rect.bottom;
    view.rect.top = top;
    view.near_distance = SHOWROOM_NEAR;
    view.far_distance = SHOWROOM_FAR;
    view.fov = SHOWROOM_FOV;
    view.orthographic = false;
    return view;
}

void showroom_apply_camera(const vec3_t& position, const quat_t& rotation, r_context_t* context, bool mirror_y)
{
    // The mirror flips the world in y before the view, so the floor's reflection is seen
    // from the camera's own eye; an eye mirrored too would reflect about its height.
    apply_camera(placement_t(-position, -rotation), context, false, false, mirror_y);
}

owner_ptr_t<model_object_u>::ret_t showroom_model_create(const char* path)
{
    model_desc_u* desc = model_desc_obtain(string(path));
    model_object_u* object = desc ? desc->create_object(0, 0, nullptr, false) : nullptr;
    // Only an object that was made gets packets; a missing descriptor or a failed creation comes
    // out as a null owner.
    if (object) create_model_packet_array(object);
    return owner_ptr_t<model_object_u>::ret_t(object);
}

void showroom_busy_hold_t::raise()
{
    // Dropping the earlier hold first keeps this object at one count, even when raise is called
    // twice.
    lower();
    controller_u* controller = current_controller();
    if (!controller) return;
    controller->add_ref();
    ++controller->busy_count;
    held_ = controller;
}

// Clearing held_ first makes a second call do nothing, so the destructor may follow an explicit
// lower. The count is not taken below zero, and the reference is released last because it may be
// what keeps the controller alive.
void showroom_busy_hold_t::lower()
{
    controller_u* controller = held_;
    held_ = nullptr;
    if (!controller) return;
    if (controller->busy_count > 0) --controller->busy_count;
    unit_base_t::release_link(controller);
}

}  // namespace zelvo
