#include "zxcore/units/unit_base.h"

#include "zxcore/log/message.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_declare.h"
#include "zxcore/units/unit_name.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

namespace {

constexpr const char* source_file = "units/unit_base.cpp";

unsigned index_of(const unit_system_t* system)
{
    return system && system->is_usable() ? system->get_index() : 0;
}

// Owner releases nested deeper than this wait for the outermost one, so that destroying a
// long chain of owned units cannot exhaust the call stack.
constexpr unsigned RELEASE_DEPTH_LIMIT = 256;

// The owner releases in progress and the owned units left for the outermost one (one
// process-wide cascade, like the garbage list).
struct release_cascade_t {
    unsigned depth = 0;
    unit_base_t** pending = nullptr;
    unsigned count = 0;
    unsigned capacity = 0;
};
release_cascade_t cascade;

bool defer_release(unit_base_t* unit)
{
    if (cascade.count == cascade.capacity) {
        const unsigned capacity = cascade.capacity ? cascade.capacity * 2 : 64;
        auto* grown = static_cast<unit_base_t**>(zx_alloc_vector(sizeof(unit_base_t*) * capacity));
        if (!grown) return false;
        for (unsigned i = 0; i < cascade.count; ++i) grown[i] = cascade.pending[i];
        zx_free_vector(cascade.pending);
        cascade.pending = grown;
        cascade.capacity = capacity;
    }
    cascade.pending[cascade.count++] = unit;
    return true;
}

void destroy_and_release(unit_base_t* unit)
{
    ++cascade.depth;
    unit->destroy();
    unit->release_ref();
    --cascade.depth;
}

// Clones nested deeper than this wait for the outermost one, for the same reason.
constexpr unsigned CLONE_DEPTH_LIMIT = 256;

// A clone whose attributes the outermost clone copies.
struct pending_clone_t {
    const unit_base_t* source;
    unit_base_t* copy;
    unit_clone_levels_fn copy_levels;
};

// The clones in progress and the ones left for the outermost (one process-wide cascade).
struct clone_cascade_t {
    unsigned depth = 0;
    pending_clone_t* pending = nullptr;
    unsigned count = 0;
    unsigned capacity = 0;
};
clone_cascade_t clone_cascade;

bool defer_clone(const pending_clone_t& clone)
{
    if (clone_cascade.count == clone_cascade.capacity) {
        const unsigned capacity = clone_cascade.capacity ? clone_cascade.capacity * 2 : 64;
        auto* grown = static_cast<pending_clone_t*>(zx_alloc_vector(sizeof(pending_clone_t) * capacity));
        if (!grown) return false;
        for (unsigned i = 0; i < clone_cascade.count; ++i) grown[i] = clone_cascade.pending[i];
        zx_free_vector(clone_cascade.pending);
        clone_cascade.pending = grown;
        clone_cascade.capacity = capacity;
    }
    clone_cascade.pending[clone_cascade.count++] = clone;
    return true;
}

bool copy_levels_nested(const pending_clone_t& clone)
{
    ++clone_cascade.depth;
    const bool copied = clone.copy_levels(clone.source, clone.copy);
    --clone_cascade.depth;
    return copied;
}

}  // namespace

bool unit_clone_attributes(const unit_base_t* source, unit_base_t* copy, unit_clone_levels_fn copy_levels)
{
    const pending_clone_t clone = {source, copy, copy_levels};
    // Too deep (a memory shortage copies at once): the outermost clone finishes it. The copy
    // is already in its owner's slot, so a later failure takes it down with the whole tree.
    if (clone_cascade.depth >= CLONE_DEPTH_LIMIT && defer_clone(clone)) return true;
    bool copied = copy_levels_nested(clone);
    if (clone_cascade.depth != 0 || !clone_cascade.pending) return copied;
    // After a failure the waiting copies are dropped: they belong to the failed tree.
    while (clone_cascade.count > 0) {
        const pending_clone_t next = clone_cascade.pending[--clone_cascade.count];
        if (copied) copied = copy_levels_nested(next);
    }
    zx_free_vector(clone_cascade.pending);
    clone_cascade.pending = nullptr;
    clone_cascade.capacity = 0;
    return copied;
}

