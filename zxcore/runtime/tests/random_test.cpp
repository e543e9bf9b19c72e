/*
 * Checks the shared random functions against known sequences, the ends of their ranges and their
 * statistics. One hidden state lies behind these free functions, so each test calls v_seed before
 * it draws and does not depend on test order. next_raw exposes the value under a draw, which lets
 * a test tell how far a function has advanced the sequence. The statistical tests use fixed seeds,
 * so their results repeat from run to run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "zxcore/runtime/random.h"

using namespace zelvo;

namespace {

// The raw value of the next draw: (raw × 32768) >> 15 is the raw value itself.
unsigned next_raw()
{
    return v_rand_u(V_RAND_MAX + 1);
}

// Seeds whose first raw value is the largest and the smallest.
constexpr unsigned seed_first_max = 30091;
constexpr unsigned seed_first_zero = 20057;

}  // namespace

TEST(shared_random, seeded_sequence_is_the_classic_c_runtime_sequence)
{
    v_seed(1);
    std::vector<unsigned> raw;
    for (int i = 0; i < 10; ++i) raw.push_back(next_raw());
    EXPECT_EQ(raw, (std::vector<unsigned>{41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464}));

    // After reseeding, v_rand takes 41 and v_rand_u takes 18467: both kinds of draw advance the
    // same sequence. The second gives 1846700 >> 15 = 56.
    v_seed(1);
    EXPECT_FLOAT_EQ(v_rand(), 41.0f / 32767.0f);
    EXPECT_EQ(v_rand_u(100), (18467u * 100u) >> 15);
}

TEST(shared_random, reseeding_restarts_the_sequence)
{
    v_seed(12345);
    std::vector<float> first;
    for (int i = 0; i < 8; ++i) first.push_back(v_rand());
    v_seed(12345);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(v_rand(), first[i]) << i;
}

TEST(shared_random, ends_of_the_range)
{
    v_seed(seed_first_max);
    EXPECT_EQ(v_rand(), 1.0f);  // 1.0 is reachable
    // Each draw moves the state on, so the seed is set again before each check. Raw 32767 gives
    // 327670 >> 15 = 9, still below n.
    v_seed(seed_first_max);
    EXPECT_EQ(v_rand_u(10), 9u);
    v_seed(seed_first_max);
    EXPECT_EQ(v_rand_u(0xFFFFFFFFu), 4294836223u);  // the product is taken in 64 bits

    v_seed(seed_first_zero);
    EXPECT_EQ(v_rand(), 0.0f);
    v_seed(seed_first_zero);
    EXPECT_EQ(v_rand_u(0xFFFFFFFFu), 0u);
}

TEST(shared_random, integer_draws_stay_below_n)
{
    v_seed(7);
    const unsigned limits[] = {0, 1, 2, 3, 7, 100, 32768, 100000, 0x80000000u, 0xFFFFFFFFu};
    for (unsigned n : limits) {
        SCOPED_TRACE(n);
        for (int i = 0; i < 2000; ++i) {
            const unsigned value = v_rand_u(n);
            // For n = 0 the product is 0 and so is the result, which cannot be below n; that limit
            // needs its own check.
            if (n == 0) ASSERT_EQ(value, 0u);
            else ASSERT_LT(value, n);
        }
    }
}

TEST(shared_random, uniform_distributions)
{
    v_seed(2024);
    constexpr int draws = 100000;
    double sum = 0;
    int buckets[10] = {};
    for (int i = 0; i < draws; ++i) {
        const float value = v_rand();
        ASSERT_GE(value, 0.0f);
        ASSERT_LE(value, 1.0f);
        sum += value;
        ++buckets[v_rand_u(10)];
    }
    EXPECT_NEAR(sum / draws, 0.5, 0.01);
    for (int bucket : buckets) EXPECT_NEAR(bucket, draws / 10, draws / 100);
}

TEST(shared_random, gauss_rejects_pairs_outside_the_unit_circle)
{
    // Seed 1 draws 41, 18467 (s > 1, rejected), then 6334, 26500: the x of that pair.
    v_seed(1);
    // The accepted pair maps to x = 2 × 6334 / 32767 - 1 = -0.6134 and y = 0.6175, so s = 0.7575,
    // and x × sqrt(-2 ln s / s) = -0.5252.
    EXPECT_NEAR(v_rand_gauss(), -0.52520889f, 1e-5f);
    EXPECT_EQ(next_raw(), 19169u);  // exactly four draws were taken
}

TEST(shared_random, gauss_is_standard_normal)
{
    v_seed(99);
    constexpr int draws = 100000;
    double sum = 0, squares = 0;
    int within_one = 0;
    for (int i = 0; i < draws; ++i) {
        const float g = v_rand_gauss();
        ASSERT_TRUE(std::isfinite(g));
        sum += g;
        squares += double(g) * g;
        if (std::fabs(g) < 1.0f) ++within_one;
    }
    const double mean = sum / draws;
    // The standard error of the mean is 1 / sqrt(100000), about 0.003, so 0.02 leaves ample room.
    EXPECT_NEAR(mean, 0.0, 0.02);
    EXPECT_NEAR(squares / draws - mean * mean, 1.0, 0.03);
    EXPECT_NEAR(double(within_one) / draws, 0.6827, 0.01);
}

TEST(shared_random, gauss_2d_is_a_rotated_gauss_sample)
{
    v_seed(5);
    float a = 0, b = 0;
    v_rand_gauss_2d(&a, &b);
    // The angle is drawn first, then one gauss sample: the radius equals that sample.
    v_seed(5);
    const float angle = float(next_raw()) * (6.2831855f / 32767.0f);
    const float g = v_rand_gauss();
    EXPECT_FLOAT_EQ(a, std::cos(angle) * g);
    EXPECT_FLOAT_EQ(b, std::sin(angle) * g);
}

TEST(shared_random, gauss_2d_takes_the_same_draws_without_outputs)
{
    v_seed(11);
    float a, b;
    v_rand_gauss_2d(&a, &b);
    // Rejected pairs make the number of draws vary, so the next raw value is compared to show that
    // both calls stopped at the same place.
    const unsigned after_outputs = next_raw();
    v_seed(11);
    v_rand_gauss_2d(nullptr, nullptr);
    EXPECT_EQ(next_raw(), after_outputs);
}

TEST(shared_random, gauss_2d_spreads_a_unit_variance_over_both_components)
{
    v_seed(3);
    constexpr int draws = 50000;
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (int i = 0; i < draws; ++i) {
        float a, b;
        v_rand_gauss_2d(&a, &b);
        sa += a;
        sb += b;
        saa += double(a) * a;
        sbb += double(b) * b;
        sab += double(a) * b;
    }
    EXPECT_NEAR(sa / draws, 0.0, 0.02);
    EXPECT_NEAR(sb / draws, 0.0, 0.02);
    // The squared cosine and sine each average 1/2 over the angle, so each component gets half of
    // the sample's unit variance.
    EXPECT_NEAR(saa / draws, 0.5, 0.03);
    EXPECT_NEAR(sbb / draws, 0.5, 0.03);
    EXPECT_NEAR((saa + sbb) / draws, 1.0, 0.03);
    EXPECT_NEAR(sab / draws, 0.0, 0.02);
}
