// Value domains of unit attributes.
//
// An attribute row may point at a domain record that restricts its values; the record's
// type is `unit_attr_t<code>` for the attribute's type code. An array code shares the
// record of its element code (unit_attr_t<6> is unit_attr_t<5>), and the codes that are
// the same kind share one record (33 uses 29's, 35 uses 31's). Codes without a domain
// (matrices, quaternions, placements, planes, spheres, boxes, tokens, Booleans, 41/42)
// have no record type, so declaring a domain for them does not compile.
//
// The checks that apply a domain never store anything and never log; see
// unit_attr_rules.h.
#pragma once

#include <cstdint>

#include "zxcore/math/vec.h"
#include "zxcore/strings/string.h"
#include "zxcore/units/unit_attr_type.h"

namespace zelvo {

class unit_base_t;
struct unit_descriptor_t;

// The record type behind unit_attr_t<code>; specialised for the codes that have one.
template <unsigned code>
struct unit_attr_record_t;

// Text (1/2): longer text is refused; equal length is accepted.
template <>
struct unit_attr_record_t<UNIT_ATTR_TEXT> {
    uint32_t max_length;
};

// min/max pairs: reals, vectors (per component, x first) and integers.
template <class T>
struct unit_attr_range_t {
    T min;
    T max;
};

template <> struct unit_attr_record_t<UNIT_ATTR_REAL> : unit_attr_range_t<float> {};
template <> struct unit_attr_record_t<UNIT_ATTR_VEC2> : unit_attr_range_t<vec_t<float, 2>> {};
template <> struct unit_attr_record_t<UNIT_ATTR_VEC3> : unit_attr_range_t<vec_t<float, 3>> {};
template <> struct unit_attr_record_t<UNIT_ATTR_VEC4> : unit_attr_range_t<vec_t<float, 4>> {};
template <> struct unit_attr_record_t<UNIT_ATTR_INT> : unit_attr_range_t<int32_t> {};
template <> struct unit_attr_record_t<UNIT_ATTR_UINT> : unit_attr_range_t<uint32_t> {};
template <> struct unit_attr_record_t<UNIT_ATTR_INT64> : unit_attr_range_t<int64_t> {};
template <> struct unit_attr_record_t<UNIT_ATTR_UINT64> : unit_attr_range_t<uint64_t> {};

// One symbol of an enumeration.
struct unit_enum_entry_t {
    int32_t value;
    string symbol;
};

// Enumerations (45/46): the same entries twice, by ascending value and by ascending
// symbol (byte order); the lookups stop as soon as the key is passed, so both orders
// matter. Without a by_value table every value is refused.
template <>
struct unit_attr_record_t<UNIT_ATTR_ENUM> {
    uint32_t user_word;                  // the declaring code's own; the unit system never reads it
    uint32_t count;                      // entries in each table
    const unit_enum_entry_t* by_value;   // sorted by ascending value (signed)
    const unit_enum_entry_t* by_name;    // sorted by ascending symbol
};

// Owned and linked units (47-50).
template <>
struct unit_attr_record_t<UNIT_ATTR_OWNED_UNIT> {
    const unit_descriptor_t* type;  // the class the unit must be or derive from; null: any
    bool not_null;                  // null is refused
};

// Resource ties (51/52). load_function is read only by the installed resource-tie
// handler.
template <>
struct unit_attr_record_t<UNIT_ATTR_RESOURCE_TIE> {
    typedef unit_base_t* (*load_fn)(const string& resource_name);

    const unit_descriptor_t* type;  // the class of the tied unit; null: any
    bool not_null;                  // null is refused
    load_fn load_function;
};

// The code whose record a code uses.
constexpr unsigned unit_attr_domain_code(unsigned type)
{
    const unsigned element = unit_attr_code_element(type);
    switch (element) {
    case UNIT_ATTR_INT32: return UNIT_ATTR_INT;
    case UNIT_ATTR_UINT32: return UNIT_ATTR_UINT;
    case UNIT_ATTR_LINKED_UNIT: return UNIT_ATTR_OWNED_UNIT;
    default: return element;
    }
}

// The domain record of an attribute type code, e.g. unit_attr_t<UNIT_ATTR_ENUM>.
template <unsigned code>
using unit_attr_t = unit_attr_record_t<unit_attr_domain_code(code)>;

// Whether code has a domain record at all.
template <unsigned code, class = void>
struct unit_attr_has_domain_t {
    static constexpr bool value = false;
};
template <unsigned code>
struct unit_attr_has_domain_t<code, decltype(void(sizeof(unit_attr_t<code>)))> {
    static constexpr bool value = true;
};

}  // namespace zelvo
