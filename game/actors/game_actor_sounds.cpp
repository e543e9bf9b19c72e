// The player's truck's sounds: the engine sounds of the set in use follow the engine-speed
// needle and the smoothed throttle, the starter and the stop fade the engine in and out,
// and the horn, the air brake and the crashes play at the truck.
#include <algorithm>

#include "game/actors/game_actor.h"
#include "game/engine_api.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_shape.h"
#include "game/traffic/traffic_unit.h"
#include "game/vehicle/vehicle_4wheel.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_sound_data.h"
#include "soundbase/sound_unit.h"
#include "zxcore/runtime/random.h"

namespace zelvo {

namespace {

// Drives the sounds of one set at a time, held in sound_data. select_sound_set stops the old set,
// swaps the reference and starts the new engine sounds at zero volume; update_sounds then places
// them, mixes their volumes and frequencies and handles the horn, scratching and air brake. The
// fades run last in that update because they overwrite the mixed volumes. The small helpers accept
// null, so a set with missing entries simply leaves those sounds out.
constexpr float THROTTLE_UP = 1.7f;    // a second
constexpr float THROTTLE_DOWN = 1.8f;  // a second
constexpr float THROTTLE_CLUTCH = 0.05f;
constexpr float FADE_VOLUME = 0.75f;

// The cast is unchecked, so callers must pass entries that really are sound data. Null and dead
// entries give null.
sound_u* sound_of(const unit_base_t* entry)
{
    return entry && entry->is_alive() ? static_cast<const sound_data_u*>(entry)->get_sound() : nullptr;
}

// The checked cast gives null for an entry of another type, and the mix then skips it.
const sound_engine_data_u* engine_of(const unit_base_t* entry)
{
    return entry && entry->is_alive() ? dynamic_cast<const sound_engine_data_u*>(entry) : nullptr;
}

void set_volume(sound_u* sound, float volume)
{
    if (sound) {
        sound->gain = volume;
        sound->state |= SOUND_CHANGED;
    }
}

void set_frequency(sound_u* sound, float frequency)
{
    if (sound) {
        sound->pitch = frequency;
        sound->state |= SOUND_CHANGED;
    }
}

// Plays the sound unless it already plays.
void play(sound_u* sound)
{
    if (sound && !(sound->state & SOUND_REQUESTED)) sound->state |= SOUND_CHANGED | SOUND_REQUESTED;
}

void stop(sound_u* sound)
{
    if (sound) sound->stop();
}

// The sound of a random entry of the array; null for an empty one.
sound_u* pick(const array_dyn_t<unit_base_t*>& entries)
{
    return entries.count ? sound_of(entries.data[v_rand_u(entries.count)]) : nullptr;
}

traffic_u* world_traffic()
{
    game_ctrl_u* game = current_game();
    return game ? game->get_traffic() : nullptr;
}

}  // namespace

// Gives the needle's place in the entry's range: with 1000 to 2000, 1500 gives 0.5 and 2500 is
// held at 1.
float game_actor_engine_t(const sound_engine_data_u& entry, float n)
{
    const float span = entry.max_rpm - entry.min_rpm;
    if (span == 0.0f) return 0.0f;  // an empty span would divide by zero
    return std::clamp((n - entry.min_rpm) / span, 0.0f, 1.0f);
}

float game_actor_engine_frequency(const sound_engine_data_u& entry, float n)
{
    return entry.min_frequency + game_actor_engine_t(entry, n) * (entry.max_frequency - entry.min_frequency);
}

// Pure calculation: the caller applies the result to the sounds. Tick, high and low stay at zero
// when their entry is missing, while idle falls back to the full volume.
game_actor_engine_mix_t game_actor_engine_mix(const sound_group_data_u& set, bool motor_brake, float n, float s,
                                              float volume)
{
    game_actor_engine_mix_t mix{};
    mix.idle_volume = volume;
    // Idle fades as the engine speeds up: n 600 with max_rpm 1500 gives 0.6 of the volume. The
    // test for a positive max_rpm keeps the division valid.
    if (const sound_engine_data_u* idle = engine_of(set.idle); idle && idle->max_rpm > 0.0f)
        mix.idle_volume = (1.0f - std::clamp(n / idle->max_rpm, 0.0f, 1.0f)) * volume;
    if (const sound_engine_data_u* tick = engine_of(set.tick)) {
        // The sum is capped before the volume is applied, so the result cannot exceed the volume.
        // A throttle of 0.5 at range position 0.6 gives 0.15 + 0.6 = 0.75.
        mix.tick_volume = std::min(s * 0.3f + game_actor_engine_t(*tick, n), 1.0f) * volume;
        mix.tick_frequency = game_actor_engine_frequency(*tick, n);
    }
    if (const sound_engine_data_u* high = engine_of(set.high_freq)) {
        mix.high_volume = std::min(1.3f * game_actor_engine_t(*high, n) + s * 0.5f, 1.0f) * volume;
        mix.high_frequency = game_actor_engine_frequency(*high, n);
    }
    // One slot serves both low sounds. update_sounds must make the same choice by motor_brake, or
    // the values would land on the wrong sound.
    if (const sound_engine_data_u* low = engine_of(motor_brake ? set.motor_brake : set.low_freq)) {
        mix.low_volume = volume;
        mix.low_frequency = game_actor_engine_frequency(*low, n);
    }
    return mix;
}

// --- the smoothed values ------------------------------------------------------------

float game_actor_u::get_smooth_throttle()
{
    const vehicle_4wheel_u* truck = get_vehicle();
    if (!truck) return smooth_throttle;
    const float t = truck->get_throttle();
    // Each call moves the stored value by one frame's step, so a second call in the same frame
    // would move it twice. Rising from 0.2 towards 1.0 with a 0.1 s frame gives 0.37; the min
    // stops it at the pedal's value.
    if (truck->get_clutch() <= THROTTLE_CLUTCH && smooth_throttle <= t)
        smooth_throttle = std::min(smooth_throttle + THROTTLE_UP * frame_dt, t);
    else
        smooth_throttle = std::max(smooth_throttle - THROTTLE_DOWN * frame_dt, t);
    return smooth_throttle;
}

// --- the sound set ------------------------------------------------------------------

sound_group_data_u* game_actor_u::get_sound_set() const
{
    return sound_data && sound_data->is_alive() ? static_cast<sound_group_data_u*>(sound_data) : nullptr;
}

void game_actor_u::place_sound(sound_u* sound, const vec3_t& position) const
{
    if (!sound) return;
    vec3_t velocity(0, 0, 0);
    // Without a truck or a body the velocity stays zero and the position is still written.
    if (vehicle_4wheel_u* truck = get_vehicle(); truck && truck->get_body())
        velocity = truck->get_body()->get_linear_velocity();
    sound->position[0] = position.x;
    sound->position[1] = position.y;
    sound->position[2] = position.z;
    sound->velocity[0] = velocity.x;
    sound->velocity[1] = velocity.y;
    sound->velocity[2] = velocity.z;
    sound->state |= SOUND_CHANGED;
}

void game_actor_u::start_engine_sounds(sound_group_data_u* set)
{
    if (!set || !(engine_on || engine_change_pending)) return;
    for (unit_base_t* entry : {set->high_freq, set->tick, set->idle, set->low_freq, set->motor_brake}) {
        // Silenced before it is started, so nothing is heard until update_sounds sets the mixed
        // volume.
        set_volume(sound_of(entry), 0.0f);
        play(sound_of(entry));
    }
}

void game_actor_u::stop_all_sounds(sound_group_data_u* set)
{
    if (set) {
        for (unit_base_t* entry : {set->start, set->stop, set->horn, set->change_gear}) stop(sound_of(entry));
        for (const array_dyn_t<unit_base_t*>* entries : {&set->air_brake, &set->crash_scratch})
            for (unsigned i = 0; i < entries->count; ++i) stop(sound_of(entries->data[i]));
        for (unit_base_t* entry : {set->high_freq, set->low_freq, set->motor_brake, set->tick, set->idle})
            stop(sound_of(entry));
    }
    // The index points into the scratch array of the set being stopped and means nothing for
    // another set. Both values are reset even when there is no set.
    scratch_index = 0;
    crash_cooldown = 0.0f;
}

void game_actor_u::set_motor_brake_sound(bool is_on)
{
    sound_group_data_u* set = get_sound_set();
    if (!set) return;
    stop(sound_of(is_on ? set->low_freq : set->motor_brake));
    play(sound_of(is_on ? set->motor_brake : set->low_freq));
}

void game_actor_u::select_sound_set(int mode)
{
    const driveable_vehicle_data_u* data = get_truck_data();
    if (!data) return;
    // Must come before the swap, since get_sound_set returns the new set afterwards and the old
    // one would play on.
    stop_all_sounds(get_sound_set());
    // Mode 0 takes the interior set and 1 the exterior one; any other value keeps the current set
    // and restarts it.
    unit_base_t* chosen = mode == 0 ? data->sdata_int : mode == 1 ? data->sdata_ext : sound_data;
    if (chosen != sound_data) {
        // The new set gains its reference before the old one is released, and sound_data already
        // points at the new set by then.
        if (chosen) chosen->add_ref();
        unit_base_t* old = sound_data;
        sound_data = chosen;
        unit_base_t::release_link(old);
    }
    start_engine_sounds(get_sound_set());
}

void game_actor_u::reload_sound_sets()
{
    const driveable_vehicle_data_u* data = get_truck_data();
    if (!data) return;
    for (unit_base_t* set : {data->sdata_int, data->sdata_ext})
        if (set && set->is_alive()) static_cast<sound_group_data_u*>(set)->load_sounds();
    stop_all_sounds(get_sound_set());
    // Selects the exterior set whatever the camera mode is.
    select_sound_set(1);
}

void game_actor_u::play_engine_change_sounds(bool is_on)
{
    // Both fades are cancelled first. A stop fade left running would end by stopping all the
    // sounds of an engine that has just been started.
    start_fade = -1.0f;
    stop_fade = -1.0f;
    // This may replace the set, so the set is read after it. It also stops every engine sound and
    // restarts them only while engine_on or engine_change_pending holds, which a stop needs for
    // its fade out to be heard.
    select_sound_set(camera_mode == ACTOR_CAMERA_CAB ? 0 : 1);
    sound_group_data_u* set = get_sound_set();
    sound_u* sound = set ? sound_of(is_on ? set->start : set->stop) : nullptr;
    place_sound(sound, get_vehicle_placement().position);
    set_volume(sound, sound_volume);
    play(sound);
    if (is_on) {
        set_motor_brake_sound(motor_brake);
        start_engine_sounds(set);
        start_fade = 1.0f;
    } else {
        stop_fade = 1.0f;
    }
}

// --- events -------------------------------------------------------------------------

void game_actor_u::play_crash_sound(const physics_shape_t* other, const vec3_t& position)
{
    sound_group_data_u* set = get_sound_set();
    if (!set) return;
    // The cooldown is renewed by every contact below, so a lasting contact plays the metal sound
    // once and then leaves the noise to the scratching in update_sounds.
    if (crash_cooldown <= 0.0f && get_vehicle_speed_kmh() > ACTOR_CRASH_KMH) {
        sound_u* metal = pick(set->crash_metal);
        play(metal);
        place_sound(metal, position);
        if (other && other->get_material() == ACTOR_AI_TRAILER_MATERIAL)
            if (const traffic_u* traffic = world_traffic()) traffic->play_horn_at(position);
    }
    crash_cooldown = ACTOR_CRASH_COOLDOWN;
    last_crash_position = position;
    // Negative indexes mean that there is no joystick or no effect to play.
    if (force_feedback && joystick_index >= 0 && ff_effects[2] >= 0 && engine_api_table.inp_force_play)
        engine_api_table.inp_force_play(ACTOR_JOYSTICK_TRIGGER + joystick_index, ff_effects[2], 1, 0);
}

void game_actor_u::update_sounds()
{
    sound_group_data_u* set = get_sound_set();
    if (!set) return;
    const vec3_t at = get_vehicle_placement().position;
    const float dt = frame_dt;
    const float v = sound_volume;

    // 1: the engine sounds by the table, then the scratching.
    for (unit_base_t* entry : {set->idle, set->tick, set->low_freq, set->high_freq, set->motor_brake})
        place_sound(sound_of(entry), at);
    const game_actor_engine_mix_t mix = game_actor_engine_mix(*set, motor_brake, get_rpm_needle(), get_smooth_throttle(), v);
    set_volume(sound_of(set->idle), mix.idle_volume);
    set_volume(sound_of(set->tick), mix.tick_volume);
    set_frequency(sound_of(set->tick), mix.tick_frequency);
    set_volume(sound_of(set->high_freq), mix.high_volume);
    set_frequency(sound_of(set->high_freq), mix.high_frequency);
    sound_u* low = sound_of(motor_brake ? set->motor_brake : set->low_freq);
    set_volume(low, mix.low_volume);
    set_frequency(low, mix.low_frequency);
    const unsigned scratches = set->crash_scratch.count;
    // The bounds test covers an empty array as well as an index too large for this set.
    sound_u* scratch = scratch_index < scratches ? sound_of(set->crash_scratch.data[scratch_index]) : nullptr;
    if (crash_cooldown > 0.0f && get_vehicle_speed_kmh() > ACTOR_SCRATCH_KMH) {
        play(scratch);
        place_sound(scratch, last_crash_position);
    } else {
        // The sound is stopped before a new index is drawn, otherwise the one playing could no
        // longer be reached. Drawing here leaves a random scratch ready for the next crash.
        stop(scratch);
        scratch_index = scratches ? v_rand_u(scratches) : 0;
    }

    // 2: the horn while its impulse is held.
    sound_u* horn = sound_of(set->horn);
    const float horn_value =
        engine_api_table.inp_impulse_value ? engine_api_table.inp_impulse_value(ACTOR_IMPULSE_HORN) : 0.0f;
    if (horn_value == 0.0f) {
        stop(horn);
    } else {
        play(horn);
        place_sound(horn, at);
    }

    // 3: the air brake hisses once, a second after the pedal comes off.
    const vehicle_4wheel_u* truck = get_vehicle();
    // Holding the pedal keeps refilling the timer, so the delay runs from its release.
    if (truck && truck->get_brake() > ACTOR_PEDAL_THRESHOLD) air_brake_timer = ACTOR_AIR_BRAKE_DELAY;
    if (air_brake_timer > 0.0f) {
        air_brake_timer -= dt;
        if (air_brake_timer < 0.0f) {
            // Picked once and kept, as a second pick could place one sound and play another.
            sound_u* hiss = pick(set->air_brake);
            place_sound(hiss, at);
            play(hiss);
        }
    }

    // 4, 5: the starter's fade in and the stop's fade out.
    const unit_base_t* faded[] = {set->idle, set->tick, set->low_freq, set->high_freq};
    // Replaces the volumes mixed above: with start_fade at 0.4 and v at 1 each sound gets 0.6 *
    // 0.75 = 0.45. Once the fade is over the mix applies again.
    if (start_fade > 0.0f) {
        for (const unit_base_t* entry : faded) set_volume(sound_of(entry), (1.0f - start_fade) * v * FADE_VOLUME);
        start_fade -= dt;
    }
    if (stop_fade > 0.0f) {
        for (const unit_base_t* entry : faded) set_volume(sound_of(entry), v * stop_fade * FADE_VOLUME);
        stop_fade -= dt;
        // Without this stop the next frame's mix would bring the faded sounds back.
        if (stop_fade < 0.0f) stop_all_sounds(set);
    }
}

}  // namespace zelvo
