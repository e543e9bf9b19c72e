// The growing array.
//
// `array_dyn_t` keeps its elements in one heap block from the vector allocation hook. The
// capacity grows by twice itself plus 2 (0, 2, 6, 14, 30, ...) so that appends are amortised
// constant; it never shrinks. An empty array has no block. Does not allocate until the
// first element is added.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "zxcore/collections/arrays/array.h"
#include "zxcore/log/message.h"
#include "zxcore/system/alloc.h"

namespace zelvo {

// An index-checked array that owns a growing heap block and its elements. Copying copies
// the elements; moving hands the block over.
template <class T>
class array_dyn_t : public array_t<T> {
public:
    array_dyn_t() = default;
    array_dyn_t(const array_dyn_t& other) : array_t<T>() { assign(other); }
    array_dyn_t(array_dyn_t&& other) noexcept : array_t<T>() { take(other); }
    ~array_dyn_t() override { release(); }

    array_dyn_t& operator=(const array_dyn_t& other) { assign(other); return *this; }
    array_dyn_t& operator=(const array_t<T>& other) { assign(other); return *this; }
    array_dyn_t& operator=(array_dyn_t&& other) noexcept
    {
        if (&other != this) {
            release();
            take(other);
        }
        return *this;
    }

    // As array_t::append, without the virtual capacity query while there is room.
    T* append(const T& value)
    {
        if (this->count < capacity) {
            T* element = ::new (static_cast<void*>(this->data + this->count)) T(value);
            ++this->count;
            return element;
        }
        return array_t<T>::append(value);
    }
    T* append(T&& value)
    {
        if (this->count < capacity) {
            T* element = ::new (static_cast<void*>(this->data + this->count)) T(std::move(value));
            ++this->count;
            return element;
        }
        return array_t<T>::append(std::move(value));
    }
    T* append() { return array_t<T>::append(); }

    // Moves the elements into a new block of the same capacity; the capacity never shrinks.
    void compact() override { reserve(this->count); }
    unsigned get_capacity() const override { return capacity; }
    // Grows the capacity from its current value by twice plus 2 until it holds n, allocates
    // that block (also when the capacity does not change) and moves the elements into it.
    // When the allocation fails nothing changes.
    void reserve(unsigned n) override;

    unsigned capacity = 0;  // elements the block holds

private:
    // Copies the elements of other; when the array cannot grow it is left empty and the
    // failure is reported.
    void assign(const array_t<T>& other);
    void take(array_dyn_t& other);
    void release();
};

template <class T>
void array_dyn_t<T>::reserve(unsigned n)
{
    uint64_t grown = capacity;
    while (grown < n) grown = grown * 2 + 2;
    if (grown > UINT32_MAX) grown = n;  // the last doubling would not fit the count type
    const unsigned new_capacity = static_cast<unsigned>(grown);
    if (new_capacity == 0) return;
    if (uint64_t(new_capacity) * sizeof(T) > SIZE_MAX / 2) return;
    T* block = static_cast<T*>(zx_alloc_vector(size_t(new_capacity) * sizeof(T)));
    if (!block) return;
    T* old = this->data;
    if constexpr (std::is_trivially_copyable_v<T>) {
        if (this->count) std::memcpy(static_cast<void*>(block), old, size_t(this->count) * sizeof(T));
    } else {
        for (unsigned i = 0; i < this->count; ++i) {
            ::new (static_cast<void*>(block + i)) T(std::move(old[i]));
            old[i].~T();
        }
    }
    zx_free_vector(old);
    this->data = block;
    capacity = new_capacity;
}

template <class T>
void array_dyn_t<T>::assign(const array_t<T>& other)
{
    if (&other == this) return;
    this->clear();
    if (!this->resize(other.count)) {
        v_abort_fail("Failed to allocate enough elements to accomodate elements of rhs array.",
                     "collections/arrays/arrays_dyn.h", 96, "unknown fn");
        return;
    }
    for (unsigned i = 0; i < other.count; ++i) this->data[i] = other.data[i];
}

template <class T>
void array_dyn_t<T>::take(array_dyn_t& other)
{
    this->data = other.data;
    this->count = other.count;
    capacity = other.capacity;
    other.data = nullptr;
    other.count = 0;
    other.capacity = 0;
}

template <class T>
void array_dyn_t<T>::release()
{
    this->clear();
    zx_free_vector(this->data);
    this->data = nullptr;
    capacity = 0;
}

}  // namespace zelvo
