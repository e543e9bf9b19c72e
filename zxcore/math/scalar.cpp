#include "zxcore/math/scalar.h"

#include <cmath>

#include "zxcore/system/dispatch.h"

namespace zelvo {

unsigned bit_size(unsigned v)
{
    if (v == 1) return 0;
    return 32u - static_cast<unsigned>(__builtin_clz(v - 1));
}

unsigned bit_count(unsigned v)
{
    return static_cast<unsigned>(__builtin_popcount(v));
}

// Truncated in double, so values beyond the range of int keep their magnitude.
float round(float x, int digits)
{
    const double scaled = std::trunc(static_cast<double>(x) * std::pow(10.0, digits));
    return static_cast<float>(scaled * std::pow(10.0, -digits));
}

float cos_2_sin(double c)
{
    const double s = 1.0 - c * c;
    return sqrt_acc(static_cast<float>(s > 0.0 ? s : 0.0));
}

float sin_2_cos(double s)
{
    return cos_2_sin(s);
}

}  // namespace zelvo
