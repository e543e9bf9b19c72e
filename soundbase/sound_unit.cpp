/*
 * Carries what a sound needs from its front end through one file-wide owner pointer: its group
 * volume, and its release at the end of its life. destroy and the destructor both go through
 * release_once, which sets the flag before calling the owner, so the first of them reports the
 * sound and a later or nested call does nothing.
 */
#include "soundbase/sound_unit.h"

namespace zelvo {

namespace {

sound_owner_t* owner = nullptr;

// Hands the sound to the owner once.
void release_once(sound_u* sound)
{
    if (sound->is_released) return;
    sound->is_released = true;
    if (owner) owner->release(sound);
}

}  // namespace

void sound_set_owner(sound_owner_t* new_owner)
{
    owner = new_owner;
}

// The class's definitions, written out: destroy lets the front end go first.
const unit_descriptor_t sound_u::unit_descriptor = {
    &sound_u::class_name, &sound_u::create_instance, &unit_base_t::destroy_instance,
    &unit_t::unit_descriptor, sound_u::unit_attributes, &sound_u::fingerprint};
const unit_attribute_t sound_u::unit_attributes[] = {unit_attr_end_row()};

bool sound_u::register_class(unit_bank_t& bank)
{
    return bank.register_class(unit_descriptor);
}

void sound_u::destroy()
{
    release_once(this);
    _destroy_attributes(unit_descriptor);
    unit_t::destroy();
}

bool sound_u::_clone_to(unit_base_t* target) const
{
    return unit_t::_clone_to(target) && _clone_attributes_to(unit_descriptor, target);
}

unit_base_t* sound_u::create_instance(unit_system_t* system)
{
    return new sound_u(system);
}

unit_base_t* sound_u::clone() const
{
    return unit_clone<sound_u>(this);
}

sound_u::~sound_u()
{
    // Covers a sound deleted directly, without destroy; after destroy the flag makes this a no-op.
    release_once(this);
}

float sound_u::get_volume() const
{
    return owner ? owner->get_volume(this) : 1.0f;
}

}  // namespace zelvo
