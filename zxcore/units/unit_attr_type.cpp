/*
 * Answers questions about type codes at run time, reporting an unknown code through v_abort_fail
 * before any arithmetic is done on it.
 */
#include "zxcore/units/unit_attr_type.h"

#include "zxcore/log/message.h"

namespace zelvo {

namespace {

constexpr const char* source_file = "units/unit_attr_type.cpp";

}  // namespace

bool unit_attr_type_is_unit(unit_attr_type_t type)
{
    if (!unit_attr_code_is_valid(type)) {
        v_abort_fail("unit_attr_type_is_unit(): Unknown type.", source_file, __LINE__, __func__);
        // Gives callers a defined answer should the report return.
        return false;
    }
    // Relies on the owned and linked codes being consecutive, 47 to 50; the tie codes start at 51.
    return type >= UNIT_ATTR_OWNED_UNIT && type <= UNIT_ATTR_LINKED_UNIT_ARRAY;
}

bool unit_attr_type_is_array(unit_attr_type_t type)
{
    if (!unit_attr_code_is_valid(type)) {
        v_abort_fail("unit_attr_type_is_array(): Unknown type.", source_file, __LINE__, __func__);
        return false;
    }
    return unit_attr_code_is_array(type);
}

unit_attr_type_t unit_attr_type_element_type(unit_attr_type_t type)
{
    if (!unit_attr_code_is_valid(type)) {
        v_abort_fail("unit_attr_type_element_type(): Unknown type.", source_file, __LINE__, __func__);
        return UNIT_ATTR_END;
    }
    // For 8, (8 - 1) | 1 gives 7; for 7, 6 | 1 gives 7 again.
    return static_cast<unit_attr_type_t>(unit_attr_code_element(type));
}

}  // namespace zelvo
