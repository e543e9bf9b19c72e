// Copying and releasing the attributes of one class level: the parts every class's clone
// and destroy are made of.
#include "zxcore/log/message.h"
#include "zxcore/units/unit_attr_storage.h"
#include "zxcore/units/unit_base.h"
#include "zxcore/units/unit_resource_tie.h"

namespace zelvo {

namespace {

constexpr const char* source_file = "units/unit_attr_lifecycle.cpp";

// Owned and linked arrays have this same type, so the type does not show which release an array
// needs; the row's code has to decide.
typedef array_dyn_t<unit_base_t*> unit_array_t;

// Calls f.template operator()<T>() with the storage type of a value element code
// (tokens, numbers, vectors, Booleans ...; not text, units or ties). False for any
// other code.
template <class F>
bool with_value_type(unsigned element, F&& f)
{
// Each case instantiates f for one storage type, so a single generic lambda handles every listed
// code without a switch of its own.
#define ZX_CASE(code) \
    case code: return f.template operator()<unit_attr_element_storage_t<code>::type>()
    switch (element) {
        ZX_CASE(UNIT_ATTR_TOKEN);
        ZX_CASE(UNIT_ATTR_REAL);
        ZX_CASE(UNIT_ATTR_VEC2);
        ZX_CASE(UNIT_ATTR_VEC3);
        ZX_CASE(UNIT_ATTR_VEC4);
        ZX_CASE(UNIT_ATTR_MAT4);
        ZX_CASE(UNIT_ATTR_QUAT);
        ZX_CASE(UNIT_ATTR_PLACEMENT);
        ZX_CASE(UNIT_ATTR_PLACEMENT_SCALE);
        ZX_CASE(UNIT_ATTR_PLACEMENT_NONUNIFORM);
        ZX_CASE(UNIT_ATTR_PLANE);
        ZX_CASE(UNIT_ATTR_SPHERE);
        ZX_CASE(UNIT_ATTR_AABOX);
        ZX_CASE(UNIT_ATTR_INT);
        ZX_CASE(UNIT_ATTR_UINT);
        ZX_CASE(UNIT_ATTR_INT32);
        ZX_CASE(UNIT_ATTR_UINT32);
        ZX_CASE(UNIT_ATTR_INT64);
        ZX_CASE(UNIT_ATTR_UINT64);
        ZX_CASE(UNIT_ATTR_UINT_NO_RANGE);
        ZX_CASE(UNIT_ATTR_BOOL);
        ZX_CASE(UNIT_ATTR_ENUM);
    // For a clone this false becomes a failed attribute; destroy_row ignores it.
    default: return false;
    }
#undef ZX_CASE
}

unit_resource_tie_t* tie_handler()
{
    unit_resource_tie_t* handler = unit_resource_tie_t::get_instance();
    // Null is still returned after the report, so callers have to test the result.
    if (!handler)
        v_abort_fail("[unit] No resource tie handler is installed.", source_file, __LINE__, __func__);
    return handler;
}

// Owner release of every element, the last first; the array ends empty.
void release_owned_array(unit_array_t& units)
{
    while (units.count > 0) {
        unit_base_t* unit = units.data[units.count - 1];
        // The element leaves the array before its release, so anything the release sets off no
        // longer finds the unit there.
        units.resize(units.count - 1);
        unit_base_t::release_owned(unit);
    }
}

// Link release of every element, the last first; the array ends empty.
void release_link_array(unit_array_t& units)
{
    while (units.count > 0) {
        unit_base_t* unit = units.data[units.count - 1];
        // Shortened first for the same reason as in the owned case; only the kind of release
        // differs.
        units.resize(units.count - 1);
        unit_base_t::release_link(unit);
    }
}

// The source's owned unit into the target's owning slot: a clone, or null for a null or
// dead unit. False (slot emptied) when the clone fails.
bool clone_owned_into(unit_base_t* source_unit, unit_base_t*& slot)
{
    // The old unit is held aside and released only after the slot has its new content, on the
    // failing path as well, so the slot never points at a released unit.
    unit_base_t* old = slot;
    unit_base_t* copy = nullptr;
    // A null or dead source unit is not a failure: the slot ends null and the result is true.
    if (source_unit && source_unit->is_alive()) {
        copy = source_unit->clone();
        if (!copy) {
            slot = nullptr;
            unit_base_t::release_owned(old);
            return false;
        }
        // The owned flag and one reference make up the slot's hold on the copy, which
        // release_owned later gives up.
        copy->set_owned(true);
        copy->add_ref();
    }
    slot = copy;
    unit_base_t::release_owned(old);
    return true;
}

// The target is emptied before the source is read, so the two must be different arrays. Either
// every element is cloned, at its source index, or the target ends empty.
bool clone_owned_array(const unit_array_t& from, unit_array_t& to)
{
    release_owned_array(to);
    for (unsigned i = 0; i < from.count; ++i) {
        // The new element starts as null because clone_owned_into releases whatever the slot held.
        // The pointer is used at once, before another append can move the block.
        unit_base_t** slot = to.append(nullptr);
        if (!slot || !clone_owned_into(from.data[i], *slot)) {
            release_owned_array(to);
            return false;
        }
    }
    return true;
}

// The target's link to the source's linked unit; a dead unit links null. The new
// reference is taken before the old one goes.
void link_into(unit_base_t* source_unit, unit_base_t*& slot)
{
    unit_base_t* unit = source_unit && source_unit->is_alive() ? source_unit : nullptr;
    // If the slot already links this unit and holds its last reference, the count goes 1, 2, 1;
    // releasing first would take it to 0.
    if (unit) unit->add_ref();
    unit_base_t* old = slot;
    slot = unit;
    unit_base_t::release_link(old);
}

bool link_array(const unit_array_t& from, unit_array_t& to)
{
    // Room is secured before any reference is taken, so the failing path has none to undo. It does
    // drop the target's old links.
    if (to.get_capacity() < from.count) to.reserve(from.count);
    if (to.get_capacity() < from.count) {
        release_link_array(to);
        return false;
    }
    // References on the new elements first, so units in both arrays never reach 0.
    for (unsigned i = 0; i < from.count; ++i)
        if (from.data[i] && from.data[i]->is_alive()) from.data[i]->add_ref();
    release_link_array(to);
    to.resize(from.count);
    // Dead units keep their place as null: a live A, a dead unit and a live B become A, null, B,
    // so indices still match the source.
    for (unsigned i = 0; i < from.count; ++i)
        to.data[i] = from.data[i] && from.data[i]->is_alive() ? from.data[i] : nullptr;
    return true;
}

// Both the resize and each text's assign can fail; either way the target ends empty instead of
// holding part of the texts.
bool copy_text_array(const array_dyn_t<string_dyn_t>& from, array_dyn_t<string_dyn_t>& to)
{
    to.clear();
    if (!to.resize(from.count)) return false;
    for (unsigned i = 0; i < from.count; ++i) {
        if (!to.data[i].assign(from.data[i])) {
            to.clear();
            return false;
        }
    }
    return true;
}

// One row from source into target.
bool clone_row(const unit_base_t* source, const unit_attribute_t* attr, unit_base_t* target)
{
    // Texts, units and ties need their own copying because a plain assignment would skip the
    // failure result or the reference counting. The remaining codes fall through to the copies by
    // value below.
    const unsigned type = attr->type;
    switch (type) {
    case UNIT_ATTR_TEXT:
        return target->attribute_member<string_dyn_t>(attr).assign(source->attribute_member<string_dyn_t>(attr));
    case UNIT_ATTR_TEXT_ARRAY:
        return copy_text_array(source->attribute_member<array_dyn_t<string_dyn_t>>(attr),
                               target->attribute_member<array_dyn_t<string_dyn_t>>(attr));
    case UNIT_ATTR_OWNED_UNIT:
        return clone_owned_into(source->attribute_member<unit_base_t*>(attr),
                                target->attribute_member<unit_base_t*>(attr));
    case UNIT_ATTR_OWNED_UNIT_ARRAY:
        return clone_owned_array(source->attribute_member<unit_array_t>(attr),
                                 target->attribute_member<unit_array_t>(attr));
    case UNIT_ATTR_LINKED_UNIT:
        link_into(source->attribute_member<unit_base_t*>(attr), target->attribute_member<unit_base_t*>(attr));
        return true;
    case UNIT_ATTR_LINKED_UNIT_ARRAY:
        return link_array(source->attribute_member<unit_array_t>(attr), target->attribute_member<unit_array_t>(attr));
    case UNIT_ATTR_RESOURCE_TIE: {
        // The handler gets both units and the row, not the members, and does the whole copy. With
        // no handler the row counts as failed.
        unit_resource_tie_t* handler = tie_handler();
        return handler && handler->clone_value(source, attr, target);
    }
    case UNIT_ATTR_RESOURCE_TIE_ARRAY: {
        unit_resource_tie_t* handler = tie_handler();
        return handler && handler->clone_array(source, attr, target);
    }
    default:
        break;
    }
    if (unit_attr_code_is_array(type)) {
        return with_value_type(unit_attr_code_element(type), [&]<class T>() {
            const array_dyn_t<T>& from = source->attribute_member<array_dyn_t<T>>(attr);
            array_dyn_t<T>& to = target->attribute_member<array_dyn_t<T>>(attr);
            to.clear();
            // The size is set before the elements are assigned, and a failed resize fails the row
            // with the old contents already cleared.
            if (!to.resize(from.count)) return false;
            for (unsigned i = 0; i < from.count; ++i) to.data[i] = from.data[i];
            return true;
        });
    }
    // The lambda cannot fail, so false here means only that the code has no value type.
    return with_value_type(type, [&]<class T>() {
        target->attribute_member<T>(attr) = source->attribute_member<T>(attr);
        return true;
    });
}

// Releases one row of unit.
void destroy_row(unit_base_t* unit, const unit_attribute_t* attr)
{
    // Single texts and single values match no case and are no arrays, so they are left as they
    // are.
    const unsigned type = attr->type;
    switch (type) {
    case UNIT_ATTR_TEXT_ARRAY:
        return;  // texts stay until the destructor
    case UNIT_ATTR_OWNED_UNIT: {
        unit_base_t*& slot = unit->attribute_member<unit_base_t*>(attr);
        unit_base_t* old = slot;
        // The slot is cleared before the release, so code run by the release, or a second pass
        // over this row, finds null and not the old unit.
        slot = nullptr;
        unit_base_t::release_owned(old);
        return;
    }
    case UNIT_ATTR_OWNED_UNIT_ARRAY:
        release_owned_array(unit->attribute_member<unit_array_t>(attr));
        return;
    case UNIT_ATTR_LINKED_UNIT: {
        unit_base_t*& slot = unit->attribute_member<unit_base_t*>(attr);
        unit_base_t* old = slot;
        slot = nullptr;
        unit_base_t::release_link(old);
        return;
    }
    case UNIT_ATTR_LINKED_UNIT_ARRAY:
        release_link_array(unit->attribute_member<unit_array_t>(attr));
        return;
    case UNIT_ATTR_RESOURCE_TIE:
        // With no handler the tie is left untouched and the remaining rows are still released.
        if (unit_resource_tie_t* handler = tie_handler()) handler->destroy_value(unit, attr);
        return;
    case UNIT_ATTR_RESOURCE_TIE_ARRAY:
        if (unit_resource_tie_t* handler = tie_handler()) handler->destroy_array(unit, attr);
        return;
    default:
        break;
    }
    if (unit_attr_code_is_array(type)) {
        // The count drops to 0; the block stays for a later load.
        with_value_type(unit_attr_code_element(type), [&]<class T>() {
            unit->attribute_member<array_dyn_t<T>>(attr).clear();
            return true;
        });
    }
}

}  // namespace

// Copies only the rows of d, one class level, so target must have that level too. A level without
// attributes has just the end row and succeeds. The first failure stops the loop, and rows already
// copied stay in target for the caller to dispose of.
bool unit_base_t::_clone_attributes_to(const unit_descriptor_t& d, unit_base_t* target) const
{
    for (const unit_attribute_t* attr = d.attributes; attr->type != UNIT_ATTR_END; ++attr) {
        bool copied;
        // Tested before clone_row so that an unknown code is reported as such; it then counts as a
        // failed copy.
        if (attr->type >= UNIT_ATTR_TYPE_COUNT) {
            v_abort_fail("[unit] Unknown attribute type in _clone_attributes_to().", source_file, __LINE__, __func__);
            copied = false;
        } else {
            copied = clone_row(this, attr, target);
        }
        if (!copied) {
            string_dyn_t name;
            get_name(&name);
            // The type named is the unit's actual class, which may derive from the level d that
            // declares the attribute.
            error("[unit] Failed to clone the the attribute '%s' of unit '%s' (type '%s').", attr->name,
                  name.c_str(), get_descriptor()->get_name());
            return false;
        }
    }
    return true;
}

void unit_base_t::_destroy_attributes(const unit_descriptor_t& d)
{
    for (const unit_attribute_t* attr = d.attributes; attr->type != UNIT_ATTR_END; ++attr) {
        if (attr->type >= UNIT_ATTR_TYPE_COUNT) {
            v_abort_fail("[unit] Unknown attribute type in _destroy_attributes().", source_file, __LINE__, __func__);
            // Unlike cloning, releasing goes on past a bad row, so that the rows after it do not
            // keep their units and ties.
            continue;
        }
        destroy_row(this, attr);
    }
}

}  // namespace zelvo
