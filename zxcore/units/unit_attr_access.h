// Access to the attributes of a unit through their attribute rows.
//
// Code that knows an attribute only by its `unit_attribute_t` row (the `.kvi` reader and
// writer, editors, clones) checks, reads and writes it through these members of
// `unit_base_t`. They come in four families:
//   - checks (`check_value`): whether a value would be acceptable; a unit_check_result_t;
//   - text access: text attributes (1, 2) and name tokens (3, 4) as text, enumeration
//     symbols (`lookup_enum_value`, `lookup_enum_symbol`);
//   - typed single values (odd codes): `get_value` / `set_value` with a value of the
//     matching type, integers widened where the pairing allows it;
//   - typed arrays (even codes): elements, a read-only view, a whole copy, the size, a
//     capacity hint, insertion after or before a position and removal.
//
// Every access first tests the row (null: refused) and that it belongs to the unit's class
// chain (unit_system_t::inherits_from of the unit's descriptor and the row's owner), then
// that the row's type is one the overload takes. None of them logs, and none applies a
// domain rule on storing: a caller that wants the rule calls check_value first. A refusal
// is false (or a check code) with the unit and every out value unchanged.
//
// Positions and indexes with all bits set (UNIT_ATTR_END_POSITION): append_value inserts
// at the end, remove_value removes the last element.
//
// Owned units (47, 48) take the owned flag and one reference when stored and are destroyed
// and released when replaced or removed; storing the very unit an owned attribute or
// element already holds changes nothing and answers true. Linked units (49, 50) take one
// reference and are released when replaced or removed. Resource ties (51, 52) are handed
// to the installed unit_resource_tie_t and answer what it answers.
#pragma once

#include <concepts>
#include <cstdint>

#include "zxcore/collections/arrays/array.h"
#include "zxcore/units/unit_attr_domain.h"
#include "zxcore/units/unit_attr_storage.h"
#include "zxcore/units/unit_descriptor.h"

namespace zelvo {

class unit_base_t;

// The position or index with all bits set: the end (append_value) or the last element
// (remove_value).
constexpr unsigned UNIT_ATTR_END_POSITION = 0xFFFFFFFFu;

// The attribute accessors. unit_base_t derives from this class and nothing else does; the
// members act on the unit_base_t they are called on. Holds no state.
class unit_attr_access_t {
public:
    // --- checks -----------------------------------------------------------------------
    // The value is only examined. Order: null unit 2 (only through unit_check_value
    // below), null row 3, row of another class 4, a type that takes no value of this kind
    // 5, else the domain rule (unit_attr_rules.h; 0 without a domain). An array code is
    // checked like its element code.

    // Text on 1, 2 (max_length) and 3, 4 (token validity).
    unit_check_result_t check_value(const unit_attribute_t* attr, const string& value) const;
    unit_check_result_t check_value(const unit_attribute_t* attr, const float& value) const;
    unit_check_result_t check_value(const unit_attribute_t* attr, const vec2_t& value) const;
    unit_check_result_t check_value(const unit_attribute_t* attr, const vec3_t& value) const;
    unit_check_result_t check_value(const unit_attribute_t* attr, const vec4_t& value) const;
    unit_check_result_t check_value(const unit_attribute_t* attr, const mat4_t& value) const;
    unit_check_result_t check_value(const unit_attribute_t* attr, const quat_t& value) const;
    unit_check_result_t check_value(const unit_attribute_t* attr, const placement_t& value) const;
    unit_check_result_t check_value(const unit_attribute_t* attr, const placement_scale_t& value) const;
    unit_check_result_t check_value(const unit_attribute_t* attr, const placement_nonuniform_t& value) const;
    unit_check_result_t check_value(const unit_attribute_t* attr, const plane_t& value) const;
    unit_check_result_t check_value(const unit_attribute_t* attr, const sphere_t& value) const;
    unit_check_result_t check_value(const unit_attribute_t* attr, const aabox_t& value) const;
    // Integers on 3, 4 (any value) and 29-42, 45, 46. A signed value is widened with its
    // sign, an unsigned one with zeros; the two 64-bit forms pass the same bits.
    unit_check_result_t check_value(const unit_attribute_t* attr, const int32_t& value) const;
    unit_check_result_t check_value(const unit_attribute_t* attr, const uint32_t& value) const;
    unit_check_result_t check_value(const unit_attribute_t* attr, const int64_t& value) const;
    unit_check_result_t check_value(const unit_attribute_t* attr, const uint64_t& value) const;
    unit_check_result_t check_value(const unit_attribute_t* attr, const bool& value) const;
    // Units on 47-50 (not_null, class) and resource ties on 51, 52 (not_null, the
    // handler's type check, class).
    unit_check_result_t check_value(const unit_attribute_t* attr, unit_base_t* const& value) const;
    // A character text is checked as text (not as a Boolean).
    template <class C>
        requires std::same_as<C, char>
    unit_check_result_t check_value(const unit_attribute_t* attr, const C* text) const
    {
        return check_value(attr, string(text));
    }

