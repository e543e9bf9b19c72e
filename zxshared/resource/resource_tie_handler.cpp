/*
 * Reads, writes, clones and clears the resource ties that units keep in their attributes, with the
 * unit and the attribute together locating the member. Calls that may let go of a tie first hold
 * the units they were given, because dropping an item can reach back to them. Values to be written
 * pass as_resource before a tie takes them, so a unit of a wrong class changes nothing. Array
 * inserts meet in insert_at. The reading calls hand out plain unit pointers without adding a
 * reference.
 */
#include "zxshared/resource/resource_tie_handler.h"

#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/units/unit_attr_access.h"
#include "zxcore/units/unit_attr_domain.h"
#include "zxcore/units/unit_descriptor.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/resource/resource_tie.h"

namespace zelvo {

namespace {

typedef resource_tie_t<> tie_t;
typedef array_dyn_t<tie_t> tie_array_t;

// Request type of the memory manager: the named item, found or created and bound, not
// loaded.
constexpr unsigned MM_REQUEST_NAMED = 1;

// The member is taken as a single tie without a check here, so the attribute must be of type 51;
// ties_of needs type 52 in the same way.
tie_t& tie_of(unit_base_t* unit, const unit_attribute_t* attr)
{
    return unit->attribute_member<tie_t>(attr);
}

const tie_t& tie_of(const unit_base_t* unit, const unit_attribute_t* attr)
{
    return unit->attribute_member<tie_t>(attr);
}

tie_array_t& ties_of(unit_base_t* unit, const unit_attribute_t* attr)
{
    return unit->attribute_member<tie_array_t>(attr);
}

const tie_array_t& ties_of(const unit_base_t* unit, const unit_attribute_t* attr)
{
    return unit->attribute_member<tie_array_t>(attr);
}

// Null counts as no resource here, whereas as_resource and check_resource_type let null through
// because it stands for an empty tie.
bool is_resource(const unit_base_t* value)
{
    return value && unit_system_t::inherits_from(value->get_descriptor(), &resource_unit_u::unit_descriptor);
}

// The value as a resource unit; false for a unit of another class (null is accepted).
bool as_resource(unit_base_t* value, resource_unit_u** out)
{
    if (value && !is_resource(value)) return false;
    *out = static_cast<resource_unit_u*>(value);
    return true;
}

// Grows the array by one element and makes room at position (at most the count), moving
// the later ties one place up; the new element is empty.
bool insert_at(tie_array_t& ties, unsigned position, resource_unit_u* value)
{
    if (!ties.append()) return false;
    // Runs from the end down so that no tie is overwritten before it has moved. Inserting X at 1
    // into A, B, C: the array grows to four, C goes to 3, B to 2, and X lands in the emptied slot
    // 1. Moving leaves the items' reference counts alone.
    for (unsigned i = ties.count - 1; i > position; --i) ties.data[i] = static_cast<tie_t&&>(ties.data[i - 1]);
    ties.data[position].set(value);
    return true;
}

// A unit handed to an operation, held with one reference while the operation runs, so
// that nothing the operation lets go of (an item's last reference, a resource's unit) can
// queue it for deletion before the operation is done. A unit that had no counted reference
// (its creator's pointer is not counted) goes back to none without being queued.
class unit_hold_t {
public:
    // The const is cast away because counting changes the unit; this lets the clone calls hold
    // their const source too.
    explicit unit_hold_t(const unit_base_t* unit) : unit_(const_cast<unit_base_t*>(unit))
    {
        if (!unit_) return;
        // Must be read before add_ref, after which the count no longer tells whether the unit was
        // counted before.
        was_counted_ = unit_->get_ref_count() > 0;
        unit_->add_ref();
    }
    ~unit_hold_t()
    {
        if (!unit_) return;
        if (was_counted_)
            unit_->release_ref();
        else
            unit_->release_ref_no_garbage();
    }
    unit_hold_t(const unit_hold_t&) = delete;
    unit_hold_t& operator=(const unit_hold_t&) = delete;

private:
    unit_base_t* unit_;
    bool was_counted_ = false;
};

}  // namespace

bool resource_tie_handler_t::get_resource_name(mstring_t* out, unit_base_t* value)
{
    const unit_hold_t held(value);
    if (!out) return false;
    // Overwritten before the class check, so a value that is refused does not leave the caller
    // with the name from an earlier call.
    out->assign(string::EMPTY);
    if (!is_resource(value)) return false;
    const c_item_t* item = static_cast<resource_unit_u*>(value)->item;
    return item && out->assign(string(item->get_name()));
}

bool resource_tie_handler_t::check_resource_type(unit_base_t* value)
{
    return !value || is_resource(value);
}

void resource_tie_handler_t::destroy_value(unit_base_t* unit, const unit_attribute_t* attr)
{
    const unit_hold_t held(unit);
    // The tie is emptied, not destructed: the member stays usable, and a second call finds nothing
    // to drop.
    tie_of(unit, attr).reset();
}

void resource_tie_handler_t::destroy_array(unit_base_t* unit, const unit_attribute_t* attr)
{
    const unit_hold_t held(unit);
    ties_of(unit, attr).clear();
}

bool resource_tie_handler_t::clone_value(const unit_base_t* source, const unit_attribute_t* attr, unit_base_t* target)
{
    const unit_hold_t held_source(source), held_target(target);
    tie_of(target, attr) = tie_of(source, attr);
    return true;
}

bool resource_tie_handler_t::clone_array(const unit_base_t* source, const unit_attribute_t* attr, unit_base_t* target)
{
    const unit_hold_t held_source(source), held_target(target);
    const tie_array_t& from = ties_of(source, attr);
    tie_array_t& to = ties_of(target, attr);
    to.clear();
    for (unsigned i = 0; i < from.count; ++i) {
        if (!to.append(from.data[i])) {
            // A failed append drops the ties copied so far, so the target ends with the whole list
            // or with none; its former ties are gone in both cases.
            to.clear();
            return false;
        }
    }
    return true;
}

unit_base_t* resource_tie_handler_t::load(const string& resource_name, unit_base_t*, const unit_attribute_t* attr)
{
    const unit_attr_t<UNIT_ATTR_RESOURCE_TIE>* domain =
        attr ? static_cast<const unit_attr_t<UNIT_ATTR_RESOURCE_TIE>*>(attr->domain) : nullptr;
    // An attribute's own load function has the last word: when it returns null, the host is not
    // asked as well.
    if (domain && domain->load_function) return domain->load_function(resource_name);
    if (!host_api::_mm_obtain_resource) return nullptr;
    // The null descriptor names no class for the resource. No reference is added here, so a caller
    // that wants to keep the unit has to tie it.
    c_item_t* item = host_api::_mm_obtain_resource(MM_REQUEST_NAMED, resource_name, nullptr, 0);
    return item ? item->unit : nullptr;
}

void resource_tie_handler_t::unload(unit_base_t* value, unit_base_t*, const unit_attribute_t*)
{
    const unit_hold_t held(value);
    if (!is_resource(value)) return;
    c_item_t* item = static_cast<resource_unit_u*>(value)->item;
    if (!item) return;
    // An item without references goes from 0 to 1 and back to 0, so release sees the last one go;
    // an item with 2 goes to 3 and back and stays held.
    item->add_ref();
    item->release();
}

bool resource_tie_handler_t::remove_element(unit_base_t* unit, const unit_attribute_t* attr, unsigned index)
{
    const unit_hold_t held(unit);
    tie_array_t& ties = ties_of(unit, attr);
    if (ties.count == 0) return false;
    // With three ties, the end position becomes index 2. The check for an empty array above keeps
    // count - 1 from wrapping round.
    const unsigned at = index == UNIT_ATTR_END_POSITION ? ties.count - 1 : index;
    if (at >= ties.count) return false;
    ties.data[at].reset();
    // Closes the gap by moving each later tie one place down. Removing index 0 from A, B, C gives
    // B, C and an empty last slot, which the resize then cuts off without dropping a reference.
    for (unsigned i = at; i + 1 < ties.count; ++i) ties.data[i] = static_cast<tie_t&&>(ties.data[i + 1]);
    return ties.resize(ties.count - 1);
}

bool resource_tie_handler_t::get_array_size(const unit_base_t* unit, const unit_attribute_t* attr, unsigned* out)
{
    if (!out) return false;
    *out = ties_of(unit, attr).count;
    return true;
}

bool resource_tie_handler_t::set_array_capacity(unit_base_t* unit, const unit_attribute_t* attr, unsigned capacity)
{
    tie_array_t& ties = ties_of(unit, attr);
    // Only ever grows the storage; a capacity at or below the present one changes nothing, and the
    // count stays as it is.
    if (ties.get_capacity() < capacity) ties.reserve(capacity);
    return true;
}

bool resource_tie_handler_t::get_value(const unit_base_t* unit, const unit_attribute_t* attr, unit_base_t** out)
{
    if (!out) return false;
    *out = tie_of(unit, attr).get();
    return true;
}

bool resource_tie_handler_t::get_element(const unit_base_t* unit, const unit_attribute_t* attr, unsigned index,
                                         unit_base_t** out)
{
    const tie_array_t& ties = ties_of(unit, attr);
    // An index outside the array fails, while an empty tie inside it succeeds and yields null.
    if (!out || index >= ties.count) return false;
    *out = ties.data[index].get();
    return true;
}

bool resource_tie_handler_t::get_array_copy(const unit_base_t* unit, const unit_attribute_t* attr,
                                            array_t<unit_base_t*>* out)
{
    if (!out) return false;
    const tie_array_t& ties = ties_of(unit, attr);
    // The list receives bare pointers, with null for empty ties so that positions match the array.
    // When an append fails, the entries copied so far remain in it.
    out->clear();
    for (unsigned i = 0; i < ties.count; ++i) {
        if (!out->append(ties.data[i].get())) return false;
    }
    return true;
}

bool resource_tie_handler_t::set_value(unit_base_t* unit, const unit_attribute_t* attr, unit_base_t* value)
{
    const unit_hold_t held_unit(unit), held_value(value);
    resource_unit_u* resource = nullptr;
    // Checked before the tie is touched, so a refused unit leaves the old resource in place. Null
    // passes and empties the tie.
    if (!as_resource(value, &resource)) return false;
    tie_of(unit, attr).set(resource);
    return true;
}

bool resource_tie_handler_t::set_element(unit_base_t* unit, const unit_attribute_t* attr, unsigned index,
                                         unit_base_t* value)
{
    const unit_hold_t held_unit(unit), held_value(value);
    tie_array_t& ties = ties_of(unit, attr);
    resource_unit_u* resource = nullptr;
    if (index >= ties.count || !as_resource(value, &resource)) return false;
    ties.data[index].set(resource);
    return true;
}

bool resource_tie_handler_t::append_value(unit_base_t* unit, const unit_attribute_t* attr, unsigned position,
                                          unit_base_t* value)
{
    const unit_hold_t held_unit(unit), held_value(value);
    tie_array_t& ties = ties_of(unit, attr);
    resource_unit_u* resource = nullptr;
    if (!as_resource(value, &resource)) return false;
    // The old count is passed by value and becomes the index of the new last element. In an empty
    // array only the end position succeeds, since position 0 names no element to insert after.
    if (position == UNIT_ATTR_END_POSITION || (ties.count > 0 && position == ties.count - 1))
        return insert_at(ties, ties.count, resource);
    // Inserting after an element means inserting before its successor: with three ties, position 0
    // puts the new one at index 1.
    if (position < ties.count) return insert_at(ties, position + 1, resource);
    return false;
}

bool resource_tie_handler_t::prepend_value(unit_base_t* unit, const unit_attribute_t* attr, unsigned position,
                                           unit_base_t* value)
{
    const unit_hold_t held_unit(unit), held_value(value);
    tie_array_t& ties = ties_of(unit, attr);
    resource_unit_u* resource = nullptr;
    // An empty array has no element to insert before, so every position fails there, the end
    // position included; the first tie has to come from append_value.
    if (!as_resource(value, &resource) || position >= ties.count) return false;
    return insert_at(ties, position, resource);
}

}  // namespace zelvo
