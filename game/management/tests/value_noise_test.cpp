// The value-noise tables: their values against a computation of their own in double
// precision, the wrapping lookup and the share count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "game/management/value_noise.h"
#include "world_ctrl_test_world.h"

namespace zelvo {
namespace {

// The noise again, in 64-bit arithmetic reduced modulo 2^32 by hand.
double lattice(int64_t x, int64_t y)
{
    // The mask keeps the low 32 bits of a 64-bit value, so mask + 1 is the modulus 2^32.
    const uint64_t mask = 0xFFFFFFFFull;
    // A negative sum wraps in the cast and the mask leaves its 32-bit pattern: smooth(0, 0) asks
    // for (-1, -1), whose -58 becomes 4294967238.
    uint64_t n = uint64_t(x + 57 * y) & mask;
    n = ((n << 13) & mask) ^ n;
    // The square is reduced before it is multiplied by 15731, which keeps the product far below
    // 2^64.
    const uint64_t inner = (n * n % (mask + 1) * 15731 + 789221) & mask;
    // Adding 2^32 before the subtraction keeps the difference from going below zero when the
    // product is small.
    const uint64_t mixed = (n * inner + (mask + 1) - 771171059) & mask;
    // The remainder drops the top bit, so 0 gives 1.0, 2^30 gives 0.0 and the largest value ends
    // just above -1.
    return 1.0 - double(mixed % 0x80000000ull) / 1073741824.0;
}

double smooth(int64_t x, int64_t y)
{
    // The nine weights add up to 1 (0.25 + 4 * 0.125 + 4 * 0.0625), so smoothing stays within the
    // range of the lattice.
    double sum = lattice(x, y) * 0.25;
    for (int d = -1; d <= 1; d += 2) sum += (lattice(x + d, y) + lattice(x, y + d)) * 0.125;
    for (int dx = -1; dx <= 1; dx += 2)
        for (int dy = -1; dy <= 1; dy += 2) sum += lattice(x + dx, y + dy) * 0.0625;
    return sum;
}

double blend(double a, double b, double f)
{
    // The weight runs from 0 at f = 0 through about 0.5 at f = 0.5 to about 1 at f = 1.
    const double w = (1.0 - std::cos(f * 3.1415927)) * 0.5;
    return a + (b - a) * w;
}

double fractal(double x, double y)
{
    double sum = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double px = x * std::pow(2.0, k), py = y * std::pow(2.0, k);
        // Truncation equals rounding down only for coordinates of zero or more, which is what the
        // tests pass; the fractions then lie in [0, 1).
        const int64_t ix = int64_t(std::trunc(px)), iy = int64_t(std::trunc(py));
        const double fx = px - double(ix), fy = py - double(iy);
        const double low = blend(smooth(ix, iy), smooth(ix + 1, iy), fx);
        const double high = blend(smooth(ix, iy + 1), smooth(ix + 1, iy + 1), fx);
        sum += blend(low, high, fy) * std::pow(0.25, k);
    }
    return sum;
}

class value_noise : public world_ctrl_test {
protected:
    // Tests may end with shares still held, so they are drained here; the share count test expects
    // to start from 0.
    void TearDown() override
    {
        while (noise_tables_share_count()) noise_tables_release();
        world_ctrl_test::TearDown();
    }
};

TEST_F(value_noise, the_tables_hold_the_fractal_noise_of_their_lattice)
{
    noise_tables_acquire();
    const float* a = noise_table_a();
    const float* b = noise_table_b();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Column c of table A stands for y = c / 2, so A[17][33] is the noise at (17, 16.5), while B
    // holds whole steps.
    const struct {
        const char* name;
        float value;
        double expected;
    } cases[] = {
        {"B[0][0]", noise_table_lookup(b, 0, 0), fractal(0, 0)},
        {"A[0][1], the noise at (0, 0.5)", noise_table_lookup(a, 0, 1), fractal(0, 0.5)},
        {"B[255][255]", noise_table_lookup(b, 255, 255), fractal(255, 255)},
        {"A[17][33]", a[17 * 256 + 33], fractal(17, 16.5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.value, c.expected, 1e-6);
    }
    EXPECT_NEAR(fractal(0, 0), smooth(0, 0) * (1 + 0.25 + 0.0625), 1e-12)
        << "at a lattice point every octave weighs only its lower corner";
    EXPECT_NE(noise_table_lookup(a, 0, 1), noise_table_lookup(a, 0, 2)) << "neighbours differ";
}

TEST_F(value_noise, a_lookup_wraps_both_indices_into_the_table)
{
    noise_tables_acquire();
    const float* b = noise_table_b();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(noise_table_lookup(b, -1, 256), b[255 * 256 + 0]);
    EXPECT_EQ(noise_table_lookup(b, 256 + 3, -256 + 7), b[3 * 256 + 7]);
}

TEST_F(value_noise, the_last_share_frees_the_tables)
{
    EXPECT_EQ(noise_tables_share_count(), 0u);
    EXPECT_EQ(noise_table_a(), nullptr);
    noise_tables_acquire();
    const float* first = noise_table_a();
    noise_tables_acquire();
    EXPECT_EQ(noise_table_a(), first) << "the second share builds nothing";
    noise_tables_release();
    EXPECT_EQ(noise_tables_share_count(), 1u);
    EXPECT_NE(noise_table_a(), nullptr);
    EXPECT_NE(noise_table_b(), nullptr);
    noise_tables_release();
    EXPECT_EQ(noise_tables_share_count(), 0u);
    EXPECT_EQ(noise_table_a(), nullptr);
    EXPECT_EQ(noise_table_b(), nullptr);
    // The count is already 0 here and has to stay there instead of wrapping.
    noise_tables_release();
    EXPECT_EQ(noise_tables_share_count(), 0u) << "a release without a share frees nothing";
}

}  // namespace
}  // namespace zelvo
