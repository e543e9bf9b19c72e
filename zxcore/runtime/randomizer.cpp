/*
 * Steps a private linear congruential state and scales the new value to a float, an integer or a
 * bool.
 */
#include "zxcore/runtime/randomizer.h"

namespace zelvo {

uint32_t randomizer_t::step()
{
    // From 42 the sum is 192407, which leaves 52439.
    x = (x * 3877u + 29573u) % MODULUS;
    return x;
}

void randomizer_t::seed(unsigned value)
{
    x = value;
}

float randomizer_t::rand()
{
    return float(step()) * (1.0f / float(MODULUS));
}

unsigned randomizer_t::rand_u(unsigned n)
{
    return (step() * n) / MODULUS;
}

bool randomizer_t::rand_b()
{
    return rand_u(2) != 0;
}

}  // namespace zelvo
