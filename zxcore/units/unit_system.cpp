/*
 * Gives each unit system a slot in a fixed table, creates units from class descriptors, answers
 * questions about class ancestry and attributes, and deletes queued units. The table, the default
 * slot and the garbage list are shared by all systems: the first system sets up the list and the
 * name tree, and the last one empties the list and ends the tree. Units wait in the list until
 * clean_garbage runs, which deletes those whose reference count is still zero.
 */
#include "zxcore/units/unit_system.h"

#include <cstring>

#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_name.h"
#include "zxcore/units/unit_proxy.h"

namespace zelvo {

namespace {

constexpr const char* source_file = "units/unit_system.cpp";

typedef array_dyn_t<unit_base_t*> garbage_list_t;

// The unit system's module-wide state.
struct systems_state_t {
    unit_system_t* table[unit_system_t::MAX_SYSTEMS] = {};
    // Bit i is set while table[i] is taken, so zero means that no system exists.
    uint32_t used_mask = 0;
    unsigned default_index = unit_system_t::NO_INDEX;
    garbage_list_t* garbage = nullptr;
    bool cleaning = false;
};

systems_state_t state;

// Slots are reused: with used_mask 0b1011 the result is 2.
unsigned lowest_free_index()
{
    for (unsigned i = 0; i < unit_system_t::MAX_SYSTEMS; ++i)
        if (!(state.used_mask & (1u << i))) return i;
    return unit_system_t::NO_INDEX;
}

}  // namespace

unit_system_t::unit_system_t(unit_bank_t& bank) : bank_(&bank), index_(lowest_free_index())
{
    if (index_ == NO_INDEX) {
        v_abort_fail("[unit] Can not create more unit systems - already UF_UNIT_SYTEMS_COUNT systems exist.",
                     source_file, __LINE__, __func__);
        // A refused system leaves the shared state untouched, and the destructor in turn skips it.
        return;
    }
    if (!state.garbage) {
        unit_name_tree_begin();
        state.garbage = zx_create<garbage_list_t>();
    }
    state.used_mask |= 1u << index_;
    state.table[index_] = this;
}

unit_system_t::~unit_system_t()
{
    if (!is_usable()) return;
    state.used_mask &= ~(1u << index_);
    state.table[index_] = nullptr;
    // Cleared because the slot can go to a new system, which would otherwise become the default
    // unasked.
    if (state.default_index == index_) state.default_index = NO_INDEX;
    if (state.used_mask != 0) return;
    // The last system: what is still queued goes now, while the name tree that named units
    // leave in their destructors still exists.
    clean_garbage();
    zx_destroy(state.garbage);
    state.garbage = nullptr;
    unit_name_tree_end();
}

void unit_system_t::set_default()
{
    if (!is_usable()) {
        v_abort_fail("[unit] An unusable unit system can not be the default.", source_file, __LINE__, __func__);
        return;
    }
    if (state.default_index != NO_INDEX) warning("[unit] Stealing the default unit system.");
    // The slot is stored, not the pointer, so get_default goes through the table. The warning also
    // appears when the same system is set twice.
    state.default_index = index_;
}

unit_system_t* unit_system_t::get_default()
{
    return get_system(state.default_index);
}

unit_system_t* unit_system_t::get_system(unsigned index)
{
    // The range check also turns NO_INDEX into null, which get_default relies on when no default
    // is set.
    return index < MAX_SYSTEMS ? state.table[index] : nullptr;
}

unit_base_t* unit_system_t::create_unit(const unit_descriptor_t& descriptor)
{
    return create_unit(this, descriptor);
}

unit_base_t* unit_system_t::create_unit(const string& class_name)
{
    return create_unit(this, class_name);
}

unit_base_t* unit_system_t::create_unit(unit_system_t* system, const unit_descriptor_t& descriptor)
{
    if (!system) {
        v_abort_fail("There is no default unit system.", source_file, __LINE__, __func__);
        return nullptr;
    }
    if (!system->is_usable()) {
        v_abort_fail("[unit] The unit system was refused and creates no units.", source_file, __LINE__, __func__);
        return nullptr;
    }
    if (!descriptor.create_instance) {
        v_abort_fail("Attempt to instantiate abstract unit type.", source_file, __LINE__, __func__);
        return nullptr;
    }
    return descriptor.create_instance(system);
}

unit_base_t* unit_system_t::create_unit(unit_system_t* system, const string& class_name)
{
    // Checked here as well as in the other overload, because the class lookup below already needs
    // the system.
    if (!system) {
        v_abort_fail("There is no default unit system.", source_file, __LINE__, __func__);
        return nullptr;
    }
    const unit_descriptor_t* descriptor = system->find_unit_type(class_name);
    // An unknown class name gives null without a report, unlike an abstract class.
    return descriptor ? create_unit(system, *descriptor) : nullptr;
}

const unit_descriptor_t* unit_system_t::find_unit_type(const string& class_name) const
{
    return bank_->get_descriptor(class_name);
}

unit_t* unit_system_t::find_unit(const string& name)
{
    // Names are shared by all systems, so the unit found may belong to another system than the
    // caller's.
    return unit_name_t::find_unit(name);
}

bool unit_system_t::inherits_from(const unit_descriptor_t* d, const unit_descriptor_t* base)
{
    // A null class matches only a null base.
    if (!d) return base == nullptr;
    for (const unit_descriptor_t* level = d; level; level = level->parent)
        if (level == base) return true;
    // A proxy passes for every class, but only by its own descriptor: a class derived from it gets
    // no such treatment.
    return d == &unit_proxy_u::unit_descriptor;
}

bool unit_system_t::inherits_from(const unit_descriptor_t* d, uint32_t fingerprint)
{
    if (!d) return false;
    for (const unit_descriptor_t* level = d; level; level = level->parent)
        if (*level->fingerprint == fingerprint) return true;
    // The same walk and proxy exception as above, by fingerprint value instead of descriptor
    // address.
    return *d->fingerprint == unit_proxy_u::fingerprint;
}

const unit_attribute_t* unit_system_t::get_attribute_descriptor(const unit_descriptor_t* d, const string& name)
{
    // The first characters are compared before the whole names: most attributes differ there.
    const char* text = name.c_str();
    // The search runs from the class up to its ancestors, so an attribute of a derived class hides
    // one of the same name further up. Each table must finish with a UNIT_ATTR_END row, the only
    // thing that stops the inner loop.
    for (const unit_descriptor_t* level = d; level; level = level->parent) {
        for (const unit_attribute_t* attr = level->attributes; attr->type != UNIT_ATTR_END; ++attr) {
            const char* attr_name = attr->name ? attr->name : "";
            if (attr_name[0] == text[0] && std::strcmp(attr_name, text) == 0) return attr;
        }
    }
    return nullptr;
}

uint32_t unit_system_t::compute_fingerprint(const string& type_name)
{
    return unit_compute_fingerprint(type_name.c_str());
}

void unit_system_t::add_to_garbage(unit_base_t* unit)
{
    // The queued flag keeps a unit from entering the list twice, which would delete it twice.
    if (!unit || !state.garbage || unit->is_queued()) return;
    if (!state.garbage->append(unit)) {
        error("[unit] The garbage list can not grow: a unit of class '%s' is not collected.",
              unit->get_descriptor()->get_name());
        return;
    }
    unit->set_flag(unit_base_t::FLAG_QUEUED, true);
}

void unit_system_t::clean_garbage()
{
    // A call made from a destructor during cleaning returns at once; the outer loop reaches
    // whatever was queued meanwhile.
    if (!state.garbage || state.cleaning) return;
    state.cleaning = true;
    garbage_list_t& list = *state.garbage;
    // The length is read again after every unit: destructors may queue more.
    for (unsigned i = 0; i < list.count; ++i) {
        // Read from the list each time, since an append during the loop may move its storage.
        unit_base_t* unit = list.data[i];
        // Cleared first, so that a unit that lives on can be queued again later.
        unit->set_flag(unit_base_t::FLAG_QUEUED, false);
        if (unit->get_ref_count() != 0) continue;  // taken again since: it lives on
        // A unit that was never destroyed still holds its attributes.
        if (unit->is_alive()) unit->destroy();
        // Destroying runs the unit's own code, which may have taken a new reference.
        if (unit->get_ref_count() != 0) continue;
        // The system passed is null when the unit's system has already left the table, as during
        // the last system's destructor.
        unit->get_descriptor()->destroy_instance(unit, get_system(unit->get_system_index()));
    }
    // Emptied only after the loop, so positions stay valid while destructors append.
    list.resize(0);
    state.cleaning = false;
}

unsigned unit_system_t::get_garbage_count()
{
    return state.garbage ? state.garbage->count : 0;
}

}  // namespace zelvo
