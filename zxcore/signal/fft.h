// Fast Fourier transforms.
//
// In-place radix-2 complex transforms of single-precision data in one and two dimensions.
// Lengths are powers of two given by their base-2 logarithm. The method chooses the sign of
// the exponent and whether the results are divided by the number of elements, so that
// FFT_FORWARD followed by FFT_INVERSE gives the input back:
//
//   X[k] = sum over j of x[j] * exp(-2 pi i j k / n)            (FFT_FORWARD)
//   x[j] = 1/n * sum over k of X[k] * exp(+2 pi i j k / n)      (FFT_INVERSE)
#pragma once

#include <cstddef>
#include <cstdint>

#include "zxcore/signal/complex.h"

namespace zelvo {

// Flags of a transform.
typedef uint32_t fft_method_t;
inline constexpr fft_method_t FFT_POSITIVE_EXPONENT = 1;  // twiddles cos(a) + i sin(a); clear: cos(a) - i sin(a)
inline constexpr fft_method_t FFT_NORMALIZE = 2;          // divide every result by the element count
inline constexpr fft_method_t FFT_FORWARD = 0;
inline constexpr fft_method_t FFT_INVERSE = FFT_POSITIVE_EXPONENT | FFT_NORMALIZE;

// The largest base-2 logarithm of a length that the transforms accept.
inline constexpr unsigned FFT_MAX_LOG2 = 30;

// Transforms 2^log2_n elements in place. A log2_n above FFT_MAX_LOG2 is reported and the
// data left alone.
void fft1d(complex_t<float>* data, unsigned log2_n, fft_method_t method);

// Transforms 2^log2_rows rows of 2^log2_columns elements each, stored row after row, in
// place: every row, then every column. A dimension of length 1 is left out. The twiddle
// table and the column buffer come from the vector allocation hook; when they cannot be
// had, or the sizes are above FFT_MAX_LOG2 in total, the failure is reported and the data
// left alone.
void fft2d(complex_t<float>* data, unsigned log2_rows, unsigned log2_columns, fft_method_t method);
// The same without allocating: work holds fft2d_work_count elements, the caller's (null is
// refused with an error when a dimension is longer than 1).
void fft2d(complex_t<float>* data, unsigned log2_rows, unsigned log2_columns, fft_method_t method,
           complex_t<float>* work);
// The work elements fft2d needs for the size; 0 for a size it refuses.
size_t fft2d_work_count(unsigned log2_rows, unsigned log2_columns);

}  // namespace zelvo
