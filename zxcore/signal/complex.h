// Complex numbers of the signal helpers.
//
// complex_t<T> is the element type of the Fourier transforms: a real part and an imaginary
// part, in this order and nothing else, so arrays of it can be shared with other code that
// stores complex samples as interleaved pairs.
#pragma once

#include <type_traits>

namespace zelvo {

// A complex value; value type, owned by whoever holds it.
template <class T>
struct complex_t {
    T re;  // real part
    T im;  // imaginary part
};

static_assert(sizeof(complex_t<float>) == 2 * sizeof(float));
static_assert(std::is_standard_layout_v<complex_t<float>> && std::is_trivially_copyable_v<complex_t<float>>);

}  // namespace zelvo
