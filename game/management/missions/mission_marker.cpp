/*
 * Builds a model object with its light and packets, then animates, places and queues it for
 * drawing. Both create methods release the old marker and go through make, which fills object_ and
 * light_. After that the order is place, then update to pose the model, then render to queue it. A
 * null object_ means no marker, and update and render then do nothing.
 */
#include "game/management/missions/mission_marker.h"

#include "game/game_proc.h"
#include "game/model/model_anim.h"
#include "game/model/model_desc.h"
#include "game/model/model_object.h"
#include "game/render/packets/global_packets.h"
#include "game/render/packets/pp_array.h"

namespace zelvo {

void mission_marker_t::create(const char* model, const char* animation)
{
    release();
    model_desc_u* desc = model_desc_obtain(string(model));
    if (!desc) return;
    make(desc, model_anim_obtain(string(animation)), &MISSION_MARKER_COLOR, false);
}

void mission_marker_t::create_special(model_desc_u* desc, model_anim_u* animation)
{
    release();
    if (desc) make(desc, animation, nullptr, true);
}

void mission_marker_t::make(model_desc_u* desc, model_anim_u* animation, const uint32_t* color_or_null,
                            bool with_hookups)
{
    model_object_u* object = desc->create_object(0, 0, nullptr, false);
    // Leaving here keeps both object_ and light_ null, as release left them.
    if (!object) return;
    object->add_ref();
    object->set_owned(true);
    object_ = object;
    if (with_hookups) object->create_hookups(nullptr);

    pp_array_t* packets = new pp_array_t();
    owner_ptr_t<vek4pp_model_u>::ret_t model_packet = pp_array_new_model_packet(packets);
    owner_ptr_t<pp_scene_light_u>::ret_t light = pp_array_new_scene_light(packets);
    // detach takes the light out of its owner pointer, and the marker then holds it by a reference
    // of its own, which release gives back.
    if (pp_scene_light_u* made = light.detach()) {
        made->add_ref();
        made->set_owned(true);
        light_ = made;
        if (color_or_null) scene_light_set_color(made, *color_or_null);
    }
    packets->set_truck_light(pp_global_truck_light.get());
    object->set_parameter_packets(packets, static_cast<owner_ptr_t<vek4pp_model_u>::ret_t&&>(model_packet));

    // From frame 0 on, looping, at the animation's own speed: no fades and no stop frame.
    if (animation) {
        const uint32_t channel = object->play_animation(animation, 0, MODEL_CHANNEL_USUAL_CLEAR, 0xFFFFFFFF, 1.0f);
        // play_animation can fail to give a channel, and there is then no target frame to clear.
        if (channel != MODEL_NO_CHANNEL) object->clear_target_frame(channel);
    }
}

void mission_marker_t::place(const placement_t& placement)
{
    // make does not apply a stored placement, so a model reaches its spot only by a call of place
    // after it was created.
    placement_ = placement;
    if (object_) object_->get_node().set_absolute(placement);
}

void mission_marker_t::update(float seconds)
{
    if (!object_) return;
    object_->update_animations(seconds);
    object_->prepare_render();
}

void mission_marker_t::render(bool check_view)
{
    if (!object_) return;
    if (check_view && !object_->is_visible()) return;
    object_->queue_render();
}

void mission_marker_t::release()
{
    // Since both create methods start with release, a placement set before them is lost.
    placement_ = placement_t();
    model_object_u* object = object_;
    object_ = nullptr;
    unit_base_t::release_owned(object);
    pp_scene_light_u* light = light_;
    light_ = nullptr;
    unit_base_t::release_owned(light);
}

}  // namespace zelvo
