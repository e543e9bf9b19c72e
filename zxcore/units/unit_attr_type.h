// Attribute type codes and check results of the unit system.
//
// Every attribute of a unit class has one type code. Odd codes are single values; the
// next even code is an array of the same element type, held in the unit as an
// `array_dyn_t` of that element type. Code 0 ends an attribute table. The codes are
// stored in nothing but the tables themselves, yet they are the vocabulary of every
// accessor, check, clone and the text format, so they never change.
//
// `unit_check_result_t` is the answer of every value check of an attribute: 0 accepts.
#pragma once

namespace zelvo {

enum unit_attr_type_t : unsigned {
    UNIT_ATTR_END = 0,                          // ends an attribute table
    UNIT_ATTR_TEXT = 1,                         // string_dyn_t
    UNIT_ATTR_TEXT_ARRAY = 2,
    UNIT_ATTR_TOKEN = 3,                        // 64-bit name token
    UNIT_ATTR_TOKEN_ARRAY = 4,
    UNIT_ATTR_REAL = 5,                         // float
    UNIT_ATTR_REAL_ARRAY = 6,
    UNIT_ATTR_VEC2 = 7,                         // vec_t<float, 2>
    UNIT_ATTR_VEC2_ARRAY = 8,
    UNIT_ATTR_VEC3 = 9,                         // vec_t<float, 3>
    UNIT_ATTR_VEC3_ARRAY = 10,
    UNIT_ATTR_VEC4 = 11,                        // vec_t<float, 4>
    UNIT_ATTR_VEC4_ARRAY = 12,
    UNIT_ATTR_MAT4 = 13,                        // mat_sq_t<float, 4>
    UNIT_ATTR_MAT4_ARRAY = 14,
    UNIT_ATTR_QUAT = 15,                        // quat_t
    UNIT_ATTR_QUAT_ARRAY = 16,
    UNIT_ATTR_PLACEMENT = 17,                   // placement_t
    UNIT_ATTR_PLACEMENT_ARRAY = 18,
    UNIT_ATTR_PLACEMENT_SCALE = 19,             // placement_scale_t
    UNIT_ATTR_PLACEMENT_SCALE_ARRAY = 20,
    UNIT_ATTR_PLACEMENT_NONUNIFORM = 21,        // placement_nonuniform_t
    UNIT_ATTR_PLACEMENT_NONUNIFORM_ARRAY = 22,
    UNIT_ATTR_PLANE = 23,                       // plane_t
    UNIT_ATTR_PLANE_ARRAY = 24,
    UNIT_ATTR_SPHERE = 25,                      // sphere_t
    UNIT_ATTR_SPHERE_ARRAY = 26,
    UNIT_ATTR_AABOX = 27,                       // aabox_t
    UNIT_ATTR_AABOX_ARRAY = 28,
    UNIT_ATTR_INT = 29,                         // 32-bit signed, min/max
    UNIT_ATTR_INT_ARRAY = 30,
    UNIT_ATTR_UINT = 31,                        // 32-bit unsigned, min/max
    UNIT_ATTR_UINT_ARRAY = 32,
    UNIT_ATTR_INT32 = 33,                       // as UNIT_ATTR_INT in every respect
    UNIT_ATTR_INT32_ARRAY = 34,
    UNIT_ATTR_UINT32 = 35,                      // as UNIT_ATTR_UINT (identifiers, counts, colours)
    UNIT_ATTR_UINT32_ARRAY = 36,
    UNIT_ATTR_INT64 = 37,                       // 64-bit signed, min/max
    UNIT_ATTR_INT64_ARRAY = 38,
    UNIT_ATTR_UINT64 = 39,                      // 64-bit unsigned, min/max
    UNIT_ATTR_UINT64_ARRAY = 40,
    UNIT_ATTR_UINT_NO_RANGE = 41,               // 32-bit unsigned, any domain ignored
    UNIT_ATTR_UINT_NO_RANGE_ARRAY = 42,
    UNIT_ATTR_BOOL = 43,                        // one byte, 0 or 1
    UNIT_ATTR_BOOL_ARRAY = 44,
    UNIT_ATTR_ENUM = 45,                        // 32-bit signed, symbols in the domain
    UNIT_ATTR_ENUM_ARRAY = 46,
    UNIT_ATTR_OWNED_UNIT = 47,                  // unit_base_t*, owning
    UNIT_ATTR_OWNED_UNIT_ARRAY = 48,
    UNIT_ATTR_LINKED_UNIT = 49,                 // unit_base_t*, counted link
    UNIT_ATTR_LINKED_UNIT_ARRAY = 50,
    UNIT_ATTR_RESOURCE_TIE = 51,                // one value of the resource-tie handler
    UNIT_ATTR_RESOURCE_TIE_ARRAY = 52,
    UNIT_ATTR_TYPE_COUNT = 53                   // codes are below this
};

enum unit_check_result_t : unsigned {
    UNIT_CHECK_OK = 0,                  // the value is acceptable
    UNIT_CHECK_NO_UNIT = 2,             // no unit given
    UNIT_CHECK_NO_ATTRIBUTE = 3,        // no attribute given
    UNIT_CHECK_FOREIGN_ATTRIBUTE = 4,   // the attribute is not of the unit's class chain
    UNIT_CHECK_WRONG_KIND = 5,          // the attribute's type takes no values of this kind
    UNIT_CHECK_WIDTH = 6,               // the value does not fit the integer width
    UNIT_CHECK_BELOW_MIN = 7,           // below the domain's minimum
    UNIT_CHECK_ABOVE_MAX = 8,           // above the domain's maximum
    UNIT_CHECK_TOO_LONG = 9,            // text longer than the domain's maximum length
    UNIT_CHECK_BAD_TOKEN = 10,          // not a valid name token
    UNIT_CHECK_NOT_ENUM_VALUE = 11,     // not a value of the enumeration
    UNIT_CHECK_WRONG_CLASS = 12,        // the unit is not of the domain's class
    UNIT_CHECK_NULL = 13,               // null where the domain forbids null
};

// True for the owned and linked unit codes 47-50 (resource ties are not units here).
// Codes above 52 are reported and answer false.
bool unit_attr_type_is_unit(unit_attr_type_t type);
// True for the even codes 2-52. Codes above 52 are reported and answer false.
bool unit_attr_type_is_array(unit_attr_type_t type);
// The single-value code of a pair (2 gives 1, 7 gives 7); 0 for 0. Codes above 52 are
// reported and answer 0.
unit_attr_type_t unit_attr_type_element_type(unit_attr_type_t type);

// The same three for code tables that must be evaluated while compiling; no report.
constexpr bool unit_attr_code_is_valid(unsigned type) { return type < UNIT_ATTR_TYPE_COUNT; }
constexpr unsigned unit_attr_code_element(unsigned type) { return type == 0 ? 0 : ((type - 1) | 1); }
constexpr bool unit_attr_code_is_array(unsigned type) { return type != 0 && (type & 1) == 0; }

}  // namespace zelvo