    // --- enumeration symbols ------------------------------------------------------------

    // Finds symbol in domain's by_name table (ascending byte order; the walk stops once
    // the symbol is passed) and stores its value through value when that is not null.
    // False for a null domain or table, a count of 0 or an unknown symbol.
    static bool lookup_enum_value(const unit_attr_t<UNIT_ATTR_ENUM>* domain, const string& symbol, int* value);
    // The symbol of value in domain's by_value table (ascending signed values; the walk
    // stops at a greater value), or null. The string lies in the table.
    static const string* lookup_enum_symbol(const unit_attr_t<UNIT_ATTR_ENUM>* domain, int value);

    // --- text access: text (1, 2) and token (3, 4) attributes ----------------------------

    // 1: the text into out; 3: the token's name into out (token_to_string). The result of
    // the copy into out (false when it did not all fit).
    bool get_value(const unit_attribute_t* attr, mstring_t* out) const;
    // 1 only: the address of the attribute's own string (read-only, no copy).
    bool get_value(const unit_attribute_t* attr, const mstring_t** out) const;
    // 2: element index's text into out; 4: element index's token name into out.
    bool get_value(const unit_attribute_t* attr, unsigned index, mstring_t* out) const;
    // Always false: elements have no view.
    bool get_value(const unit_attribute_t* attr, unsigned index, const mstring_t** out) const;
    // 1: copies text into the attribute (the result of the copy); 3: converts text into
    // the token (false, the token unchanged, for text that is no name token).
    bool set_value(const unit_attribute_t* attr, string text);
    // 2: copies text into element index; 4: converts it into element index.
    bool set_value(const unit_attribute_t* attr, unsigned index, string text);
    // 4 only: converts text to a token (false, nothing changed, when it is none) and
    // inserts it after position (all bits set: at the end); 2 is always refused.
    bool append_value(const unit_attribute_t* attr, unsigned position, string text);
    // 4 only: converts text and inserts it before position (0 to count - 1).
    bool prepend_value(const unit_attribute_t* attr, unsigned position, string text);
    // Character texts go to the text forms above (not to the Boolean ones).
    template <class C>
        requires std::same_as<C, char>
    bool set_value(const unit_attribute_t* attr, const C* text)
    {
        return set_value(attr, string(text));
    }
    template <class C>
        requires std::same_as<C, char>
    bool set_value(const unit_attribute_t* attr, unsigned index, const C* text)
    {
        return set_value(attr, index, string(text));
    }
    template <class C>
        requires std::same_as<C, char>
    bool append_value(const unit_attribute_t* attr, unsigned position, const C* text)
    {
        return append_value(attr, position, string(text));
    }
    template <class C>
        requires std::same_as<C, char>
    bool prepend_value(const unit_attribute_t* attr, unsigned position, const C* text)
    {
        return prepend_value(attr, position, string(text));
    }

