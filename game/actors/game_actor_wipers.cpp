// The player's truck's wipers: the switch runs the cab's and the vehicle's wiper
// animations, and the blade's angle sweeps between the style's rest and far angles once
// out and back per animation length. Switched off, the animations end their current sweep
// and the blade parks at rest; the switch stays off until that last sweep has ended.
#include "game/actors/game_actor.h"
#include "game/actors/game_actor_glass.h"
#include "game/model/model_anim.h"
#include "game/model/model_object.h"
#include "game/ui/dialogs/oneshot_sound.h"
#include "game/vehicle/vehicle_4wheel.h"
#include "soundbase/sound_unit.h"

namespace zelvo {

namespace {

// The sound of the path once, unless there is none.
void play_once(const char* path)
{
    unit_ref_t<sound_u> holder;
    if (sound_u* sound = create_oneshot_sound(holder, string(path), 0, ONESHOT_ANY_TAG)) sound->play();
}

}  // namespace

uint32_t cab_wiper_sweep_end(uint32_t frame, uint32_t frame_count)
{
    if (frame_count == 0) return frame;
    const uint32_t end = frame - frame % frame_count + frame_count - 1;
    return end == frame ? end + frame_count : end;
}

void game_actor_u::switch_wipers()
{
    wipers_active = !wipers_active;
    vehicle_4wheel_u* truck = get_vehicle();
    model_object_u* models[2] = {cab_object(cab_anim_model), truck ? cab_object(truck->wiper_model_instance) : nullptr};
    const int channels[2] = {cab_wiper_channel, exterior_wiper_channel};
    bool busy = false;
    for (int i = 0; i < 2; ++i)
        if (models[i] && channels[i] >= 0 && !models[i]->is_channel_finished(uint32_t(channels[i]))) busy = true;
    if (wipers_active && busy) {
        // A sweep still runs: the switch is refused until it ends.
        wipers_active = false;
        return;
    }
    if (wipers_active) wiper_angle = rest_wiper_angle();
    for (int i = 0; i < 2; ++i) {
        if (!models[i] || channels[i] < 0) continue;
        const uint32_t channel = uint32_t(channels[i]);
        if (wipers_active) {
            models[i]->set_frame(channel, 0);
            models[i]->clear_target_frame(channel);
            models[i]->resume_channel(channel);
        } else if (const model_channel_t* state = models[i]->get_channel(channel)) {
            models[i]->set_target_frame(channel, int32_t(cab_wiper_sweep_end(state->counter, state->frame_count)));
        }
    }
}

void game_actor_u::advance_wiper_channels(float dt)
{
    vehicle_4wheel_u* truck = get_vehicle();
    model_object_u* models[2] = {cab_object(cab_anim_model), truck ? cab_object(truck->wiper_model_instance) : nullptr};
    const int channels[2] = {cab_wiper_channel, exterior_wiper_channel};
    for (int i = 0; i < 2; ++i)
        if (models[i] && channels[i] >= 0 && !models[i]->is_channel_finished(uint32_t(channels[i])))
            models[i]->advance_channel(uint32_t(channels[i]), dt);
}

void game_actor_u::sweep_wipers(float dt)
{
    model_object_u* parts = cab_object(cab_anim_model);
    if (!parts) return;
    const float far_end = max_wiper_angle();
    const float rest = rest_wiper_angle();
    const model_channel_t* channel = cab_wiper_channel >= 0 ? parts->get_channel(uint32_t(cab_wiper_channel)) : nullptr;
    model_anim_u* animation = channel ? channel->animation.get() : nullptr;
    const float length = animation ? animation->get_length() : 0.0f;
    // Without a wiper animation that takes time the blade has nothing to follow: it rests.
    if (!(length > 0.0f)) {
        wiper_angle = rest;
    } else {
        turn_blade(dt, far_end, rest, length);
    }
    for (unsigned i = 0; i < 2; ++i)
        if (game_actor_glass_u* glass = get_glass(i)) glass->set_wiper_angle(wiper_angle * CAB_DEGREES_TO_RADIANS);
}

void game_actor_u::turn_blade(float dt, float far_end, float rest, float length)
{
    wiper_angle += 2.0f * (far_end - rest) / length * dt * wiper_direction;
    const bool in_cab = camera_mode == ACTOR_CAMERA_CAB;
    if (wiper_angle > far_end) {
        wiper_direction = -wiper_direction;
        wiper_angle = 2.0f * far_end - wiper_angle;
        if (in_cab) play_once(CAB_WIPER_FAR_SOUND);
    }
    if (wiper_angle <= rest) {
        wiper_direction = -wiper_direction;
        wiper_angle = 2.0f * rest - wiper_angle;
        if (!wipers_active) wiper_angle = rest;
        if (in_cab) play_once(CAB_WIPER_REST_SOUND);
    }
}

}  // namespace zelvo
