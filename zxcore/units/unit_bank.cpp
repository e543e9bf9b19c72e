/*
 * Keeps unit classes in two structures that must hold the same descriptors: a hash from class name
 * to descriptor for lookups, and a list that gives classes a position. Registering adds to both or
 * to neither, and unregistering and resetting take entries out of both. Descriptors are compared
 * by address, so two classes with equal names still count as different.
 */
#include "zxcore/units/unit_bank.h"

#include "zxcore/log/message.h"
#include "zxcore/units/unit.h"

namespace zelvo {

namespace {

unsigned key_length(const unit_descriptor_t& descriptor)
{
    return static_cast<unsigned>(descriptor.name->length());
}

}  // namespace

unit_bank_t::unit_bank_t()
{
    register_roots();
}

unit_bank_t::~unit_bank_t() = default;

void unit_bank_t::register_roots()
{
    // The root class goes first, so in a fresh or reset bank it has index 0.
    unit_base_t::register_class(*this);
    unit_t::register_class(*this);
}

bool unit_bank_t::register_class(const unit_descriptor_t& descriptor)
{
    const char* name = descriptor.get_name();
    const void* stored = classes_.find(name, key_length(descriptor));
    if (stored == &descriptor) {
        verbose("[unit] Unit type '%s' registered twice.", name);
        return true;
    }
    if (stored) {
        error("[unit] Attempt to register unit type '%s', but the type name is already taken.", name);
        return false;
    }
    // The list grows first because a failed hash insert can then be undone by dropping the last
    // element.
    if (!order_.append(&descriptor)) return false;
    if (!classes_.put(name, key_length(descriptor), const_cast<unit_descriptor_t*>(&descriptor))) {
        order_.resize(order_.count - 1);
        return false;
    }
    return true;
}

bool unit_bank_t::unregister_class(const unit_descriptor_t& descriptor)
{
    const char* name = descriptor.get_name();
    const void* stored = classes_.find(name, key_length(descriptor));
    if (!stored) {
        verbose("[unit] Attempt to unregister unit type '%s' - but it was not registered at all.", name);
        return false;
    }
    // Only a class's own entry goes: another class of the same name stays registered.
    if (stored != &descriptor) {
        error("[unit] Unregister unit type '%s', but there was some other class registered under this name.", name);
        return false;
    }
    classes_.remove_key(name, key_length(descriptor));
    // Registration turns away a descriptor already stored, so it is listed once and the search can
    // stop at the first match.
    for (unsigned i = 0; i < order_.count; ++i) {
        if (order_.data[i] == &descriptor) {
            order_.remove(i);
            break;
        }
    }
    return true;
}

const unit_descriptor_t* unit_bank_t::get_descriptor(const string& name) const
{
    return static_cast<const unit_descriptor_t*>(classes_.find(name.c_str(), static_cast<unsigned>(name.length())));
}

void unit_bank_t::reset()
{
    // With three classes the count runs 3, 2, 1, 0; each descriptor is read from the list for its
    // key before its slot is dropped.
    while (order_.count > 0) {
        const unit_descriptor_t* descriptor = order_.data[order_.count - 1];
        classes_.remove_key(descriptor->get_name(), key_length(*descriptor));
        order_.resize(order_.count - 1);
    }
    register_roots();
}

unsigned unit_bank_t::get_class_count() const
{
    return order_.count;
}

const char* unit_bank_t::get_class_name(unsigned i) const
{
    return i < order_.count ? order_.data[i]->get_name() : nullptr;
}

}  // namespace zelvo