    // --- typed single values ------------------------------------------------------------
    // get_value copies the member into *out, set_value copies value into the member; each
    // takes the type code of its T (float 5, vec2_t 7, vec3_t 9, vec4_t 11, mat4_t 13,
    // quat_t 15, placement_t 17, placement_scale_t 19, placement_nonuniform_t 21,
    // plane_t 23, sphere_t 25, aabox_t 27, bool 43), and the integers:
    //   int32_t   get 29, 33, 45;                     set 29, 33, 45 and 37 (widened)
    //   uint32_t  get 31, 35, 41;                     set 31, 35, 41 and 3, 39 (widened)
    //   int64_t   get 37 and 29, 33, 45 (widened);    set 37
    //   uint64_t  get 3, 39 and 31, 35, 41 (widened); set 3, 39
    // Units: get 47, 49 (the pointer as held, no reference added, also a dead unit) and 51
    // (the tie handler's get_value). set 47 destroys and releases the unit held before,
    // stores value and gives it the owned flag and one reference (the unit already held:
    // nothing changes); set 49 references value, then releases the unit held before; set 51
    // is the tie handler's set_value. No unit rule is applied.

    bool get_value(const unit_attribute_t* attr, float* out) const;
    bool get_value(const unit_attribute_t* attr, vec2_t* out) const;
    bool get_value(const unit_attribute_t* attr, vec3_t* out) const;
    bool get_value(const unit_attribute_t* attr, vec4_t* out) const;
    bool get_value(const unit_attribute_t* attr, mat4_t* out) const;
    bool get_value(const unit_attribute_t* attr, quat_t* out) const;
    bool get_value(const unit_attribute_t* attr, placement_t* out) const;
    bool get_value(const unit_attribute_t* attr, placement_scale_t* out) const;
    bool get_value(const unit_attribute_t* attr, placement_nonuniform_t* out) const;
    bool get_value(const unit_attribute_t* attr, plane_t* out) const;
    bool get_value(const unit_attribute_t* attr, sphere_t* out) const;
    bool get_value(const unit_attribute_t* attr, aabox_t* out) const;
    bool get_value(const unit_attribute_t* attr, bool* out) const;
    bool get_value(const unit_attribute_t* attr, int32_t* out) const;
    bool get_value(const unit_attribute_t* attr, uint32_t* out) const;
    bool get_value(const unit_attribute_t* attr, int64_t* out) const;
    bool get_value(const unit_attribute_t* attr, uint64_t* out) const;
    bool get_value(const unit_attribute_t* attr, unit_base_t** out) const;

    bool set_value(const unit_attribute_t* attr, const float& value);
    bool set_value(const unit_attribute_t* attr, const vec2_t& value);
    bool set_value(const unit_attribute_t* attr, const vec3_t& value);
    bool set_value(const unit_attribute_t* attr, const vec4_t& value);
    bool set_value(const unit_attribute_t* attr, const mat4_t& value);
    bool set_value(const unit_attribute_t* attr, const quat_t& value);
    bool set_value(const unit_attribute_t* attr, const placement_t& value);
    bool set_value(const unit_attribute_t* attr, const placement_scale_t& value);
    bool set_value(const unit_attribute_t* attr, const placement_nonuniform_t& value);
    bool set_value(const unit_attribute_t* attr, const plane_t& value);
    bool set_value(const unit_attribute_t* attr, const sphere_t& value);
    bool set_value(const unit_attribute_t* attr, const aabox_t& value);
    bool set_value(const unit_attribute_t* attr, const bool& value);
    bool set_value(const unit_attribute_t* attr, const int32_t& value);
    bool set_value(const unit_attribute_t* attr, const uint32_t& value);
    bool set_value(const unit_attribute_t* attr, const int64_t& value);
    bool set_value(const unit_attribute_t* attr, const uint64_t& value);
    bool set_value(const unit_attribute_t* attr, unit_base_t* const& value);

