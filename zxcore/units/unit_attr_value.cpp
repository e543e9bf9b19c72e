// Typed access of single-value attributes.
#include "zxcore/units/unit_attr_access.h"

#include "zxcore/units/unit_attr_access_detail.h"

namespace zelvo {

using namespace unit_access_detail;

namespace {

// Shared body of the typed getters. Whether T suits the attribute is settled before the member is
// touched, and *out is written only on success.
template <class T>
bool read_single(const unit_base_t* unit, const unit_attribute_t* attr, T* out)
{
    if (!belongs(unit, attr)) return false;
    const unsigned type = attr->type;
    // The branch not taken is not instantiated, so a type needs only the helpers of its own
    // branch.
    if constexpr (is_integer_kind<T>) {
        if (!integer_reads<T>(type)) return false;
        // The lambda runs with S as the type the member is stored in, so exactly its bytes are
        // read before the conversion to T. With S int32_t and T int64_t, four bytes holding -5
        // arrive as -5.
        return with_integer_storage(type, [&]<class S>() {
            *out = static_cast<T>(member<S>(unit, attr));
            return true;
        });
    } else {
        if (type != plain_code<T>) return false;
        *out = member<T>(unit, attr);
        return true;
    }
}

template <class T>
bool write_single(unit_base_t* unit, const unit_attribute_t* attr, const T& value)
{
    if (!belongs(unit, attr)) return false;
    const unsigned type = attr->type;
    if constexpr (is_integer_kind<T>) {
        if (!integer_writes<T>(type)) return false;
        return with_integer_storage(type, [&]<class S>() {
            // The cast goes to the width of the member, so a write never spills into the
            // neighbouring one. No range is tested here.
            member<S>(unit, attr) = static_cast<S>(value);
            return true;
        });
    } else {
        if (type != plain_code<T>) return false;
        member<T>(unit, attr) = value;
        return true;
    }
}

}  // namespace

// Defines the getter and setter of one type. Both are members of unit_attr_access_t, so a type
// added to the list also needs its two declarations in the class.
#define ZX_UNIT_SINGLE_ACCESS(T) \
    bool unit_attr_access_t::get_value(const unit_attribute_t* attr, T* out) const \
    { \
        return read_single<T>(self(), attr, out); \
    } \
    bool unit_attr_access_t::set_value(const unit_attribute_t* attr, const T& value) \
    { \
        return write_single<T>(self(), attr, value); \
    }

ZX_UNIT_SINGLE_ACCESS(float)
ZX_UNIT_SINGLE_ACCESS(vec2_t)
ZX_UNIT_SINGLE_ACCESS(vec3_t)
ZX_UNIT_SINGLE_ACCESS(vec4_t)
ZX_UNIT_SINGLE_ACCESS(mat4_t)
ZX_UNIT_SINGLE_ACCESS(quat_t)
ZX_UNIT_SINGLE_ACCESS(placement_t)
ZX_UNIT_SINGLE_ACCESS(placement_scale_t)
ZX_UNIT_SINGLE_ACCESS(placement_nonuniform_t)
ZX_UNIT_SINGLE_ACCESS(plane_t)
ZX_UNIT_SINGLE_ACCESS(sphere_t)
ZX_UNIT_SINGLE_ACCESS(aabox_t)
ZX_UNIT_SINGLE_ACCESS(bool)
ZX_UNIT_SINGLE_ACCESS(int32_t)
ZX_UNIT_SINGLE_ACCESS(uint32_t)
ZX_UNIT_SINGLE_ACCESS(int64_t)
ZX_UNIT_SINGLE_ACCESS(uint64_t)
#undef ZX_UNIT_SINGLE_ACCESS

bool unit_attr_access_t::get_value(const unit_attribute_t* attr, unit_base_t** out) const
{
    const unit_base_t* unit = self();
    if (!belongs(unit, attr)) return false;
    switch (attr->type) {
    // Both kinds are read as the bare pointer, which may be null; nothing is done here to take
    // ownership or count a link.
    case UNIT_ATTR_OWNED_UNIT:
    case UNIT_ATTR_LINKED_UNIT:
        *out = member<unit_base_t*>(unit, attr);
        return true;
    case UNIT_ATTR_RESOURCE_TIE: {
        unit_resource_tie_t* handler = tie_handler();
        // Without a handler a tie cannot be read, and the answer is false.
        return handler && handler->get_value(unit, attr, out);
    }
    default:
        return false;
    }
}

bool unit_attr_access_t::set_value(const unit_attribute_t* attr, unit_base_t* const& value)
{
    unit_base_t* unit = self();
    if (!belongs(unit, attr)) return false;
    // value may name the slot itself (a caller passing the member): take it first.
    unit_base_t* const new_unit = value;
    switch (attr->type) {
    case UNIT_ATTR_OWNED_UNIT:
        // Owned and linked slots have the same member type but different ownership, so the type
        // code must choose the matching store function.
        store_owned(member<unit_base_t*>(unit, attr), new_unit);
        return true;
    case UNIT_ATTR_LINKED_UNIT:
        store_linked(member<unit_base_t*>(unit, attr), new_unit);
        return true;
    case UNIT_ATTR_RESOURCE_TIE: {
        unit_resource_tie_t* handler = tie_handler();
        // The member is not accessed directly for a tie, since how it is kept is up to the
        // handler.
        return handler && handler->set_value(unit, attr, new_unit);
    }
    default:
        return false;
    }
}

}  // namespace zelvo
