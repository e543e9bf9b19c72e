// Speed of the matrix product and point-array kernels: every variant of a slot on the
// same data, so the processor-specific kernels can be held against the portable ones.
#include <benchmark/benchmark.h>

#include <vector>

#include "zxcore/math/matrix_kernel_variants.h"

namespace {

using namespace zelvo;

const mat4_t matrix_a = {{0.8f, -0.6f, 0.0f, 3.0f, 0.6f, 0.8f, 0.0f, -2.0f, 0.0f, 0.0f, 1.0f, 5.0f, 0, 0, 0, 1}};
const mat4_t matrix_b = {{1.5f, 0.25f, -1.0f, 0.5f, 0.0f, 2.0f, 0.75f, 1.0f, -0.5f, 0.0f, 1.25f, -3.0f, 0, 0, 0, 1}};
const mat4_t projection = {{1.5f, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1.002f, -0.2002f, 0, 0, -1, 0}};

void product(benchmark::State& state, mult_matrix_matrix_fn kernel)
{
    mat4_t dst;
    for (auto _ : state) {
        kernel(&dst, matrix_a, matrix_b);
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
}

std::vector<vec3_t> make_points(size_t count)
{
    std::vector<vec3_t> points(count);
    for (size_t i = 0; i < count; ++i)
        points[i] = vec3_t(float(i % 17) - 8.0f, float(i % 5) * 0.5f, -1.0f - float(i % 23));
    return points;
}

void points(benchmark::State& state, mult_point_matrix_fn kernel, const mat4_t& m)
{
    const std::vector<vec3_t> src = make_points(size_t(state.range(0)));
    std::vector<vec3_t> dst(src.size());
    const unsigned count = unsigned(src.size());
    for (auto _ : state) {
        kernel(dst.data(), src.data(), m, count, sizeof(vec3_t), sizeof(vec3_t));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

BENCHMARK_CAPTURE(product, portable_ro, portable_mult_matrix_matrix_ro);
BENCHMARK_CAPTURE(product, portable_lo, portable_mult_matrix_matrix_lo);
BENCHMARK_CAPTURE(product, x87_ro, x87_mult_matrix_matrix_ro);
BENCHMARK_CAPTURE(product, x87_lo, x87_mult_matrix_matrix_lo);
BENCHMARK_CAPTURE(product, sse, sse_mult_matrix_matrix);

BENCHMARK_CAPTURE(points, portable_point, portable_mult_point_matrix, projection)->Arg(1024);
BENCHMARK_CAPTURE(points, x87_point, x87_mult_point_matrix, projection)->Arg(1024);
BENCHMARK_CAPTURE(points, portable_point_fast, portable_mult_point_matrix_fast, matrix_a)->Arg(1024);
BENCHMARK_CAPTURE(points, x87_point_fast, x87_mult_point_matrix_fast, matrix_a)->Arg(1024);
BENCHMARK_CAPTURE(points, portable_normal_fast, portable_mult_normal_matrix_fast, matrix_a)->Arg(1024);
BENCHMARK_CAPTURE(points, x87_normal_fast, x87_mult_normal_matrix_fast, matrix_a)->Arg(1024);

}  // namespace
