// The seeded generator against two transcriptions written here: the reference MT19937 with
// its 1998 seeding, and the lazy renewal of a second buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/render/support/mt_random.h"

namespace zelvo {
namespace {

constexpr unsigned N = 624, M = 397;
constexpr uint32_t MAG[2] = {0, 0x9908B0DFu};

uint32_t temper(uint32_t y)
{
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    return y ^ (y >> 18);
}

void seed_1998(uint32_t* mt, uint32_t seed)
{
    mt[0] = seed;
    for (unsigned i = 1; i < N; ++i) mt[i] = 69069u * mt[i - 1];
}

// The reference generator: the whole state renewed at once every 624 values.
std::vector<uint32_t> reference(uint32_t seed, unsigned count)
{
    uint32_t mt[N];
    seed_1998(mt, seed);
    std::vector<uint32_t> out;
    unsigned mti = N;
    while (out.size() < count) {
        if (mti == N) {
            for (unsigned k = 0; k < N; ++k) {
                const uint32_t y = (mt[k] & 0x80000000u) | (mt[(k + 1) % N] & 0x7FFFFFFFu);
                mt[k] = mt[(k + M) % N] ^ (y >> 1) ^ MAG[y & 1];
            }
            mti = 0;
        }
        out.push_back(temper(mt[mti++]));
    }
    return out;
}

// The lazy rule: the first generation as the reference makes it, then every value renews
// its own position of the other buffer from the current buffer alone.
std::vector<uint32_t> lazy(uint32_t seed, unsigned count)
{
    std::vector<uint32_t> a(N), b(N);
    seed_1998(a.data(), seed);
    for (unsigned k = 0; k < N; ++k) {
        const uint32_t y = (a[k] & 0x80000000u) | (a[(k + 1) % N] & 0x7FFFFFFFu);
        a[k] = a[(k + M) % N] ^ (y >> 1) ^ MAG[y & 1];
    }
    std::vector<uint32_t>* current = &a;
    std::vector<uint32_t>* other = &b;
    std::vector<uint32_t> out;
    unsigned i = 0;
    while (out.size() < count) {
        const std::vector<uint32_t>& c = *current;
        const uint32_t x = c[i];
        out.push_back(temper(x));
        const uint32_t z = (x & 0x80000000u) | (c[(i + 1) % N] & 0x7FFFFFFFu);
        (*other)[i] = c[(i + M) % N] ^ (z >> 1) ^ MAG[z & 1];
        if (++i == N) {
            i = 0;
            std::swap(current, other);
        }
    }
    return out;
}

std::vector<uint32_t> drawn(uint32_t seed, unsigned count)
{
    mt_random_t random(seed);
    std::vector<uint32_t> out;
    for (unsigned i = 0; i < count; ++i) out.push_back(random.next());
    return out;
}

TEST(mt_random, seeded_4357_follows_the_reference_for_a_generation_then_the_lazy_rule)
{
    const std::vector<uint32_t> ours = drawn(4357, 2000);
    const std::vector<uint32_t> full = reference(4357, 2000);
    const std::vector<uint32_t> later = lazy(4357, 2000);
    EXPECT_EQ(ours, later);
    EXPECT_EQ(std::vector<uint32_t>(ours.begin(), ours.begin() + N),
              std::vector<uint32_t>(full.begin(), full.begin() + N));
    unsigned first_difference = 0;
    while (first_difference < ours.size() && ours[first_difference] == full[first_difference]) ++first_difference;
    // The renewed word 227 places back is the first the lazy rule takes from the older
    // generation: value 624 + 227 + 1 is the first to differ.
    EXPECT_EQ(first_difference, N + 227u);
}

TEST(mt_random, seeding_again_restarts_the_sequence)
{
    mt_random_t random(1);
    for (int i = 0; i < 700; ++i) random.next();
    random.seed(4357);
    EXPECT_EQ(random.next(), drawn(4357, 1)[0]);
}

TEST(mt_random, next_int_and_next_float_stay_in_their_ranges)
{
    mt_random_t random(4357);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(random.next_int(1), 0u);
    for (int i = 0; i < 1000; ++i) ASSERT_LT(random.next_int(6), 6u);
    const uint32_t u = drawn(99, 1)[0];
    mt_random_t same(99);
    EXPECT_EQ(same.next_int(1000), uint32_t((uint64_t(u) * 1000) >> 32));
    EXPECT_EQ(mt_random_t::unit_float(0), 0.0);
    EXPECT_EQ(mt_random_t::unit_float(1), 0.0);
    EXPECT_LT(mt_random_t::unit_float(0xFFFFFFFFu), 1.0);
    EXPECT_EQ(mt_random_t::unit_float(0x80000001u), 0.5);
    for (int i = 0; i < 1000; ++i) {
        const double f = random.next_float();
        ASSERT_GE(f, 0.0);
        ASSERT_LT(f, 1.0);
    }
}

}  // namespace
}  // namespace zelvo
