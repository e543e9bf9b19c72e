/*
 * Assembles a marker in a fixed order: the object first, then its packet array with the model and
 * light packets, then the animation and the placement. The light is coloured through the caller's
 * owner pointer, which keeps access to it after the packets have gone to the object.
 */
#include "game/world/points/point_marker.h"

#include "game/game_proc.h"
#include "game/model/model_anim.h"
#include "game/model/model_desc.h"
#include "game/model/model_object.h"
#include "game/render/packets/global_packets.h"
#include "game/render/packets/pp_array.h"

namespace zelvo {

model_object_u* point_marker_create(model_desc_u* desc, const char* animation_path, uint32_t colour,
                                    const vec3_t& position, owner_ptr_t<pp_scene_light_u>* light)
{
    model_object_u* object = desc ? desc->create_object(0, 0, nullptr, false) : nullptr;
    if (!object) return nullptr;
    object->add_ref();
    object->set_owned(true);

    pp_array_t* packets = new pp_array_t();
    owner_ptr_t<vek4pp_model_u>::ret_t model_packet = pp_array_new_model_packet(packets);
    *light = pp_array_new_scene_light(packets);
    scene_light_set_color(light->get(), colour);
    packets->set_truck_light(pp_global_truck_light.get());
    // The array is handed over only once the model packet, the scene light and the truck light are
    // in place.
    object->set_parameter_packets(packets, static_cast<owner_ptr_t<vek4pp_model_u>::ret_t&&>(model_packet));

    // From frame 0 at speed 1, no fades and no stop frame: it loops without end.
    if (model_anim_u* animation = model_anim_obtain(string(animation_path))) {
        const uint32_t channel = object->play_animation(animation, 0, MODEL_CHANNEL_USUAL_CLEAR, 0xFFFFFFFF, 1.0f);
        // Without a channel the animation did not start, so there is no stop frame to clear.
        if (channel != MODEL_NO_CHANNEL) object->clear_target_frame(channel);
    }
    object->get_node().set_relative(placement_t(position, quat_t::zero));
    return object;
}

}  // namespace zelvo
