// The index-checked array.
//
// `array_t` is the abstract base of the system's arrays: `count` live elements stored
// contiguously at `data`, element i at data + i. Its forms differ only in where the block
// lives: `array_dyn_t` (arrays_dyn.h) grows a heap block from the vector allocation hook,
// `array_fixed_t` (arrays_fixed.h) keeps N elements inside the object and never allocates.
//
// Every index is checked against `count`. A failed check is logged through v_abort_fail and
// the operation goes on without touching the array's memory: an access through a bad index
// lands on a scratch element that belongs to no array and must not be used by the caller.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace zelvo {

// An array of T whose element accesses are checked. The array owns its elements; the form
// decides who owns the block. `data` and `count` may be read freely; change them only
// through the operations.
template <class T>
class array_t {
public:
    typedef T value_type;

    virtual ~array_t() = default;

    // Moves the elements into a fresh block where the form has one (array_dyn_t: a block of
    // the same capacity, which never shrinks); fixed arrays do nothing.
    virtual void compact() = 0;
    // The number of elements the current block holds.
    virtual unsigned get_capacity() const = 0;
    // Makes room for at least n elements; a failed growth leaves the array as it was and the
    // caller sees the old capacity.
    virtual void reserve(unsigned n) = 0;

    // The element at index; an index at or past `count` is reported as
    // "[array_t] boundary check failed - index overflow" and yields a scratch element.
    T& operator[](unsigned index);
    const T& operator[](unsigned index) const;

    // Sets the number of elements to n: shrinking destroys the last elements first, growing
    // reserves when the capacity is short and default-constructs the new elements (a null
    // pointer, zero numbers). False, with nothing changed, when the array cannot grow.
    bool resize(unsigned n);
    // Destroys every element, the last first; the block stays.
    void clear();
    // Appends a copy of value (which may be an element of this array); the new element's
    // address, or null when the array cannot grow.
    T* append(const T& value);
    T* append(T&& value);
    // Appends a default-constructed element; its address or null.
    T* append();
    // Removes the element at index, moving the later ones down a place. Returns the address
    // of the element before it (one before the first element when index is 0), so that an
    // iteration that advances after the removal visits the element that moved into index.
    // A bad index is reported, nothing is removed and the result is null.
    T* remove(unsigned index);

    // Whether position points at a live element: a position below the first element is
    // reported as "[array_t] boundary check failed - iterator underflow", one at or past the
    // end as "[array_t] boundary check failed - iterator overflow".
    bool check_iterator(const T* position) const;

    unsigned get_count() const { return count; }
    bool is_empty() const { return count == 0; }
    T* get_data() { return data; }
    const T* get_data() const { return data; }

    T* begin() { return data; }
    T* end() { return data + count; }
    const T* begin() const { return data; }
    const T* end() const { return data + count; }

    T* data = nullptr;     // the first element; null for a block-less array
    unsigned count = 0;    // the number of live elements

protected:
    array_t() = default;
    explicit array_t(T* storage) : data(storage) {}
    array_t(const array_t&) = delete;
    array_t& operator=(const array_t&) = delete;
};

}  // namespace zelvo

#include "zxcore/collections/arrays/arrays_base_impl.h"
