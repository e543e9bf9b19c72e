// Typed access of array attributes.
#include "zxcore/units/unit_attr_access.h"

#include "zxcore/units/unit_attr_access_detail.h"

namespace zelvo {

using namespace unit_access_detail;

namespace {

// The element code of an array code; 0 for single-value codes and codes out of range.
unsigned array_element(const unit_attribute_t* attr)
{
    // The type is tested against the code count before it goes to the code helpers, so an
    // out-of-range type gives 0 here. Callers must reject 0 before they compare it with
    // plain_code, because plain_code is also 0 for a type that has no code of its own.
    const unsigned type = attr->type;
    if (type >= UNIT_ATTR_TYPE_COUNT || !unit_attr_code_is_array(type)) return 0;
    return unit_attr_code_element(type);
}

// The value type must suit the element code before the member is touched, since the member is
// reinterpreted as an array of that type. An integer T may be wider than the stored one: reading
// an int64_t from an int32_t array that holds -5 gives -5, while reading an int32_t from an
// int64_t array is refused. On false, out is left as it was.
template <class T>
bool read_element(const unit_base_t* unit, const unit_attribute_t* attr, unsigned index, T* out)
{
    if (!belongs(unit, attr)) return false;
    const unsigned element = array_element(attr);
    if constexpr (is_integer_kind<T>) {
        if (!element || !integer_reads<T>(element)) return false;
        // Picks the stored type S from the element code, so that the elements are stepped over at
        // their real width and converted only afterwards. integer_reads has already limited the
        // pairs to the same signedness and an equal or greater width, so the cast loses nothing.
        return with_integer_storage(element, [&]<class S>() {
            const array_dyn_t<S>& array = member<array_dyn_t<S>>(unit, attr);
            if (index >= array.count) return false;
            *out = static_cast<T>(array.data[index]);
            return true;
        });
    } else {
        if (!element || element != plain_code<T>) return false;
        const array_dyn_t<T>& array = member<array_dyn_t<T>>(unit, attr);
        if (index >= array.count) return false;
        *out = array.data[index];
        return true;
    }
}

// Overwrites an existing element only; an index equal to the count fails instead of growing the
// array. The integer rule is the reverse of reading: an int32_t goes into an int64_t array, but an
// int64_t is refused by an int32_t array, even if the value would fit.
template <class T>
bool write_element(unit_base_t* unit, const unit_attribute_t* attr, unsigned index, const T& value)
{
    if (!belongs(unit, attr)) return false;
    const unsigned element = array_element(attr);
    if constexpr (is_integer_kind<T>) {
        if (!element || !integer_writes<T>(element)) return false;
        return with_integer_storage(element, [&]<class S>() {
            array_dyn_t<S>& array = member<array_dyn_t<S>>(unit, attr);
            if (index >= array.count) return false;
            // The lambda is compiled for all four storage types, narrowing ones included, but
            // integer_writes lets only equal or widening pairs get this far at run time.
            array.data[index] = static_cast<S>(value);
            return true;
        });
    } else {
        if (!element || element != plain_code<T>) return false;
        array_dyn_t<T>& array = member<array_dyn_t<T>>(unit, attr);
        if (index >= array.count) return false;
        array.data[index] = value;
        return true;
    }
}

// Hands out the unit's own array, not a copy, so later changes to the member show through the
// pointer and it must not outlive the unit. As nothing is converted, the stored type has to be
// exactly T: an int32_t array can be copied as int64_t but not viewed as such.
template <class T>
bool view_array(const unit_base_t* unit, const unit_attribute_t* attr, const array_t<T>** out)
{
    if (!belongs(unit, attr)) return false;
    const unsigned element = array_element(attr);
    if constexpr (is_integer_kind<T>) {
        if (!element || !integer_exact<T>(element)) return false;
    } else {
        if (!element || element != plain_code<T>) return false;
    }
    *out = &member<array_dyn_t<T>>(unit, attr);
    return true;
}

// Copies source into out element by element, widening to T; false when out cannot grow
// (with the elements copied so far). Copying an array into itself leaves it as it is.
template <class T, class S>
bool copy_elements(const array_t<S>& source, array_t<T>* out)
{
    // Without this test, clear() would empty the source before the loop read it. Arrays of
    // different element types cannot be the same object, so only the equal case is compared.
    if constexpr (std::is_same_v<T, S>) {
        if (out == &source) return true;
    }
    out->clear();
    for (unsigned i = 0; i < source.count; ++i)
        if (!out->append(static_cast<T>(source.data[i]))) return false;
    return true;
}

// What happens to out on failure depends on the cause. A foreign row or an element of another
// kind, such as a float array asked for as int32_t, leaves out alone. An integer array that T
// cannot read, such as int64_t elements asked for as int32_t, empties it. A failed growth leaves
// the part copied so far.
template <class T>
bool copy_array(const unit_base_t* unit, const unit_attribute_t* attr, array_t<T>* out)
{
    if (!belongs(unit, attr)) return false;
    const unsigned element = array_element(attr);
    if constexpr (is_integer_kind<T>) {
        if (!element || !is_integer_code(element)) return false;
        if (!integer_reads<T>(element)) {
            out->clear();  // an integer array of another width or signedness
            return false;
        }
        // Widening keeps the value because the signedness matches: a uint32_t element of
        // 4294967295 arrives in a uint64_t array as 4294967295.
        return with_integer_storage(element, [&]<class S>() {
            return copy_elements<T, S>(member<array_dyn_t<S>>(unit, attr), out);
        });
    } else {
        if (!element || element != plain_code<T>) return false;
        return copy_elements<T, T>(member<array_dyn_t<T>>(unit, attr), out);
    }
}

// Inserts value into the array at the index that place gives for position.
template <class T, class S, class Place>
bool insert_element(array_dyn_t<S>& array, unsigned position, const T& value, Place place)
{
    // The index is worked out from the count before growth. With elements a, b, c, appending v at
    // position 0 gives index 1 and the result a, v, b, c; prepending at position 0 gives v, a, b,
    // c. An empty array has no element to prepend to, so its first element must be appended with
    // UNIT_ATTR_END_POSITION.
    unsigned index = 0;
    if (!place(array.count, position, &index)) return false;
    // The cast makes a temporary even when S and T are the same, so value may refer to an element
    // of this very array and is still readable if growing moves the elements.
    return insert_at<S>(array, index, static_cast<S>(value));
}

// Appending and prepending share this path and differ only in place, which turns the position into
// an index or refuses it. Type pairing follows the rules of write_element.
template <class T, class Place>
bool insert_value(unit_base_t* unit, const unit_attribute_t* attr, unsigned position, const T& value, Place place)
{
    if (!belongs(unit, attr)) return false;
    const unsigned element = array_element(attr);
    if constexpr (is_integer_kind<T>) {
        if (!element || !integer_writes<T>(element)) return false;
        return with_integer_storage(element, [&]<class S>() {
            return insert_element<T, S>(member<array_dyn_t<S>>(unit, attr), position, value, place);
        });
    } else {
        if (!element || element != plain_code<T>) return false;
        return insert_element<T, T>(member<array_dyn_t<T>>(unit, attr), position, value, place);
    }
}

// The unit array of a row of codes 48 or 50.
bool is_unit_array(unsigned type)
{
    return type == UNIT_ATTR_OWNED_UNIT_ARRAY || type == UNIT_ATTR_LINKED_UNIT_ARRAY;
}

// The caller must already have checked that the row belongs to the unit and is a unit array;
// neither is tested here. The pointer is taken by value, so it holds even if it was read from this
// array.
template <class Place>
bool insert_unit(unit_base_t* unit, const unit_attribute_t* attr, unsigned position, unit_base_t* value,
                 Place place)
{
    array_dyn_t<unit_base_t*>& array = member<array_dyn_t<unit_base_t*>>(unit, attr);
    unsigned index = 0;
    if (!place(array.count, position, &index)) return false;
    if (!insert_at<unit_base_t*>(array, index, value)) return false;
    // The reference is taken only once the element is in place, so a failed insertion leaves the
    // unit's count and owned flag unchanged. A null unit is stored as a null element and takes no
    // reference.
    adopt_element(attr->type, value);
    return true;
}

// Gives up what a removed unit element held: an owned unit is destroyed and released, a
// linked one released.
void release_element(unsigned array_code, unit_base_t* element)
{
    if (array_code == UNIT_ATTR_OWNED_UNIT_ARRAY) unit_base_t::release_owned(element);
    else if (array_code == UNIT_ATTR_LINKED_UNIT_ARRAY) unit_base_t::release_link(element);
}

}  // namespace

// Defines the six array accessors for one value type, each forwarding to the matching template
// above. The two whole-array get_value overloads are told apart by their out parameter: a pointer
// to a const array pointer gets a view, a pointer to an array gets a copy.
#define ZX_UNIT_ARRAY_ACCESS(T) \
    bool unit_attr_access_t::get_value(const unit_attribute_t* attr, unsigned index, T* out) const \
    { \
        return read_element<T>(self(), attr, index, out); \
    } \
    bool unit_attr_access_t::set_value(const unit_attribute_t* attr, unsigned index, const T& value) \
    { \
        return write_element<T>(self(), attr, index, value); \
    } \
    bool unit_attr_access_t::get_value(const unit_attribute_t* attr, const array_t<T>** out) const \
    { \
        return view_array<T>(self(), attr, out); \
    } \
    bool unit_attr_access_t::get_value(const unit_attribute_t* attr, array_t<T>* out) const \
    { \
        return copy_array<T>(self(), attr, out); \
    } \
    bool unit_attr_access_t::append_value(const unit_attribute_t* attr, unsigned position, const T& value) \
    { \
        return insert_value<T>(self(), attr, position, value, append_index); \
    } \
    bool unit_attr_access_t::prepend_value(const unit_attribute_t* attr, unsigned position, const T& value) \
    { \
        return insert_value<T>(self(), attr, position, value, prepend_index); \
    }

// A type listed here needs either a plain_code entry or a place in is_integer_kind; with neither,
// its accessors would return false for every row.
ZX_UNIT_ARRAY_ACCESS(float)
ZX_UNIT_ARRAY_ACCESS(vec2_t)
ZX_UNIT_ARRAY_ACCESS(vec3_t)
ZX_UNIT_ARRAY_ACCESS(vec4_t)
ZX_UNIT_ARRAY_ACCESS(mat4_t)
ZX_UNIT_ARRAY_ACCESS(quat_t)
ZX_UNIT_ARRAY_ACCESS(placement_t)
ZX_UNIT_ARRAY_ACCESS(placement_scale_t)
ZX_UNIT_ARRAY_ACCESS(placement_nonuniform_t)
ZX_UNIT_ARRAY_ACCESS(plane_t)
ZX_UNIT_ARRAY_ACCESS(sphere_t)
ZX_UNIT_ARRAY_ACCESS(aabox_t)
ZX_UNIT_ARRAY_ACCESS(bool)
ZX_UNIT_ARRAY_ACCESS(int32_t)
ZX_UNIT_ARRAY_ACCESS(uint32_t)
ZX_UNIT_ARRAY_ACCESS(int64_t)
ZX_UNIT_ARRAY_ACCESS(uint64_t)
#undef ZX_UNIT_ARRAY_ACCESS

bool unit_attr_access_t::get_value(const unit_attribute_t* attr, unsigned index, unit_base_t** out) const
{
    const unit_base_t* unit = self();
    if (!belongs(unit, attr)) return false;
    // Resource tie arrays are not among the codes is_unit_array accepts, so they must be passed to
    // the handler before that test. Without a handler instance the access fails.
    if (attr->type == UNIT_ATTR_RESOURCE_TIE_ARRAY) {
        unit_resource_tie_t* handler = tie_handler();
        return handler && handler->get_element(unit, attr, index, out);
    }
    if (!is_unit_array(attr->type)) return false;
    // The pointer is handed out without adding a reference, so the caller borrows the unit, and
    // the element may be null.
    const array_dyn_t<unit_base_t*>& array = member<array_dyn_t<unit_base_t*>>(unit, attr);
    if (index >= array.count) return false;
    *out = array.data[index];
    return true;
}

bool unit_attr_access_t::set_value(const unit_attribute_t* attr, unsigned index, unit_base_t* const& value)
{
    unit_base_t* unit = self();
    if (!belongs(unit, attr)) return false;
    unit_base_t* const new_unit = value;  // value may name an element of the array
    if (attr->type == UNIT_ATTR_RESOURCE_TIE_ARRAY) {
        unit_resource_tie_t* handler = tie_handler();
        return handler && handler->set_element(unit, attr, index, new_unit);
    }
    if (!is_unit_array(attr->type)) return false;
    array_dyn_t<unit_base_t*>& array = member<array_dyn_t<unit_base_t*>>(unit, attr);
    if (index >= array.count) return false;
    // Both helpers work on the slot itself, so the array keeps its length. Storing null gives up
    // the old unit and leaves a null element behind; remove_value is the way to drop the element.
    if (attr->type == UNIT_ATTR_OWNED_UNIT_ARRAY) store_owned(array.data[index], new_unit);
    else store_linked(array.data[index], new_unit);
    return true;
}

bool unit_attr_access_t::get_value(const unit_attribute_t* attr, array_t<unit_base_t*>* out) const
{
    const unit_base_t* unit = self();
    if (!belongs(unit, attr)) return false;
    if (attr->type == UNIT_ATTR_RESOURCE_TIE_ARRAY) {
        unit_resource_tie_t* handler = tie_handler();
        return handler && handler->get_array_copy(unit, attr, out);
    }
    if (!is_unit_array(attr->type)) return false;
    // Only the pointers are copied and no references are added, so the copy does not keep the
    // units alive.
    return copy_elements<unit_base_t*, unit_base_t*>(member<array_dyn_t<unit_base_t*>>(unit, attr), out);
}

bool unit_attr_access_t::append_value(const unit_attribute_t* attr, unsigned position, unit_base_t* const& value)
{
    unit_base_t* unit = self();
    if (!belongs(unit, attr)) return false;
    if (attr->type == UNIT_ATTR_RESOURCE_TIE_ARRAY) {
        unit_resource_tie_t* handler = tie_handler();
        return handler && handler->append_value(unit, attr, position, value);
    }
    if (!is_unit_array(attr->type)) return false;
    return insert_unit(unit, attr, position, value, append_index);
}

bool unit_attr_access_t::prepend_value(const unit_attribute_t* attr, unsigned position, unit_base_t* const& value)
{
    unit_base_t* unit = self();
    if (!belongs(unit, attr)) return false;
    if (attr->type == UNIT_ATTR_RESOURCE_TIE_ARRAY) {
        unit_resource_tie_t* handler = tie_handler();
        return handler && handler->prepend_value(unit, attr, position, value);
    }
    if (!is_unit_array(attr->type)) return false;
    return insert_unit(unit, attr, position, value, prepend_index);
}

bool unit_attr_access_t::get_size(const unit_attribute_t* attr, unsigned* out) const
{
    const unit_base_t* unit = self();
    if (!belongs(unit, attr)) return false;
    if (attr->type == UNIT_ATTR_RESOURCE_TIE_ARRAY) {
        unit_resource_tie_t* handler = tie_handler();
        return handler && handler->get_array_size(unit, attr, out);
    }
    // Covers unit arrays as well as value arrays, so no is_unit_array test is needed. The code
    // selects the array type, for example 6 matches at the sequence value 2 (2 * 2 + 2). A
    // single-value row matches none, and the call returns false with out unchanged.
    return with_array(unit, attr, [out](const auto& array) {
        *out = array.count;
        return true;
    });
}

bool unit_attr_access_t::request_capacity(const unit_attribute_t* attr, unsigned count)
{
    unit_base_t* unit = self();
    if (!belongs(unit, attr)) return false;
    if (attr->type == UNIT_ATTR_RESOURCE_TIE_ARRAY) {
        unit_resource_tie_t* handler = tie_handler();
        return handler && handler->set_array_capacity(unit, attr, count);
    }
    // Capacity is only raised: asking for 5 when there is room for 8 does nothing. True means that
    // the row is an array, not that the room was obtained, whereas a resource tie array returns
    // the handler's own answer.
    return with_array(unit, attr, [count](auto& array) {
        // A hint: whether the block could grow shows at the next insertion.
        if (array.get_capacity() < count) array.reserve(count);
        return true;
    });
}

bool unit_attr_access_t::remove_value(const unit_attribute_t* attr, unsigned index)
{
    unit_base_t* unit = self();
    if (!belongs(unit, attr)) return false;
    if (attr->type == UNIT_ATTR_RESOURCE_TIE_ARRAY) {
        unit_resource_tie_t* handler = tie_handler();
        return handler && handler->remove_element(unit, attr, index);
    }
    // Owned and linked unit arrays have the same element type, so the lambda cannot tell them
    // apart from the array alone and needs the code to choose the right release.
    const unsigned array_code = attr->type;
    return with_array(unit, attr, [index, array_code](auto& array) {
        // Refusing an empty array first keeps count - 1 from wrapping. With 4 elements,
        // UNIT_ATTR_END_POSITION removes the one at 3, and an index of 4 fails.
        if (array.count == 0) return false;
        const unsigned at = index == UNIT_ATTR_END_POSITION ? array.count - 1 : index;
        if (at >= array.count) return false;
        // decltype gives a reference type here, which has no members, so the reference is stripped
        // before value_type is looked up.
        typedef typename std::remove_reference_t<decltype(array)>::value_type element_t;
        if constexpr (std::is_same_v<element_t, unit_base_t*>) {
            // Take the unit out first, then let it go, so that the array is whole while
            // the removed unit is destroyed.
            unit_base_t* removed = array.data[at];
            array.remove(at);
            release_element(array_code, removed);
        } else {
            array.remove(at);  // a text element's string dies with it
        }
        return true;
    });
}

}  // namespace zelvo
