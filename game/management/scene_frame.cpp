/*
 * Sets the context's time, clears it to opaque black, applies the view's camera and then the sun,
 * and ends by placing a motionless sound listener at the view and zeroing the truck light packet.
 */
#include "game/management/scene_frame.h"

#include "game/engine_api.h"
#include "game/render/packets/camera_feed.h"
#include "game/render/packets/global_packets.h"
#include "game/render/packets/packet_classes.h"
#include "game/world/environment/environment.h"

namespace zelvo {

void begin_scene_frame(r_context_t* context, float time, const placement_t& view, environment_u* environment)
{
    engine_api_table.gfx_set_time(context, time);
    engine_api_table.gfx_clear_color(context, vec4_t(0.0f, 0.0f, 0.0f, 1.0f));
    engine_api_table.gfx_clear(context, true, true, true);
    apply_camera(view, context, false, false, false);
    if (environment) environment->render_sun(context, false, false);
    // The array holds the position first and then the rotation with w ahead of x, y and z.
    const float listener[7] = {view.position.x, view.position.y, view.position.z, view.rotation.w,
                               view.rotation.x, view.rotation.y, view.rotation.z};
    const float still[3] = {0.0f, 0.0f, 0.0f};
    engine_api_table.snd_listener(listener, still);
    // The zeros stay in the shared packet after the call, so a scene with a lit truck has to write
    // its lights again.
    if (pp_truck_light_u* lights = pp_global_truck_light.get()) {
        lights->ambient = vec4_t(0.0f, 0.0f, 0.0f, 0.0f);
        lights->diffuse = vec4_t(0.0f, 0.0f, 0.0f, 0.0f);
        lights->specular = vec4_t(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

}  // namespace zelvo
