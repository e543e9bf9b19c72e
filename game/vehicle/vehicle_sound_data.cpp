/*
 * Creates and releases the host sounds behind a vehicle's sound units. A group passes its members
 * to load_sound, which asks the engine for a sound and keeps one reference to it. That reference
 * is given up when the sound is replaced or the unit is destroyed.
 */
#include "game/vehicle/vehicle_sound_data.h"

#include "game/engine_api.h"
#include "soundbase/sound_unit.h"

namespace zelvo {

namespace {

const unit_attr_t<UNIT_ATTR_OWNED_UNIT> sound_domain = {&sound_data_u::unit_descriptor, false};

// Skips empty links and dead units. The cast is unchecked and relies on sound_domain naming
// sound_data_u for these attributes.
void load_one(unit_base_t* unit)
{
    if (unit && unit->is_alive()) static_cast<sound_data_u*>(unit)->load_sound();
}

void load_all(const array_dyn_t<unit_base_t*>& units)
{
    for (unsigned i = 0; i < units.count; ++i) load_one(units.data[i]);
}

}  // namespace

ZX_UNIT_DEFINE_OWN_DESTROY(sound_data_u, ZX_UNIT_ATTR(name, TEXT), ZX_UNIT_ATTR(looped, BOOL),
                           ZX_UNIT_ATTR(is_2d, BOOL));

ZX_UNIT_DEFINE(sound_engine_data_u, ZX_UNIT_ATTR(min_frequency, REAL), ZX_UNIT_ATTR(max_frequency, REAL),
               ZX_UNIT_ATTR(min_rpm, REAL), ZX_UNIT_ATTR(max_rpm, REAL));

ZX_UNIT_DEFINE(sound_group_data_u, ZX_UNIT_ATTR(start, OWNED_UNIT, &sound_domain),
               ZX_UNIT_ATTR(stop, OWNED_UNIT, &sound_domain), ZX_UNIT_ATTR(idle, OWNED_UNIT, &sound_domain),
               ZX_UNIT_ATTR(tick, OWNED_UNIT, &sound_domain), ZX_UNIT_ATTR(low_freq, OWNED_UNIT, &sound_domain),
               ZX_UNIT_ATTR(high_freq, OWNED_UNIT, &sound_domain),
               ZX_UNIT_ATTR(air_brake, OWNED_UNIT_ARRAY, &sound_domain),
               ZX_UNIT_ATTR(motor_brake, OWNED_UNIT, &sound_domain), ZX_UNIT_ATTR(horn, OWNED_UNIT, &sound_domain),
               ZX_UNIT_ATTR(change_gear, OWNED_UNIT, &sound_domain),
               ZX_UNIT_ATTR(crash_metal, OWNED_UNIT_ARRAY, &sound_domain),
               ZX_UNIT_ATTR(crash_soft, OWNED_UNIT_ARRAY, &sound_domain),
               ZX_UNIT_ATTR(crash_scratch, OWNED_UNIT_ARRAY, &sound_domain));

sound_data_u::~sound_data_u()
{
    release_sound();
}

// Releases the sound itself because it is not in the attribute table. The destructor releases
// again, which finds sound_ already null.
void sound_data_u::destroy()
{
    release_sound();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

void sound_data_u::release_sound()
{
    // The member is cleared before the release, so the unit never holds a pointer to a sound it
    // has given up.
    sound_u* sound = sound_;
    sound_ = nullptr;
    unit_base_t::release_owned(sound);
}

void sound_data_u::load_sound()
{
    if (name.length() == 0) return;
    const unsigned flags = (looped ? SOUND_LOOPED : 0u) | (is_2d ? 0u : SOUND_POSITIONAL);
    sound_u* sound = engine_api_table._snd_create(name, flags, VEHICLE_SOUND_TAG);
    if (sound) {
        // The reference is taken before the old sound is released and matches the release_owned in
        // release_sound.
        sound->set_owned(true);
        sound->add_ref();
    }
    // Reached after a failed creation too: the old sound goes and the unit is left with none.
    release_sound();
    sound_ = sound;
    if (!sound) return;
    sound->min_distance = VEHICLE_SOUND_MIN_DISTANCE;
    sound->max_distance = VEHICLE_SOUND_MAX_DISTANCE;
    sound->state |= SOUND_CHANGED;
}

// The list holds copies of the pointers, which is enough because loading changes the units and not
// the links.
void sound_group_data_u::load_sounds()
{
    for (unit_base_t* unit : {start, stop, idle, tick, low_freq, high_freq, motor_brake, horn}) load_one(unit);
    for (const array_dyn_t<unit_base_t*>* units : {&air_brake, &crash_metal, &crash_soft, &crash_scratch})
        load_all(*units);
}

}  // namespace zelvo
