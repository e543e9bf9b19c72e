/*
 * Checks randomizer_t, whose state steps by (state × 3877 + 29573) % 139968 and is scaled to a
 * float, a bool or an integer below a limit. Unlike the shared functions, each object carries its
 * own state, so tests can predict a draw from that object's seed and earlier draws alone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "zxcore/runtime/randomizer.h"

using namespace zelvo;

namespace {

// A seed whose next state is the largest, 139967.
constexpr unsigned seed_next_max = 123570;

}  // namespace

TEST(randomizer, new_generator_starts_from_42)
{
    randomizer_t generator;
    EXPECT_EQ(generator.get_state(), 42u);
    // The first step from 42 is 42 × 3877 + 29573 = 192407, less 139968 = 52439; the draw returns
    // the new state scaled, not the seed.
    EXPECT_EQ(generator.rand(), 52439.0f * (1.0f / 139968.0f));
    std::vector<uint32_t> states;
    for (int i = 0; i < 4; ++i) {
        generator.rand();
        states.push_back(generator.get_state());
    }
    EXPECT_EQ(states, (std::vector<uint32_t>{102040, 89085, 111062, 75379}));
}

TEST(randomizer, every_draw_takes_one_step)
{
    // States from 42: 52439, 102040, 89085, 111062, 75379.
    randomizer_t generator;
    EXPECT_FALSE(generator.rand_b());  // 52439 × 2 / 139968 = 0
    EXPECT_TRUE(generator.rand_b());   // 102040 × 2 / 139968 = 1
    EXPECT_EQ(generator.rand_u(6), 3u);  // 89085 × 6 / 139968
    EXPECT_EQ(generator.rand_u(100), 79u);  // 111062 × 100 / 139968
    // Four draws of two kinds end on the fourth state after 52439's predecessor 42, so none took
    // an extra step.
    EXPECT_EQ(generator.get_state(), 111062u);
}

TEST(randomizer, seed_restarts_and_wraps_in_32_bits)
{
    randomizer_t a, b;
    a.seed(357 * 17);
    b.seed(357 * 17);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(a.rand_u(1000), b.rand_u(1000));

    randomizer_t wrapped;
    wrapped.seed(0xFFFFFFFFu);
    wrapped.rand();
    // In 32 bits the seed acts as -1, giving 29573 - 3877 = 25696, which is already below the
    // modulus.
    EXPECT_EQ(wrapped.get_state(), (0xFFFFFFFFu * 3877u + 29573u) % 139968u);
    EXPECT_EQ(wrapped.get_state(), 25696u);
}

TEST(randomizer, ends_of_the_range)
{
    randomizer_t generator;
    generator.seed(seed_next_max);
    EXPECT_LT(generator.rand(), 1.0f);
    EXPECT_EQ(generator.get_state(), 139967u);

    generator.seed(seed_next_max);
    // 139967 × 30000 still fits in 32 bits, so the quotient is the expected top value, 29999.
    EXPECT_EQ(generator.rand_u(30000), 29999u);
    generator.seed(seed_next_max);
    EXPECT_EQ(generator.rand_u(40000), 9314u);  // the product wraps above 30685
    generator.seed(seed_next_max);
    EXPECT_EQ(generator.rand_u(0), 0u);
}

TEST(randomizer, uniform_distributions)
{
    randomizer_t generator;
    constexpr int draws = 139968;
    double sum = 0;
    int buckets[7] = {};
    int trues = 0;
    for (int i = 0; i < draws; ++i) {
        const float value = generator.rand();
        ASSERT_GE(value, 0.0f);
        ASSERT_LT(value, 1.0f);
        sum += value;
        const unsigned bucket = generator.rand_u(7);
        ASSERT_LT(bucket, 7u);
        ++buckets[bucket];
        if (generator.rand_b()) ++trues;
    }
    // Each round takes three draws, one for each kind of result, so the three statistics come from
    // interleaved parts of one sequence.
    EXPECT_NEAR(sum / draws, 0.5, 0.01);
    for (int bucket : buckets) EXPECT_NEAR(bucket, draws / 7, draws / 70);
    EXPECT_NEAR(trues, draws / 2, draws / 50);
}

TEST(randomizer, generators_do_not_share_state)
{
    randomizer_t a, b;
    a.rand();
    a.rand();
    EXPECT_EQ(b.rand(), 52439.0f * (1.0f / 139968.0f));
}