    // --- typed arrays -------------------------------------------------------------------
    // Each T takes the array code of its single-value code (float 6, vec2_t 8, ...,
    // aabox_t 28, bool 44) and the integers:
    //   int32_t   30, 34, 46; element set, append and prepend also write 38 (widened)
    //   uint32_t  32, 36, 42; element set, append and prepend also write 4, 40 (widened)
    //   int64_t   38; element get and whole copy also read 30, 34, 46 (widened)
    //   uint64_t  4, 40; element get and whole copy also read 32, 36, 42 (widened)
    //   unit_base_t*  48, 50, 52 (no view; 52 goes to the tie handler, which tests its
    //                 own indexes and positions)
    // The view never converts. Text arrays (2) have only their text forms above.
    // Element get and set refuse an index at or past the count.
    // A whole copy empties the caller's array, then appends each element (unit pointers
    // as plain pointers, no reference added); when the caller's array cannot grow it
    // answers false with the elements copied so far. A copy from an integer array of a
    // width or signedness that T does not read empties the caller's array and answers
    // false; any other refused type leaves it as it was.
    // append_value inserts after position p (0 to count - 1) or at the end (all bits set);
    // prepend_value before p (0 to count - 1); any other position is refused, so nothing
    // is prepended to an empty array. The array grows by one; when it cannot, nothing
    // changes and the answer is false. Owned elements take the owned flag and one
    // reference, linked ones one reference.

    bool get_value(const unit_attribute_t* attr, unsigned index, float* out) const;
    bool get_value(const unit_attribute_t* attr, unsigned index, vec2_t* out) const;
    bool get_value(const unit_attribute_t* attr, unsigned index, vec3_t* out) const;
    bool get_value(const unit_attribute_t* attr, unsigned index, vec4_t* out) const;
    bool get_value(const unit_attribute_t* attr, unsigned index, mat4_t* out) const;
    bool get_value(const unit_attribute_t* attr, unsigned index, quat_t* out) const;
    bool get_value(const unit_attribute_t* attr, unsigned index, placement_t* out) const;
    bool get_value(const unit_attribute_t* attr, unsigned index, placement_scale_t* out) const;
    bool get_value(const unit_attribute_t* attr, unsigned index, placement_nonuniform_t* out) const;
    bool get_value(const unit_attribute_t* attr, unsigned index, plane_t* out) const;
    bool get_value(const unit_attribute_t* attr, unsigned index, sphere_t* out) const;
    bool get_value(const unit_attribute_t* attr, unsigned index, aabox_t* out) const;
    bool get_value(const unit_attribute_t* attr, unsigned index, bool* out) const;
    bool get_value(const unit_attribute_t* attr, unsigned index, int32_t* out) const;
    bool get_value(const unit_attribute_t* attr, unsigned index, uint32_t* out) const;
    bool get_value(const unit_attribute_t* attr, unsigned index, int64_t* out) const;
    bool get_value(const unit_attribute_t* attr, unsigned index, uint64_t* out) const;
    bool get_value(const unit_attribute_t* attr, unsigned index, unit_base_t** out) const;

    // Element index becomes value. 48: the unit held before is destroyed and released,
    // value gets the owned flag and one reference (the unit already held: nothing
    // changes); 50: value is referenced, then the one before released.
    bool set_value(const unit_attribute_t* attr, unsigned index, const float& value);
    bool set_value(const unit_attribute_t* attr, unsigned index, const vec2_t& value);
    bool set_value(const unit_attribute_t* attr, unsigned index, const vec3_t& value);
    bool set_value(const unit_attribute_t* attr, unsigned index, const vec4_t& value);
    bool set_value(const unit_attribute_t* attr, unsigned index, const mat4_t& value);
    bool set_value(const unit_attribute_t* attr, unsigned index, const quat_t& value);
    bool set_value(const unit_attribute_t* attr, unsigned index, const placement_t& value);
    bool set_value(const unit_attribute_t* attr, unsigned index, const placement_scale_t& value);
    bool set_value(const unit_attribute_t* attr, unsigned index, const placement_nonuniform_t& value);
    bool set_value(const unit_attribute_t* attr, unsigned index, const plane_t& value);
    bool set_value(const unit_attribute_t* attr, unsigned index, const sphere_t& value);
    bool set_value(const unit_attribute_t* attr, unsigned index, const aabox_t& value);
    bool set_value(const unit_attribute_t* attr, unsigned index, const bool& value);
    bool set_value(const unit_attribute_t* attr, unsigned index, const int32_t& value);
    bool set_value(const unit_attribute_t* attr, unsigned index, const uint32_t& value);
    bool set_value(const unit_attribute_t* attr, unsigned index, const int64_t& value);
    bool set_value(const unit_attribute_t* attr, unsigned index, const uint64_t& value);
    bool set_value(const unit_attribute_t* attr, unsigned index, unit_base_t* const& value);

