/*
 * Checks the in-place transforms against a slow direct sum in double precision and against cases
 * with known answers. random_signal supplies repeatable input, direct_dft2d computes the expected
 * values, and expect_near compares element by element. Because a transform overwrites its data,
 * the expected values or a copy of the input are taken before it runs. Where two entry points
 * should do identical work, the comparison is exact instead of within a tolerance.
 */
#include "zxcore/signal/fft.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "zxcore/testing/capture_log.h"

namespace zelvo {
namespace {

typedef complex_t<float> cfloat_t;
typedef std::vector<cfloat_t> signal_t;

// A deterministic pseudo-random signal (a small LCG of our own).
signal_t random_signal(size_t n, uint32_t seed)
{
    signal_t s(n);
    for (cfloat_t& c : s) {
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits of the state convert to float exactly, so the quotient lies in [0, 1)
        // and the value in [-0.5, 0.5).
        c.re = float(seed >> 8) / float(1u << 24) - 0.5f;
        seed = seed * 1664525u + 1013904223u;
        c.im = float(seed >> 8) / float(1u << 24) - 0.5f;
    }
    return s;
}

// The direct transform in double precision over a strided sequence.
std::vector<std::complex<double>> direct_dft(const std::vector<std::complex<double>>& x, double sign)
{
    const size_t n = x.size();
    std::vector<std::complex<double>> out(n);
    for (size_t k = 0; k < n; ++k) {
        std::complex<double> sum = 0;
        // The exponential repeats every n steps, so j * k is reduced first to keep the angle under
        // one turn: n = 8, j = 3, k = 5 gives 15 % 8 = 7, which is 7/8 of a turn.
        for (size_t j = 0; j < n; ++j) sum += x[j] * std::polar(1.0, sign * 2.0 * M_PI * double(j * k % n) / double(n));
        out[k] = sum;
    }
    return out;
}

// The direct 2-D transform: rows, then columns.
signal_t direct_dft2d(const signal_t& data, size_t rows, size_t columns, double sign, bool normalize)
{
    std::vector<std::complex<double>> grid(data.size());
    for (size_t i = 0; i < data.size(); ++i) grid[i] = {data[i].re, data[i].im};
    for (size_t r = 0; r < rows; ++r) {
        std::vector<std::complex<double>> row(grid.begin() + r * columns, grid.begin() + (r + 1) * columns);
        row = direct_dft(row, sign);
        std::copy(row.begin(), row.end(), grid.begin() + r * columns);
    }
    // With one row this pass is a length-1 transform that changes nothing, which lets the
    // one-dimensional test use this function too.
    for (size_t c = 0; c < columns; ++c) {
        std::vector<std::complex<double>> column(rows);
        for (size_t r = 0; r < rows; ++r) column[r] = grid[r * columns + c];
        column = direct_dft(column, sign);
        for (size_t r = 0; r < rows; ++r) grid[r * columns + c] = column[r];
    }
    signal_t out(data.size());
    // Scaling waits for both passes and divides once by the total element count; rounding to float
    // comes last.
    const double factor = normalize ? 1.0 / double(data.size()) : 1.0;
    for (size_t i = 0; i < data.size(); ++i)
        out[i] = {float(grid[i].real() * factor), float(grid[i].imag() * factor)};
    return out;
}

void expect_near(const signal_t& actual, const signal_t& expected, float tolerance)
{
    // A size mismatch leaves this helper before the loop could index past the shorter signal; the
    // calling test still goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].re, expected[i].re, tolerance) << "element " << i;
        EXPECT_NEAR(actual[i].im, expected[i].im, tolerance) << "element " << i;
    }
}

TEST(fft, eight_ones_transform_to_an_impulse_and_back)
{
    // Element 0 sums eight ones to 8, while in every other bin the eight twiddles cancel to 0. The
    // inverse spreads that 8 over all elements and divides by 8, giving ones again.
    signal_t s(8, cfloat_t{1, 0});
    fft1d(s.data(), 3, FFT_FORWARD);
    signal_t impulse(8, cfloat_t{0, 0});
    impulse[0] = {8, 0};
    expect_near(s, impulse, 1e-6f);
    fft1d(s.data(), 3, FFT_INVERSE);
    expect_near(s, signal_t(8, cfloat_t{1, 0}), 1e-6f);
}

TEST(fft, one_dimension_matches_the_direct_transform)
{
    // Each flag is also tried on its own, so a mistake in one cannot hide behind the other.
    struct case_t {
        unsigned log2_n;
        fft_method_t method;
    } cases[] = {{1, FFT_FORWARD}, {2, FFT_FORWARD}, {5, FFT_FORWARD}, {5, FFT_POSITIVE_EXPONENT},
                 {6, FFT_INVERSE}, {10, FFT_FORWARD}, {10, FFT_NORMALIZE}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << "log2_n " << c.log2_n << " method " << c.method);
        const size_t n = size_t(1) << c.log2_n;
        signal_t s = random_signal(n, 17 + c.log2_n);
        const signal_t expected =
            direct_dft2d(s, 1, n, (c.method & FFT_POSITIVE_EXPONENT) ? 1.0 : -1.0, (c.method & FFT_NORMALIZE) != 0);
        fft1d(s.data(), c.log2_n, c.method);
        // Without normalization the sums grow with n, and the tolerance with them: 3.2e-4 for 32
        // elements, about 0.01 for 1024.
        expect_near(s, expected, (c.method & FFT_NORMALIZE) ? 1e-5f : 1e-5f * float(n));
    }
}

