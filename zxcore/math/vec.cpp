/*
 * Defines the two tolerance constants that the header only declares.
 */
#include "zxcore/math/vec.h"

namespace zelvo {

const float vec_traits_t<float>::EPSILON = 1e-5f;
const double vec_traits_t<double>::EPSILON = 1e-5;

}  // namespace zelvo