    // The address of the attribute's own array (read-only, no copy).
    bool get_value(const unit_attribute_t* attr, const array_t<float>** out) const;
    bool get_value(const unit_attribute_t* attr, const array_t<vec2_t>** out) const;
    bool get_value(const unit_attribute_t* attr, const array_t<vec3_t>** out) const;
    bool get_value(const unit_attribute_t* attr, const array_t<vec4_t>** out) const;
    bool get_value(const unit_attribute_t* attr, const array_t<mat4_t>** out) const;
    bool get_value(const unit_attribute_t* attr, const array_t<quat_t>** out) const;
    bool get_value(const unit_attribute_t* attr, const array_t<placement_t>** out) const;
    bool get_value(const unit_attribute_t* attr, const array_t<placement_scale_t>** out) const;
    bool get_value(const unit_attribute_t* attr, const array_t<placement_nonuniform_t>** out) const;
    bool get_value(const unit_attribute_t* attr, const array_t<plane_t>** out) const;
    bool get_value(const unit_attribute_t* attr, const array_t<sphere_t>** out) const;
    bool get_value(const unit_attribute_t* attr, const array_t<aabox_t>** out) const;
    bool get_value(const unit_attribute_t* attr, const array_t<bool>** out) const;
    bool get_value(const unit_attribute_t* attr, const array_t<int32_t>** out) const;
    bool get_value(const unit_attribute_t* attr, const array_t<uint32_t>** out) const;
    bool get_value(const unit_attribute_t* attr, const array_t<int64_t>** out) const;
    bool get_value(const unit_attribute_t* attr, const array_t<uint64_t>** out) const;

    // A copy of the whole array into the caller's array.
    bool get_value(const unit_attribute_t* attr, array_t<float>* out) const;
    bool get_value(const unit_attribute_t* attr, array_t<vec2_t>* out) const;
    bool get_value(const unit_attribute_t* attr, array_t<vec3_t>* out) const;
    bool get_value(const unit_attribute_t* attr, array_t<vec4_t>* out) const;
    bool get_value(const unit_attribute_t* attr, array_t<mat4_t>* out) const;
    bool get_value(const unit_attribute_t* attr, array_t<quat_t>* out) const;
    bool get_value(const unit_attribute_t* attr, array_t<placement_t>* out) const;
    bool get_value(const unit_attribute_t* attr, array_t<placement_scale_t>* out) const;
    bool get_value(const unit_attribute_t* attr, array_t<placement_nonuniform_t>* out) const;
    bool get_value(const unit_attribute_t* attr, array_t<plane_t>* out) const;
    bool get_value(const unit_attribute_t* attr, array_t<sphere_t>* out) const;
    bool get_value(const unit_attribute_t* attr, array_t<aabox_t>* out) const;
    bool get_value(const unit_attribute_t* attr, array_t<bool>* out) const;
    bool get_value(const unit_attribute_t* attr, array_t<int32_t>* out) const;
    bool get_value(const unit_attribute_t* attr, array_t<uint32_t>* out) const;
    bool get_value(const unit_attribute_t* attr, array_t<int64_t>* out) const;
    bool get_value(const unit_attribute_t* attr, array_t<uint64_t>* out) const;
    bool get_value(const unit_attribute_t* attr, array_t<unit_base_t*>* out) const;