TEST(fft, a_pure_tone_lands_in_its_bin)
{
    const unsigned n = 64;
    signal_t s(n);
    // The forward exponent cancels this rotation only in bin 5, where 64 ones add up. A flipped
    // sign would move the peak to bin 59.
    for (unsigned j = 0; j < n; ++j) s[j] = {float(std::cos(2 * M_PI * 5 * j / n)), float(std::sin(2 * M_PI * 5 * j / n))};
    fft1d(s.data(), 6, FFT_FORWARD);
    for (unsigned k = 0; k < n; ++k) {
        EXPECT_NEAR(s[k].re, k == 5 ? 64.0f : 0.0f, 1e-4f) << k;
        EXPECT_NEAR(s[k].im, 0.0f, 1e-4f) << k;
    }
}

TEST(fft, a_single_element_is_left_as_it_is)
{
    for (fft_method_t method : {FFT_FORWARD, FFT_INVERSE}) {
        // For one element the sum is the element itself and the normalizing factor is 1, so the
        // comparison can be exact.
        cfloat_t one{3.5f, -2.0f};
        fft1d(&one, 0, method);
        EXPECT_EQ(one.re, 3.5f);
        EXPECT_EQ(one.im, -2.0f);
        fft2d(&one, 0, 0, method);
        EXPECT_EQ(one.re, 3.5f);
        EXPECT_EQ(one.im, -2.0f);
    }
}

TEST(fft, forward_then_inverse_returns_the_input)
{
    for (unsigned log2_n : {1u, 3u, 8u, 12u}) {
        SCOPED_TRACE(log2_n);
        const signal_t input = random_signal(size_t(1) << log2_n, log2_n);
        signal_t s = input;
        fft1d(s.data(), log2_n, FFT_FORWARD);
        fft1d(s.data(), log2_n, FFT_INVERSE);
        expect_near(s, input, 1e-5f);
    }
    // These are logarithms: 7 and 7 mean 128 by 128, or 16384 elements.
    for (auto [rows, columns] : {std::pair{1u, 4u}, std::pair{4u, 1u}, std::pair{3u, 5u}, std::pair{7u, 7u}}) {
        SCOPED_TRACE(testing::Message() << rows << " x " << columns);
        const signal_t input = random_signal(size_t(1) << (rows + columns), rows * 8 + columns);
        signal_t s = input;
        fft2d(s.data(), rows, columns, FFT_FORWARD);
        fft2d(s.data(), rows, columns, FFT_INVERSE);
        expect_near(s, input, 1e-5f);
    }
}

