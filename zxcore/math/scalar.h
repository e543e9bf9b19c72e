// Scalar helpers of the mathematics: bit counts, decimal truncation and interpolation.
#pragma once

namespace zelvo {

// The number of bits needed to number v values: 0 for v = 1, else the index of the
// highest set bit of v - 1, plus 1 (32 for v = 0).
unsigned bit_size(unsigned v);
// The number of set bits of v.
unsigned bit_count(unsigned v);
// x*10^digits truncated toward zero to a whole number, times 10^-digits (powers in
// double): round(2.567, 2) = 2.56.
float round(float x, int digits);
// sqrt(max(1 - c², 0)) through the sqrt_acc slot: the sine of an angle from its cosine.
float cos_2_sin(double c);
// The same function as cos_2_sin: the cosine of an angle from its sine.
float sin_2_cos(double s);

// (b - a)*t + a.
template <class T>
inline T lerp(const T& a, const T& b, float t)
{
    return (b - a) * t + a;
}

// (3t² - 2t³)*(b - a) + a: eases in and out between a (t = 0) and b (t = 1).
template <class T>
inline T lerp_smooth(const T& a, const T& b, float t)
{
    return (b - a) * ((3.0f - 2.0f * t) * t * t) + a;
}

}  // namespace zelvo
