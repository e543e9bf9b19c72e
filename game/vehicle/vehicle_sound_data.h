// The sound units of a vehicle.
//
// `sound_data_u` names one ".ogg" sound and how it plays; `sound_engine_data_u` adds the
// engine speed range mapped onto a playback frequency range; `sound_group_data_u` owns the
// sounds of one listening place (inside or outside the cab). The units are loaded from
// "/def/vehicle/sound" and linked by vehicle units (vehicle_data.h); the player's truck
// creates their sounds with load_sounds when it sets up its vehicle.
#pragma once

#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/strings/mstring.h"
#include "zxcore/units/unit_declare.h"

namespace zelvo {
class sound_u;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The tag and the distances every vehicle sound is created with.
inline constexpr int VEHICLE_SOUND_TAG = 10;
inline constexpr float VEHICLE_SOUND_MIN_DISTANCE = 20.0f;
inline constexpr float VEHICLE_SOUND_MAX_DISTANCE = 40.0f;

// Unit "sound_data". Owns the sound object that load_sound creates (not an attribute: a
// clone starts without one); destroying the unit destroys it.
class sound_data_u : public unit_t {
    ZX_UNIT(sound_data_u, unit_t);

    ~sound_data_u() override;

    // With a name: creates the sound through the host (flags: 4 when looped, plus 1 when
    // not is_2d; tag 10), replacing the sound held, at distances 20 to 40 with its changed
    // mark raised. An empty name creates nothing and keeps the sound held.
    void load_sound();
    // The sound created by load_sound, or null.
    sound_u* get_sound() const { return sound_; }

    string_dyn_t name;     // path of the ".ogg" sound
    bool looped = false;
    bool is_2d = false;    // false: the sound is positional

private:
    void release_sound();

    sound_u* sound_ = nullptr;  // owned
};

// Unit "sound_engine_data": [min_rpm, max_rpm] maps linearly, clamped, onto
// [min_frequency, max_frequency].
class sound_engine_data_u : public sound_data_u {
    ZX_UNIT(sound_engine_data_u, sound_data_u);

    float min_frequency = 1.0f;
    float max_frequency = 1.0f;
    float min_rpm = 0.0f;
    float max_rpm = 0.0f;
};

// Unit "sound_group_data": every attribute an owned sound_data_u (or a derived unit).
class sound_group_data_u : public unit_t {
    ZX_UNIT(sound_group_data_u, unit_t);

    // load_sound on start, stop, idle, tick, low_freq, high_freq, motor_brake and horn,
    // then on every element of air_brake, crash_metal, crash_soft and crash_scratch.
    // change_gear is not loaded here.
    void load_sounds();

    unit_base_t* start = nullptr;
    unit_base_t* stop = nullptr;
    unit_base_t* idle = nullptr;
    unit_base_t* tick = nullptr;
    unit_base_t* low_freq = nullptr;
    unit_base_t* high_freq = nullptr;
    array_dyn_t<unit_base_t*> air_brake;
    unit_base_t* motor_brake = nullptr;
    unit_base_t* horn = nullptr;
    unit_base_t* change_gear = nullptr;
    array_dyn_t<unit_base_t*> crash_metal;  // one is picked at random
    array_dyn_t<unit_base_t*> crash_soft;
    array_dyn_t<unit_base_t*> crash_scratch;
};

}  // namespace zelvo

#pragma GCC visibility pop
