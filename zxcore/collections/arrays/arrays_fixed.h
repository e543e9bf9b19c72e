// The fixed-capacity array.
//
// `array_fixed_t<T, N>` stores its N elements inside the object and never allocates; it
// grows up to N elements and refuses more (resize and append then fail, the elements stay).
#pragma once

#include "zxcore/collections/arrays/array.h"

namespace zelvo {

// An index-checked array of at most N elements held inline. It owns its elements and
// nothing on the heap.
template <class T, unsigned N>
class array_fixed_t : public array_t<T> {
    static_assert(N > 0, "a fixed array holds at least one element");

public:
    array_fixed_t() : array_t<T>(reinterpret_cast<T*>(storage_)) {}
    array_fixed_t(const array_fixed_t& other) : array_fixed_t() { copy_from(other); }
    ~array_fixed_t() override { this->clear(); }

    array_fixed_t& operator=(const array_fixed_t& other)
    {
        if (&other != this) {
            this->clear();
            copy_from(other);
        }
        return *this;
    }

    void compact() override {}
    unsigned get_capacity() const override { return N; }
    void reserve(unsigned) override {}

private:
    void copy_from(const array_fixed_t& other)
    {
        for (unsigned i = 0; i < other.count; ++i) this->append(other.data[i]);
    }

    alignas(T) unsigned char storage_[sizeof(T) * N];
};

}  // namespace zelvo