TEST(fft, two_dimensions_match_the_direct_transform)
{
    // Unequal lengths in both orders would expose swapped rows and columns; a logarithm of 0
    // covers the dimension that is left out.
    struct case_t {
        unsigned log2_rows, log2_columns;
        fft_method_t method;
    } cases[] = {{2, 3, FFT_FORWARD}, {3, 2, FFT_FORWARD}, {4, 4, FFT_INVERSE}, {0, 4, FFT_FORWARD},
                 {4, 0, FFT_FORWARD}, {3, 5, FFT_POSITIVE_EXPONENT}, {5, 3, FFT_NORMALIZE}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << c.log2_rows << " x " << c.log2_columns << " method " << c.method);
        const size_t rows = size_t(1) << c.log2_rows, columns = size_t(1) << c.log2_columns;
        signal_t s = random_signal(rows * columns, 5 + c.log2_rows * 8 + c.log2_columns);
        const signal_t expected = direct_dft2d(s, rows, columns, (c.method & FFT_POSITIVE_EXPONENT) ? 1.0 : -1.0,
                                               (c.method & FFT_NORMALIZE) != 0);
        // The form with the caller's work buffer gives the same numbers.
        signal_t w = s;
        signal_t work(fft2d_work_count(c.log2_rows, c.log2_columns));
        fft2d(s.data(), c.log2_rows, c.log2_columns, c.method);
        expect_near(s, expected, (c.method & FFT_NORMALIZE) ? 1e-5f : 1e-5f * float(rows * columns));
        fft2d(w.data(), c.log2_rows, c.log2_columns, c.method, work.data());
        for (size_t i = 0; i < s.size(); ++i) {
            EXPECT_EQ(w[i].re, s[i].re) << i;
            EXPECT_EQ(w[i].im, s[i].im) << i;
        }
    }
}

TEST(fft, one_row_in_two_dimensions_is_the_one_dimensional_transform)
{
    const signal_t input = random_signal(256, 99);
    signal_t a = input, b = input;
    fft1d(a.data(), 8, FFT_FORWARD);
    fft2d(b.data(), 0, 8, FFT_FORWARD);
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].re, b[i].re) << i;
        EXPECT_EQ(a[i].im, b[i].im) << i;
    }
}

TEST(fft, lengths_beyond_the_limit_are_refused)
{
    capture_log_t log;
    cfloat_t data[2] = {{1, 2}, {3, 4}};
    fft1d(data, 32, FFT_FORWARD);
    fft1d(data, FFT_MAX_LOG2 + 1, FFT_INVERSE);
    // Each logarithm is within the limit, but 16 + 16 = 32 is above 30.
    fft2d(data, 16, 16, FFT_FORWARD);
    // Sizes whose logarithms add up past the range of unsigned.
    fft2d(data, ~0u, 1, FFT_FORWARD);
    // 1 + ~0u wraps to 0, which would pass a check made on the sum alone.
    fft2d(data, 1, ~0u, FFT_FORWARD);
    // Two elements are a valid size; here it is the null work buffer that is refused.
    fft2d(data, 0, 1, FFT_FORWARD, nullptr);
    EXPECT_EQ(fft2d_work_count(16, FFT_MAX_LOG2), 0u);
    EXPECT_EQ(fft2d_work_count(6, 6), 63u + 64u);
    // One error for each of the six transform calls: fft2d_work_count answers a refused size with
    // 0 and logs nothing.
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 6u);
    EXPECT_EQ(data[0].re, 1.0f);
    EXPECT_EQ(data[1].im, 4.0f);
}

}  // namespace
}  // namespace zelvo
