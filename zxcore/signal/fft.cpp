#include "zxcore/signal/fft.h"

#include <cmath>
#include <cstddef>

#include "zxcore/log/message.h"
#include "zxcore/system/alloc.h"

namespace zelvo {

namespace {

typedef complex_t<float> cfloat_t;

// Each byte with its bits in reverse order.
constexpr unsigned char bit_reversed_byte(unsigned b)
{
    unsigned r = 0;
    for (unsigned i = 0; i < 8; ++i)
        if (b & (1u << i)) r |= 0x80u >> i;
    return static_cast<unsigned char>(r);
}

struct bit_reversal_table_t {
    unsigned char bytes[256];
    constexpr bit_reversal_table_t() : bytes()
    {
        for (unsigned b = 0; b < 256; ++b) bytes[b] = bit_reversed_byte(b);
    }
};

constexpr bit_reversal_table_t bit_reversal;

// i with its log2_n low bits in reverse order; log2_n is 1 to 32.
uint32_t reverse_low_bits(uint32_t i, unsigned log2_n)
{
    const uint32_t reversed = uint32_t(bit_reversal.bytes[i & 0xFF]) << 24 |
                              uint32_t(bit_reversal.bytes[(i >> 8) & 0xFF]) << 16 |
                              uint32_t(bit_reversal.bytes[(i >> 16) & 0xFF]) << 8 |
                              uint32_t(bit_reversal.bytes[i >> 24]);
    return reversed >> (32 - log2_n);
}

// The twiddle factor of butterfly k of the stage of span m, in single precision.
cfloat_t twiddle(uint32_t k, uint32_t m, fft_method_t method)
{
    const float angle = (float(k) * 6.2831855f) / float(m);
    const float sign = (method & FFT_POSITIVE_EXPONENT) ? 1.0f : -1.0f;
    return cfloat_t{std::cos(angle), sign * std::sin(angle)};
}

// The permutation that puts every element at its bit-reversed index; n = 2^log2_n >= 2.
void permute(cfloat_t* data, uint32_t n, unsigned log2_n)
{
    for (uint32_t i = 1; i + 1 < n; ++i) {
        const uint32_t j = reverse_low_bits(i, log2_n);
        if (i < j) {
            const cfloat_t t = data[i];
            data[i] = data[j];
            data[j] = t;
        }
    }
}

// The butterflies of every stage over permuted data; factor(k, m) gives the twiddle factor
// of butterfly k of the stage of span m.
template <class factor_fn>
void butterflies(cfloat_t* data, uint32_t n, factor_fn factor)
{
    for (uint32_t m = 2; m <= n; m <<= 1) {
        const uint32_t h = m / 2;
        for (uint32_t k = 0; k < h; ++k) {
            const cfloat_t w = factor(k, m);
            for (uint32_t j = k; j < n; j += m) {
                cfloat_t& upper = data[j];
                cfloat_t& lower = data[j + h];
                const cfloat_t t{w.re * lower.re - w.im * lower.im, w.re * lower.im + w.im * lower.re};
                lower = cfloat_t{upper.re - t.re, upper.im - t.im};
                upper = cfloat_t{upper.re + t.re, upper.im + t.im};
            }
        }
    }
}

void scale(cfloat_t* data, size_t count, float factor)
{
    for (size_t i = 0; i < count; ++i) {
        data[i].re *= factor;
        data[i].im *= factor;
    }
}

// The factors of every stage of a length n transform, stage after stage: the h factors of
// the stage of span m start at index h - 1 (n - 1 entries in all).
void fill_twiddle_table(cfloat_t* table, uint32_t n, fft_method_t method)
{
    for (uint32_t m = 2; m <= n; m <<= 1) {
        const uint32_t h = m / 2;
        for (uint32_t k = 0; k < h; ++k) table[h - 1 + k] = twiddle(k, m, method);
    }
}

void transform_with_table(cfloat_t* data, unsigned log2_n, const cfloat_t* table)
{
    const uint32_t n = uint32_t(1) << log2_n;
    permute(data, n, log2_n);
    butterflies(data, n, [table](uint32_t k, uint32_t m) { return table[m / 2 - 1 + k]; });
}

}  // namespace

void fft1d(complex_t<float>* data, unsigned log2_n, fft_method_t method)
{
    if (log2_n > FFT_MAX_LOG2) {
        error("[fft] fft1d: length 2^%u is too long", log2_n);
        return;
    }
    const uint32_t n = uint32_t(1) << log2_n;
    // A single element is its own transform; the permutation has nothing to do below 4.
    if (n > 1) {
        permute(data, n, log2_n);
        butterflies(data, n, [method](uint32_t k, uint32_t m) { return twiddle(k, m, method); });
    }
    if (method & FFT_NORMALIZE) scale(data, n, 1.0f / float(n));
}

namespace {

// The size check of both forms of fft2d.
bool is_2d_size_taken(unsigned log2_rows, unsigned log2_columns)
{
    // Checked side by side, so that no sum of two huge logarithms wraps below the limit.
    if (log2_rows > FFT_MAX_LOG2 || log2_columns > FFT_MAX_LOG2 - log2_rows) {
        error("[fft] fft2d: size 2^%u x 2^%u is too large", log2_rows, log2_columns);
        return false;
    }
    return true;
}

// Rows, then columns, with the twiddle table and the column buffer given.
void transform_2d(cfloat_t* data, uint32_t rows, uint32_t columns, unsigned log2_rows, unsigned log2_columns,
                  fft_method_t method, cfloat_t* table, cfloat_t* column)
{
    if (columns > 1) {
        fill_twiddle_table(table, columns, method);
        for (uint32_t r = 0; r < rows; ++r) transform_with_table(data + size_t(r) * columns, log2_columns, table);
    }
    if (rows > 1) {
        fill_twiddle_table(table, rows, method);
        for (uint32_t c = 0; c < columns; ++c) {
            for (uint32_t r = 0; r < rows; ++r) column[r] = data[size_t(r) * columns + c];
            transform_with_table(column, log2_rows, table);
            for (uint32_t r = 0; r < rows; ++r) data[size_t(r) * columns + c] = column[r];
        }
    }
    if (method & FFT_NORMALIZE) scale(data, size_t(rows) * columns, 1.0f / float(size_t(rows) * columns));
}

}  // namespace

size_t fft2d_work_count(unsigned log2_rows, unsigned log2_columns)
{
    if (log2_rows > FFT_MAX_LOG2 || log2_columns > FFT_MAX_LOG2 - log2_rows) return 0;
    const size_t rows = size_t(1) << log2_rows;
    const size_t columns = size_t(1) << log2_columns;
    return (rows > columns ? rows : columns) - 1 + (rows > 1 ? rows : 0);
}

void fft2d(complex_t<float>* data, unsigned log2_rows, unsigned log2_columns, fft_method_t method)
{
    if (!is_2d_size_taken(log2_rows, log2_columns)) return;
    const uint32_t rows = uint32_t(1) << log2_rows;
    const uint32_t columns = uint32_t(1) << log2_columns;
    cfloat_t* table = nullptr;
    cfloat_t* column = nullptr;
    if (rows > 1 || columns > 1) {
        const uint32_t longest = rows > columns ? rows : columns;
        table = static_cast<cfloat_t*>(zx_alloc_vector(sizeof(cfloat_t) * (longest - 1)));
        column = rows > 1 ? static_cast<cfloat_t*>(zx_alloc_vector(sizeof(cfloat_t) * rows)) : nullptr;
        if (!table || (rows > 1 && !column)) {
            error("[fft] fft2d: no memory for the work buffers of 2^%u x 2^%u", log2_rows, log2_columns);
            zx_free_vector(table);
            zx_free_vector(column);
            return;
        }
    }
    transform_2d(data, rows, columns, log2_rows, log2_columns, method, table, column);
    zx_free_vector(table);
    zx_free_vector(column);
}

void fft2d(complex_t<float>* data, unsigned log2_rows, unsigned log2_columns, fft_method_t method,
           complex_t<float>* work)
{
    if (!is_2d_size_taken(log2_rows, log2_columns)) return;
    const uint32_t rows = uint32_t(1) << log2_rows;
    const uint32_t columns = uint32_t(1) << log2_columns;
    const uint32_t longest = rows > columns ? rows : columns;
    if (!work && (rows > 1 || columns > 1)) {
        error("[fft] fft2d: no work buffer for 2^%u x 2^%u", log2_rows, log2_columns);
        return;
    }
    transform_2d(data, rows, columns, log2_rows, log2_columns, method, work, work ? work + (longest - 1) : nullptr);
}

}  // namespace zelvo
