/*
 * Gives unit_base_t a name. The name record is a member of the unit, and most overrides either use
 * it or pass straight on to the base class. Registration hands the bank a descriptor linked to the
 * parent's, through which units are created and attributes are walked.
 */
#include "zxcore/units/unit.h"

#include <cstddef>

#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_declare.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

const unit_descriptor_t unit_t::unit_descriptor = {
    &unit_t::class_name, &unit_t::create_instance, &unit_base_t::destroy_instance,
    &unit_base_t::unit_descriptor, unit_t::unit_attributes, &unit_t::fingerprint};
const unit_attribute_t unit_t::unit_attributes[] = {unit_attr_end_row()};

void unit_t::destroy()
{
    // Marked dead first, so the name cannot find a unit whose attributes are already being
    // released.
    name_.mark_dead();
    _destroy_attributes(unit_descriptor);
    unit_base_t::destroy();
}

unit_base_t* unit_t::clone() const
{
    return unit_clone<unit_t>(this);
}

bool unit_t::is_anonymous() const { return false; }
bool unit_t::is_nameless() const { return name_.is_nameless(); }

bool unit_t::get_name(mstring_t* out) const
{
    // A nameless record has no name to compose, so the text is made from the unit itself.
    if (name_.is_nameless()) return unit_name_t::compose_nameless(out, this);
    return name_.compose_name(out);
}

const unit_descriptor_t* unit_t::get_descriptor() const { return &unit_descriptor; }
bool unit_t::_call_pre_save() { return unit_base_t::_call_pre_save(); }
bool unit_t::_call_post_save() { return unit_base_t::_call_post_save(); }
void unit_t::_call_pre_load() { unit_base_t::_call_pre_load(); }
bool unit_t::_call_post_load() { return unit_base_t::_call_post_load(); }

unit_base_t* unit_t::create_instance(unit_system_t* system)
{
    return new unit_t(system);
}

bool unit_t::register_class(unit_bank_t& bank)
{
    return bank.register_class(unit_descriptor);
}

bool unit_t::set_name(const string& name)
{
    return name_.set_name(name, true);
}

void unit_t::take_name(unit_t* source)
{
    if (source) name_.take_name(source->name_);
}

unit_t* unit_t::from_name_record(unit_name_t* record)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    // record must be the name_ member of a unit_t, otherwise the result points nowhere useful.
    constexpr size_t offset = offsetof(unit_t, name_);
#pragma GCC diagnostic pop
    return reinterpret_cast<unit_t*>(reinterpret_cast<unsigned char*>(record) - offset);
}

bool unit_t::_clone_to(unit_base_t* target) const
{
    // A failure in the base stops the copy before this class's attributes.
    return unit_base_t::_clone_to(target) && _clone_attributes_to(unit_descriptor, target);
}

}  // namespace zelvo