const unit_descriptor_t unit_base_t::unit_descriptor = {
    &unit_base_t::class_name, &unit_base_t::create_instance, &unit_base_t::destroy_instance,
    nullptr, unit_base_t::unit_attributes, &unit_base_t::fingerprint};
const unit_attribute_t unit_base_t::unit_attributes[] = {unit_attr_end_row()};

unit_base_t::unit_base_t(unit_system_t* system)
    : flags_(static_cast<uint8_t>(FLAG_ALIVE | (index_of(system) & FLAG_SYSTEM_MASK)))
{
}

unit_base_t::~unit_base_t() = default;

void unit_base_t::destroy()
{
    flags_ &= static_cast<uint8_t>(~(FLAG_ALIVE | FLAG_OWNED));
}

unit_base_t* unit_base_t::clone() const
{
    unit_system_t* system = get_system();
    return system ? create_instance(system) : nullptr;
}

bool unit_base_t::is_anonymous() const { return true; }
bool unit_base_t::is_nameless() const { return true; }

bool unit_base_t::get_name(mstring_t* out) const
{
    return unit_name_t::compose_nameless(out, this);
}

const unit_descriptor_t* unit_base_t::get_descriptor() const { return &unit_descriptor; }
bool unit_base_t::_call_pre_save() { return true; }
bool unit_base_t::_call_post_save() { return true; }
void unit_base_t::_call_pre_load() {}
bool unit_base_t::_call_post_load() { return true; }

unit_base_t* unit_base_t::create_instance(unit_system_t* system)
{
    return new unit_base_t(system);
}

bool unit_base_t::register_class(unit_bank_t& bank)
{
    return bank.register_class(unit_descriptor);
}

void unit_base_t::destroy_instance(unit_base_t* unit, unit_system_t*)
{
    delete unit;
}

bool unit_base_t::_clone_to(unit_base_t*) const { return true; }

unit_system_t* unit_base_t::get_system() const
{
    return unit_system_t::get_system(get_system_index());
}

void unit_base_t::add_ref()
{
    if (ref_count_ == UINT16_MAX) return;  // saturated: the unit is kept for good
    if (++ref_count_ == UINT16_MAX)
        v_abort_fail("[unit] Reference count of a unit overflowed; the unit is kept until the end.",
                     source_file, __LINE__, __func__);
}

void unit_base_t::release_ref()
{
    if (ref_count_ == UINT16_MAX) return;
    if (ref_count_ == 0) {
        v_abort_fail("[unit] Released a unit that holds no reference.", source_file, __LINE__, __func__);
        return;
    }
    if (--ref_count_ == 0) unit_system_t::add_to_garbage(this);
}

void unit_base_t::release_ref_no_garbage()
{
    if (ref_count_ == UINT16_MAX) return;
    if (ref_count_ == 0) {
        v_abort_fail("[unit] Released a unit that holds no reference.", source_file, __LINE__, __func__);
        return;
    }
    --ref_count_;
}

void unit_base_t::release_owned(unit_base_t* unit)
{
    if (!unit) return;
    // Too deep (a memory shortage releases at once): the outermost release finishes it.
    if (cascade.depth >= RELEASE_DEPTH_LIMIT && defer_release(unit)) return;
    destroy_and_release(unit);
    if (cascade.depth != 0 || !cascade.pending) return;
    while (cascade.count > 0) destroy_and_release(cascade.pending[--cascade.count]);
    zx_free_vector(cascade.pending);
    cascade.pending = nullptr;
    cascade.capacity = 0;
}

void unit_base_t::release_link(unit_base_t* unit)
{
    if (unit) unit->release_ref();
}

void unit_base_t::discard(unit_base_t* unit)
{
    if (!unit) return;
    unit->destroy();
    if (unit->ref_count_ == 0) unit_system_t::add_to_garbage(unit);
}

unit_base_t* unit_refuse_abstract_clone(const unit_base_t*)
{
    v_abort_fail("Attempt to instantiate abstract unit type.", source_file, __LINE__, __func__);
    return nullptr;
}

}  // namespace zelvo
