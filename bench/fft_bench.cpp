// Speed of the two-dimensional Fourier transform on a 256 x 256 grid beside FFTW's
// single-precision transform of the same grid (a planned, in-place complex transform),
// forward and normalised inverse in turn so the data stays bounded.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include <fftw3.h>

#include "zxcore/signal/fft.h"

namespace {

using namespace zelvo;

constexpr unsigned LOG2_SIDE = 8;
constexpr size_t SIDE = size_t(1) << LOG2_SIDE;

// A deterministic signal from a small generator of our own.
std::vector<complex_t<float>> make_grid()
{
    std::vector<complex_t<float>> grid(SIDE * SIDE);
    uint32_t state = 12345;
    for (complex_t<float>& c : grid) {
        state = state * 1664525u + 1013904223u;
        c.re = float(state >> 8) / float(1u << 24) - 0.5f;
        state = state * 1664525u + 1013904223u;
        c.im = float(state >> 8) / float(1u << 24) - 0.5f;
    }
    return grid;
}

void fft2d_256(benchmark::State& state)
{
    std::vector<complex_t<float>> grid = make_grid();
    bool inverse = false;
    for (auto _ : state) {
        fft2d(grid.data(), LOG2_SIDE, LOG2_SIDE, inverse ? FFT_INVERSE : FFT_FORWARD);
        inverse = !inverse;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void fftw_2d_256(benchmark::State& state)
{
    fftwf_complex* grid = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * SIDE * SIDE));
    fftwf_plan forward = fftwf_plan_dft_2d(int(SIDE), int(SIDE), grid, grid, FFTW_FORWARD, FFTW_MEASURE);
    fftwf_plan backward = fftwf_plan_dft_2d(int(SIDE), int(SIDE), grid, grid, FFTW_BACKWARD, FFTW_MEASURE);
    const std::vector<complex_t<float>> input = make_grid();
    for (size_t i = 0; i < input.size(); ++i) {
        grid[i][0] = input[i].re;
        grid[i][1] = input[i].im;
    }
    const float scale = 1.0f / float(SIDE * SIDE);
    bool inverse = false;
    for (auto _ : state) {
        if (inverse) {
            fftwf_execute(backward);
            // FFTW leaves the inverse unnormalised; the system's transform divides.
            for (size_t i = 0; i < SIDE * SIDE; ++i) {
                grid[i][0] *= scale;
                grid[i][1] *= scale;
            }
        } else {
            fftwf_execute(forward);
        }
        inverse = !inverse;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(backward);
    fftwf_free(grid);
}

}  // namespace

BENCHMARK(fft2d_256);
BENCHMARK(fftw_2d_256);
