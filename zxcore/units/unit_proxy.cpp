/*
 * Builds, clones and tears down placeholder units that carry two references to one other unit and
 * add no attributes of their own to those of unit_t.
 */
#include "zxcore/units/unit_proxy.h"

#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_declare.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

const unit_descriptor_t unit_proxy_u::unit_descriptor = {
    &unit_proxy_u::class_name, &unit_proxy_u::create_instance, &unit_base_t::destroy_instance,
    &unit_t::unit_descriptor, unit_proxy_u::unit_attributes, &unit_proxy_u::fingerprint};
// Holds the end row alone, so an attribute search passes straight on to the parent's table.
const unit_attribute_t unit_proxy_u::unit_attributes[] = {unit_attr_end_row()};

unit_proxy_u::unit_proxy_u(unit_system_t* system) : unit_t(system)
{
    set_flag(FLAG_PROXY, true);
}

void unit_proxy_u::destroy()
{
    // Both fields are emptied before either release, so code reached from the releases finds null
    // targets and cannot release them twice.
    unit_base_t* owned = target_owner;
    unit_base_t* linked = target;
    target_owner = nullptr;
    target = nullptr;
    release_owned(owned);
    release_link(linked);
    _destroy_attributes(unit_descriptor);
    unit_t::destroy();
}

unit_base_t* unit_proxy_u::clone() const
{
    // Without a system there is nothing to create the copy in, so the clone is null.
    unit_system_t* system = get_system();
    return system ? create_instance(system) : nullptr;
}

const unit_descriptor_t* unit_proxy_u::get_descriptor() const
{
    return &unit_descriptor;
}

unit_base_t* unit_proxy_u::create_instance(unit_system_t* system)
{
    return new unit_proxy_u(system);
}

bool unit_proxy_u::register_class(unit_bank_t& bank)
{
    return bank.register_class(unit_descriptor);
}

}  // namespace zelvo
