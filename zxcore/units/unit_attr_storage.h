// The member type behind each attribute type code.
//
// `unit_attr_storage_t<code>::type` is the C++ type of the member that an attribute of
// that code describes: a single value for odd codes and an `array_dyn_t` of it for even
// codes. The declaration macros (unit_declare.h) compare it with the member's declared
// type, so a table row can never describe a member of another type; the attribute
// operations use it to read and write the member at the row's offset.
#pragma once

#include <cstdint>

#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/geometry/aabox.h"
#include "zxcore/geometry/sphere.h"
#include "zxcore/math/mat_sq.h"
#include "zxcore/math/placement.h"
#include "zxcore/math/plane.h"
#include "zxcore/math/quat.h"
#include "zxcore/math/vec.h"
#include "zxcore/strings/mstring.h"
#include "zxcore/units/unit_attr_type.h"

namespace zelvo {

class unit_base_t;

// The element type of the single-value codes; arrays wrap it below.
template <unsigned code>
struct unit_attr_element_storage_t;

#define ZX_UNIT_STORAGE(code, member_type) \
    template <> \
    struct unit_attr_element_storage_t<code> { \
        typedef member_type type; \
    }

ZX_UNIT_STORAGE(UNIT_ATTR_TEXT, string_dyn_t);
ZX_UNIT_STORAGE(UNIT_ATTR_TOKEN, uint64_t);
ZX_UNIT_STORAGE(UNIT_ATTR_REAL, float);
ZX_UNIT_STORAGE(UNIT_ATTR_VEC2, vec2_t);
ZX_UNIT_STORAGE(UNIT_ATTR_VEC3, vec3_t);
ZX_UNIT_STORAGE(UNIT_ATTR_VEC4, vec4_t);
ZX_UNIT_STORAGE(UNIT_ATTR_MAT4, mat4_t);
ZX_UNIT_STORAGE(UNIT_ATTR_QUAT, quat_t);
ZX_UNIT_STORAGE(UNIT_ATTR_PLACEMENT, placement_t);
ZX_UNIT_STORAGE(UNIT_ATTR_PLACEMENT_SCALE, placement_scale_t);
ZX_UNIT_STORAGE(UNIT_ATTR_PLACEMENT_NONUNIFORM, placement_nonuniform_t);
ZX_UNIT_STORAGE(UNIT_ATTR_PLANE, plane_t);
ZX_UNIT_STORAGE(UNIT_ATTR_SPHERE, sphere_t);
ZX_UNIT_STORAGE(UNIT_ATTR_AABOX, aabox_t);
ZX_UNIT_STORAGE(UNIT_ATTR_INT, int32_t);
ZX_UNIT_STORAGE(UNIT_ATTR_UINT, uint32_t);
ZX_UNIT_STORAGE(UNIT_ATTR_INT32, int32_t);
ZX_UNIT_STORAGE(UNIT_ATTR_UINT32, uint32_t);
ZX_UNIT_STORAGE(UNIT_ATTR_INT64, int64_t);
ZX_UNIT_STORAGE(UNIT_ATTR_UINT64, uint64_t);
ZX_UNIT_STORAGE(UNIT_ATTR_UINT_NO_RANGE, uint32_t);
ZX_UNIT_STORAGE(UNIT_ATTR_BOOL, bool);
ZX_UNIT_STORAGE(UNIT_ATTR_ENUM, int32_t);
ZX_UNIT_STORAGE(UNIT_ATTR_OWNED_UNIT, unit_base_t*);
ZX_UNIT_STORAGE(UNIT_ATTR_LINKED_UNIT, unit_base_t*);
// How a resource tie is kept is the handler's business; the value the accessors see is a
// unit pointer, and this is the member the core library expects a tie row to describe.
ZX_UNIT_STORAGE(UNIT_ATTR_RESOURCE_TIE, unit_base_t*);

#undef ZX_UNIT_STORAGE

static_assert(sizeof(bool) == 1, "Boolean attributes are one byte");

template <unsigned code, bool is_array = unit_attr_code_is_array(code)>
struct unit_attr_storage_t {
    typedef typename unit_attr_element_storage_t<code>::type type;
};

template <unsigned code>
struct unit_attr_storage_t<code, true> {
    typedef typename unit_attr_element_storage_t<unit_attr_code_element(code)>::type element_type;
    typedef array_dyn_t<element_type> type;
};

}  // namespace zelvo
