// The operations of array_t shared by every form: checked access, resize, append, remove.
// Included by array.h; the failed checks name this file as their source.
#pragma once

#include "zxcore/collections/arrays/array.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace detail {

inline constexpr const char* array_check_source = "collections/arrays/arrays_base_impl.h";

inline void array_report_index_overflow()
{
    v_abort_fail("[array_t] boundary check failed - index overflow", array_check_source, 1261,
                 "unknown fn");
}

inline void array_report_iterator_underflow()
{
    v_abort_fail("[array_t] boundary check failed - iterator underflow", array_check_source, 1277,
                 "unknown fn");
}

inline void array_report_iterator_overflow()
{
    v_abort_fail("[array_t] boundary check failed - iterator overflow", array_check_source, 1281,
                 "unknown fn");
}

// Where an access through a bad index goes: a default T that belongs to no array. It is
// rebuilt on every failed check, so what an earlier caller wrote into it does not leak into
// the next one; it is never destroyed at exit (whatever it holds stays reachable).
template <class T>
T& array_scratch_element()
{
    alignas(T) static unsigned char storage[sizeof(T)];
    static bool constructed = false;
    if (constructed) std::launder(reinterpret_cast<T*>(storage))->~T();
    ::new (static_cast<void*>(storage)) T();
    constructed = true;
    return *std::launder(reinterpret_cast<T*>(storage));
}

}  // namespace detail

template <class T>
T& array_t<T>::operator[](unsigned index)
{
    if (index >= count) {
        detail::array_report_index_overflow();
        return detail::array_scratch_element<T>();
    }
    return data[index];
}

template <class T>
const T& array_t<T>::operator[](unsigned index) const
{
    if (index >= count) {
        detail::array_report_index_overflow();
        return detail::array_scratch_element<T>();
    }
    return data[index];
}

template <class T>
bool array_t<T>::resize(unsigned n)
{
    if (n <= count) {
        while (count > n) {
            --count;
            data[count].~T();
        }
        return true;
    }
    if (get_capacity() < n) {
        reserve(n);
        if (get_capacity() < n) return false;
    }
    for (unsigned i = count; i < n; ++i) ::new (static_cast<void*>(data + i)) T();
    count = n;
    return true;
}

template <class T>
void array_t<T>::clear()
{
    while (count > 0) {
        --count;
        data[count].~T();
    }
}

template <class T>
T* array_t<T>::append(const T& value)
{
    if (count == get_capacity()) {
        // Growing moves the elements: take the value out first when it is one of them.
        if (&value >= data && &value < data + count) {
            T copy(value);
            return append(std::move(copy));
        }
        if (count == ~0u) return nullptr;
        reserve(count + 1);
        if (get_capacity() <= count) return nullptr;
    }
    T* element = ::new (static_cast<void*>(data + count)) T(value);
    ++count;
    return element;
}

template <class T>
T* array_t<T>::append(T&& value)
{
    if (count == get_capacity()) {
        if (&value >= data && &value < data + count) {
            T copy(std::move(value));
            return append(std::move(copy));
        }
        if (count == ~0u) return nullptr;
        reserve(count + 1);
        if (get_capacity() <= count) return nullptr;
    }
    T* element = ::new (static_cast<void*>(data + count)) T(std::move(value));
    ++count;
    return element;
}

template <class T>
T* array_t<T>::append()
{
    if (count == ~0u || !resize(count + 1)) return nullptr;
    return data + count - 1;
}

template <class T>
T* array_t<T>::remove(unsigned index)
{
    if (index >= count) {
        detail::array_report_index_overflow();
        return nullptr;
    }
    for (unsigned i = index; i + 1 < count; ++i) data[i] = std::move(data[i + 1]);
    --count;
    data[count].~T();
    // One before the first element for index 0: only ever advanced, never dereferenced.
    return data + index - 1;
}

template <class T>
bool array_t<T>::check_iterator(const T* position) const
{
    if (position < data) {
        detail::array_report_iterator_underflow();
        return false;
    }
    if (position >= data + count) {
        detail::array_report_iterator_overflow();
        return false;
    }
    return true;
}

}  // namespace zelvo
