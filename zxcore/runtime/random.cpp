/*
 * Turns one 32-bit linear congruential state into uniform floats, bounded integers and normal
 * samples. Each draw advances that state, so results depend on the order of calls since the last
 * v_seed.
 */
#include "zxcore/runtime/random.h"

#include <cmath>
#include <cstdint>

namespace zelvo {

namespace {

uint32_t shared_state = 1;

unsigned next_raw()
{
    shared_state = shared_state * 214013u + 2531011u;
    return (shared_state >> 16) & 0x7FFFu;
}

constexpr float two_pi = 6.2831855f;

}  // namespace

void v_seed(unsigned seed)
{
    shared_state = seed;
}

float v_rand()
{
    return float(next_raw()) * (1.0f / 32767.0f);
}

unsigned v_rand_u(unsigned n)
{
    // The largest raw value stays below n: 32767 × 10 is 327670, and shifted right by 15 it gives
    // 9.
    return unsigned((uint64_t(next_raw()) * n) >> 15);
}

float v_rand_gauss()
{
    float x;
    float s;
    do {
        x = float(next_raw()) * (2.0f / 32767.0f) - 1.0f;
        const float y = float(next_raw()) * (2.0f / 32767.0f) - 1.0f;
        s = x * x + y * y;
    } while (s >= 1.0f || s == 0.0f);
    return x * std::sqrt(-2.0f * std::log(s) / s);
}

void v_rand_gauss_2d(float* a, float* b)
{
    const float angle = float(next_raw()) * (two_pi / 32767.0f);
    const float g = v_rand_gauss();
    if (a) *a = std::cos(angle) * g;
    if (b) *b = std::sin(angle) * g;
}

}  // namespace zelvo
