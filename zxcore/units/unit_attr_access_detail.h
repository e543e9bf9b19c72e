// Shared steps of the attribute accessors (unit_attr_access.h): the belonging test, the
// member behind a row, the integer pairings, insertion positions and the storing and
// releasing of unit pointers. Private to the accessor sources.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "zxcore/units/unit_attr_storage.h"
#include "zxcore/units/unit_base.h"
#include "zxcore/units/unit_resource_tie.h"
#include "zxcore/units/unit_system.h"

namespace zelvo::unit_access_detail {

// Whether an access may touch the member of attr in unit: the row's class is the unit's
// class or one of its ancestors. A proxy matches every class in checks, but its object has
// none of their members, so a proxy reaches only the rows of its own chain here.
inline bool belongs(const unit_base_t* unit, const unit_attribute_t* attr)
{
    if (!attr || !attr->owner) return false;
    for (const unit_descriptor_t* level = unit->get_descriptor(); level; level = level->parent)
        if (level == attr->owner) return true;
    return false;
}

template <class T>
T& member(unit_base_t* unit, const unit_attribute_t* attr)
{
    return unit->attribute_member<T>(attr);
}

template <class T>
const T& member(const unit_base_t* unit, const unit_attribute_t* attr)
{
    return unit->attribute_member<T>(attr);
}

// The single-value code of the plain (non-integer) value types; 0 for the rest.
template <class T> constexpr unsigned plain_code = 0;
template <> inline constexpr unsigned plain_code<float> = UNIT_ATTR_REAL;
template <> inline constexpr unsigned plain_code<vec2_t> = UNIT_ATTR_VEC2;
template <> inline constexpr unsigned plain_code<vec3_t> = UNIT_ATTR_VEC3;
template <> inline constexpr unsigned plain_code<vec4_t> = UNIT_ATTR_VEC4;
template <> inline constexpr unsigned plain_code<mat4_t> = UNIT_ATTR_MAT4;
template <> inline constexpr unsigned plain_code<quat_t> = UNIT_ATTR_QUAT;
template <> inline constexpr unsigned plain_code<placement_t> = UNIT_ATTR_PLACEMENT;
template <> inline constexpr unsigned plain_code<placement_scale_t> = UNIT_ATTR_PLACEMENT_SCALE;
template <> inline constexpr unsigned plain_code<placement_nonuniform_t> = UNIT_ATTR_PLACEMENT_NONUNIFORM;
template <> inline constexpr unsigned plain_code<plane_t> = UNIT_ATTR_PLANE;
template <> inline constexpr unsigned plain_code<sphere_t> = UNIT_ATTR_SPHERE;
template <> inline constexpr unsigned plain_code<aabox_t> = UNIT_ATTR_AABOX;
template <> inline constexpr unsigned plain_code<bool> = UNIT_ATTR_BOOL;

template <class T>
constexpr bool is_integer_kind = std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t> ||
                                 std::is_same_v<T, int64_t> || std::is_same_v<T, uint64_t>;

// Whether element code holds an integer (tokens included).
constexpr bool is_integer_code(unsigned element)
{
    switch (element) {
    case UNIT_ATTR_TOKEN:
    case UNIT_ATTR_INT:
    case UNIT_ATTR_UINT:
    case UNIT_ATTR_INT32:
    case UNIT_ATTR_UINT32:
    case UNIT_ATTR_INT64:
    case UNIT_ATTR_UINT64:
    case UNIT_ATTR_UINT_NO_RANGE:
    case UNIT_ATTR_ENUM:
        return true;
    default:
        return false;
    }
}

constexpr bool is_int32_code(unsigned e) { return e == UNIT_ATTR_INT || e == UNIT_ATTR_INT32 || e == UNIT_ATTR_ENUM; }
constexpr bool is_uint32_code(unsigned e)
{
    return e == UNIT_ATTR_UINT || e == UNIT_ATTR_UINT32 || e == UNIT_ATTR_UINT_NO_RANGE;
}
constexpr bool is_uint64_code(unsigned e) { return e == UNIT_ATTR_TOKEN || e == UNIT_ATTR_UINT64; }

// Whether the integer member of element code is exactly a T (the view's pairing).
template <class T>
constexpr bool integer_exact(unsigned e)
{
    if constexpr (std::is_same_v<T, int32_t>) return is_int32_code(e);
    else if constexpr (std::is_same_v<T, uint32_t>) return is_uint32_code(e);
    else if constexpr (std::is_same_v<T, int64_t>) return e == UNIT_ATTR_INT64;
    else return is_uint64_code(e);
}

// Whether a T may be read from element code: its own width, or a narrower member of the
// same signedness widened into a 64-bit T.
template <class T>
constexpr bool integer_reads(unsigned e)
{
    if constexpr (std::is_same_v<T, int64_t>) return e == UNIT_ATTR_INT64 || is_int32_code(e);
    else if constexpr (std::is_same_v<T, uint64_t>) return is_uint64_code(e) || is_uint32_code(e);
    else return integer_exact<T>(e);
}

// Whether a T may be written to element code: its own width, or a 32-bit T widened into a
// 64-bit member of the same signedness.
template <class T>
constexpr bool integer_writes(unsigned e)
{
    if constexpr (std::is_same_v<T, int32_t>) return is_int32_code(e) || e == UNIT_ATTR_INT64;
    else if constexpr (std::is_same_v<T, uint32_t>) return is_uint32_code(e) || is_uint64_code(e);
    else return integer_exact<T>(e);
}

// Calls f.template operator()<S>() with S the member type of integer element code e;
// false for other codes.
template <class F>
bool with_integer_storage(unsigned e, F&& f)
{
    if (is_int32_code(e)) return f.template operator()<int32_t>();
    if (is_uint32_code(e)) return f.template operator()<uint32_t>();
    if (e == UNIT_ATTR_INT64) return f.template operator()<int64_t>();
    if (is_uint64_code(e)) return f.template operator()<uint64_t>();
    return false;
}

// Calls f(array) with the member array of any array code 2-50 (an array_dyn_t of the
// code's element type); false for other codes.
template <class Unit, class F, unsigned... codes>
bool with_array_impl(Unit* unit, const unit_attribute_t* attr, F& f, std::integer_sequence<unsigned, codes...>)
{
    bool result = false;
    const unsigned type = attr->type;
    (void)((type == codes * 2 + 2 &&
            (result = f(member<typename unit_attr_storage_t<codes * 2 + 2>::type>(unit, attr)), true)) ||
           ...);
    return result;
}

template <class Unit, class F>
bool with_array(Unit* unit, const unit_attribute_t* attr, F&& f)
{
    // Codes 2, 4, ..., 50.
    return with_array_impl(unit, attr, f, std::make_integer_sequence<unsigned, 25>());
}

// The index a new element takes: after position (all bits set: the end) or before it.
// False for a position that names no element.
inline bool append_index(unsigned count, unsigned position, unsigned* index)
{
    if (position == UNIT_ATTR_END_POSITION) {
        *index = count;
        return true;
    }
    if (position >= count) return false;
    *index = position + 1;
    return true;
}

inline bool prepend_index(unsigned count, unsigned position, unsigned* index)
{
    if (position >= count) return false;
    *index = position;
    return true;
}

// Inserts value at index (at most the count) by growing the array by one; the later
// elements move up a place. False, with the array unchanged, when it cannot grow.
template <class T>
bool insert_at(array_t<T>& array, unsigned index, const T& value)
{
    if (!array.append(value)) return false;
    std::rotate(array.data + index, array.data + array.count - 1, array.data + array.count);
    return true;
}

// Stores unit into an owning slot: the unit held before is destroyed and released, the
// new one takes the owned flag and one reference. Storing the unit already held keeps it
// as it is.
inline void store_owned(unit_base_t*& slot, unit_base_t* unit)
{
    if (slot == unit) return;
    unit_base_t* old = slot;
    slot = unit;
    unit_base_t::release_owned(old);
    if (unit) {
        unit->set_owned(true);
        unit->add_ref();
    }
}

// Stores unit into a linking slot: the new unit is referenced before the old one is
// released, so the unit already held keeps its count.
inline void store_linked(unit_base_t*& slot, unit_base_t* unit)
{
    if (unit) unit->add_ref();
    unit_base_t* old = slot;
    slot = unit;
    unit_base_t::release_link(old);
}

// The reference a new element of a unit array takes.
inline void adopt_element(unsigned array_code, unit_base_t* unit)
{
    if (!unit) return;
    if (array_code == UNIT_ATTR_OWNED_UNIT_ARRAY) unit->set_owned(true);
    unit->add_ref();
}

inline unit_resource_tie_t* tie_handler() { return unit_resource_tie_t::get_instance(); }

}  // namespace zelvo::unit_access_detail