    bool append_value(const unit_attribute_t* attr, unsigned position, const float& value);
    bool append_value(const unit_attribute_t* attr, unsigned position, const vec2_t& value);
    bool append_value(const unit_attribute_t* attr, unsigned position, const vec3_t& value);
    bool append_value(const unit_attribute_t* attr, unsigned position, const vec4_t& value);
    bool append_value(const unit_attribute_t* attr, unsigned position, const mat4_t& value);
    bool append_value(const unit_attribute_t* attr, unsigned position, const quat_t& value);
    bool append_value(const unit_attribute_t* attr, unsigned position, const placement_t& value);
    bool append_value(const unit_attribute_t* attr, unsigned position, const placement_scale_t& value);
    bool append_value(const unit_attribute_t* attr, unsigned position, const placement_nonuniform_t& value);
    bool append_value(const unit_attribute_t* attr, unsigned position, const plane_t& value);
    bool append_value(const unit_attribute_t* attr, unsigned position, const sphere_t& value);
    bool append_value(const unit_attribute_t* attr, unsigned position, const aabox_t& value);
    bool append_value(const unit_attribute_t* attr, unsigned position, const bool& value);
    bool append_value(const unit_attribute_t* attr, unsigned position, const int32_t& value);
    bool append_value(const unit_attribute_t* attr, unsigned position, const uint32_t& value);
    bool append_value(const unit_attribute_t* attr, unsigned position, const int64_t& value);
    bool append_value(const unit_attribute_t* attr, unsigned position, const uint64_t& value);
    bool append_value(const unit_attribute_t* attr, unsigned position, unit_base_t* const& value);

    bool prepend_value(const unit_attribute_t* attr, unsigned position, const float& value);
    bool prepend_value(const unit_attribute_t* attr, unsigned position, const vec2_t& value);
    bool prepend_value(const unit_attribute_t* attr, unsigned position, const vec3_t& value);
    bool prepend_value(const unit_attribute_t* attr, unsigned position, const vec4_t& value);
    bool prepend_value(const unit_attribute_t* attr, unsigned position, const mat4_t& value);
    bool prepend_value(const unit_attribute_t* attr, unsigned position, const quat_t& value);
    bool prepend_value(const unit_attribute_t* attr, unsigned position, const placement_t& value);
    bool prepend_value(const unit_attribute_t* attr, unsigned position, const placement_scale_t& value);
    bool prepend_value(const unit_attribute_t* attr, unsigned position, const placement_nonuniform_t& value);
    bool prepend_value(const unit_attribute_t* attr, unsigned position, const plane_t& value);
    bool prepend_value(const unit_attribute_t* attr, unsigned position, const sphere_t& value);
    bool prepend_value(const unit_attribute_t* attr, unsigned position, const aabox_t& value);
    bool prepend_value(const unit_attribute_t* attr, unsigned position, const bool& value);
    bool prepend_value(const unit_attribute_t* attr, unsigned position, const int32_t& value);
    bool prepend_value(const unit_attribute_t* attr, unsigned position, const uint32_t& value);
    bool prepend_value(const unit_attribute_t* attr, unsigned position, const int64_t& value);
    bool prepend_value(const unit_attribute_t* attr, unsigned position, const uint64_t& value);
    bool prepend_value(const unit_attribute_t* attr, unsigned position, unit_base_t* const& value);

    // The element count of any array code 2-50; 52: the tie handler's get_array_size.
    // False for a single-value code.
    bool get_size(const unit_attribute_t* attr, unsigned* out) const;
    // Asks an array of code 2-50 to reserve room for count elements and answers true
    // whether or not it could (a failure shows when an insertion cannot grow); the count
    // does not change. 52: the tie handler's set_array_capacity. False for a single-value
    // code.
    bool request_capacity(const unit_attribute_t* attr, unsigned count);
    // Removes element index (all bits set: the last one) of any array code 2-52, moving
    // the later ones down: a text's string is destroyed, an owned unit destroyed and
    // released, a linked unit released. False for an empty array, a bad index or a
    // single-value code. 52: the tie handler's remove_element.
    bool remove_value(const unit_attribute_t* attr, unsigned index);

protected:
    unit_attr_access_t() = default;
    ~unit_attr_access_t() = default;

private:
    const unit_base_t* self() const;
    unit_base_t* self();
};

// check_value for a unit pointer that may be null: 2 for a null unit, otherwise
// unit->check_value(attr, value). Declared for every value kind check_value takes.
template <class V>
unit_check_result_t unit_check_value(const unit_base_t* unit, const unit_attribute_t* attr, const V& value);

}  // namespace zelvo
