// Speed of the matrix kernels: the kernel each slot holds after detection, every variant of
// it, and Eigen 3 on the same matrices and points (the product, 1024 affine and full
// points, 1024 normals, the inverse), so the slots can be held against the variants and
// against a tuned library.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <vector>

#include "zxcore/math/matrix_kernel_variants.h"

namespace {

using namespace zelvo;

// A rotation about z (0.8 and 0.6, whose squares add up to 1) with the translation (3, -2, 5). Its
// last row is 0 0 0 1, so the affine point and normal benchmarks can use it without a division by
// w.
const mat4_t matrix_a = {{0.8f, -0.6f, 0.0f, 3.0f, 0.6f, 0.8f, 0.0f, -2.0f, 0.0f, 0.0f, 1.0f, 5.0f, 0, 0, 0, 1}};
const mat4_t matrix_b = {{1.5f, 0.25f, -1.0f, 0.5f, 0.0f, 2.0f, 0.75f, 1.0f, -0.5f, 0.0f, 1.25f, -3.0f, 0, 0, 0, 1}};
// The last row makes w = -z, so transforming a point needs the division that the full point
// kernels are timed for.
const mat4_t projection = {{1.5f, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1.002f, -0.2002f, 0, 0, -1, 0}};
// The last row is not 0 0 0 1, so the inverse has to be that of a full matrix; a shortcut for
// affine matrices would give a wrong result.
const mat4_t general = {
    {2.0f, 0.5f, -1.0f, 3.0f, 0.25f, 1.5f, 0.75f, -2.0f, -0.5f, 1.0f, 1.25f, 5.0f, 0.1f, -0.2f, 0.3f, 1.0f}};

// Our matrices are stored row after row and transform column vectors.
typedef Eigen::Matrix<float, 4, 4, Eigen::RowMajor> eigen_mat4_t;
// A map is a view, not a copy: it reads the floats of the mat4_t it was given, which must outlive
// it.
typedef Eigen::Map<const eigen_mat4_t> eigen_view_t;
// Eigen stores these column by column, so each column is one point with x, y and z side by side.
// That matches an array of vec3_t only while vec3_t is three packed floats.
typedef Eigen::Map<const Eigen::Matrix<float, 3, Eigen::Dynamic>> eigen_points_t;
typedef Eigen::Map<Eigen::Matrix<float, 3, Eigen::Dynamic>> eigen_points_out_t;

constexpr unsigned point_count = 1024;

// Small repeating patterns in place of random numbers. z runs from -1 to -23, which keeps w = -z
// between 1 and 23 under the projection, so the division never meets zero.
std::vector<vec3_t> make_points(size_t count)
{
    std::vector<vec3_t> points(count);
    for (size_t i = 0; i < count; ++i)
        points[i] = vec3_t(float(i % 17) - 8.0f, float(i % 5) * 0.5f, -1.0f - float(i % 23));
    return points;
}

// --- products: dst = a->b -------------------------------------------------------------

void product(benchmark::State& state, const mult_matrix_matrix_fn* slot)
{
    // The slot comes in by address and is read only here, because the arguments of
    // BENCHMARK_CAPTURE are fixed at registration, before detection has chosen a kernel. Reading
    // it once also keeps the extra load out of the loop.
    const mult_matrix_matrix_fn kernel = *slot;
    mat4_t dst;
    for (auto _ : state) {
        kernel(&dst, matrix_a, matrix_b);
        // Together with ClobberMemory this makes the compiler treat dst as used, so the repeated
        // product of constant inputs is not dropped.
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
}

void product_variant(benchmark::State& state, mult_matrix_matrix_fn kernel)
{
    // The address of the parameter stands in for a slot; it stays valid because product returns
    // before this function does. Slots and variants thus run through the same loop.
    product(state, &kernel);
}

void product_eigen(benchmark::State& state)
{
    const eigen_view_t a(matrix_a.m), b(matrix_b.m);
    eigen_mat4_t dst;
    for (auto _ : state) {
        // With column vectors, a followed by b is the product b * a, hence the swapped order.
        // noalias spares Eigen a temporary and is allowed because dst shares no storage with
        // either factor.
        dst.noalias() = b * a;
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}

// --- point arrays -----------------------------------------------------------------------

void points(benchmark::State& state, const mult_point_matrix_fn* slot, const mat4_t* m)
{
    const mult_point_matrix_fn kernel = *slot;
    const std::vector<vec3_t> src = make_points(point_count);
    std::vector<vec3_t> dst(src.size());
    for (auto _ : state) {
        // The two sizes are the strides of the destination and source arrays, here tightly packed.
        kernel(dst.data(), src.data(), *m, point_count, sizeof(vec3_t), sizeof(vec3_t));
        benchmark::ClobberMemory();
    }
    // An iteration transforms 1,024 points, so the rate reported is points a second, not calls.
    state.SetItemsProcessed(int64_t(state.iterations()) * point_count);
}

void points_variant(benchmark::State& state, mult_point_matrix_fn kernel, const mat4_t* m)
{
    points(state, &kernel, m);
}

// Affine points: the upper 3x3 and the translation.
void affine_points_eigen(benchmark::State& state)
{
    const std::vector<vec3_t> src = make_points(point_count);
    std::vector<vec3_t> dst(src.size());
    const eigen_view_t m(matrix_a.m);
    // The 3x3 part and the translation are copied out before the loop, so only the arithmetic on
    // the points is timed.
    const Eigen::Matrix3f linear = m.topLeftCorner<3, 3>();
    const Eigen::Vector3f translation = m.topRightCorner<3, 1>();
    const eigen_points_t in(&src[0].x, 3, point_count);
    eigen_points_out_t out(&dst[0].x, 3, point_count);
    for (auto _ : state) {
        // The product gives one column a point, and colwise() adds the translation to each of
        // them.
        out.noalias() = (linear * in).colwise() + translation;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * point_count);
}

// Full points: the whole matrix, then the division by w.
void full_points_eigen(benchmark::State& state)
{
    const std::vector<vec3_t> src = make_points(point_count);
    std::vector<vec3_t> dst(src.size());
    // Assigning the view to a column-major matrix reorders the storage but keeps every coefficient
    // in its row and column, so the transform is unchanged.
    const Eigen::Matrix4f m = eigen_view_t(projection.m);
    const eigen_points_t in(&src[0].x, 3, point_count);
    eigen_points_out_t out(&dst[0].x, 3, point_count);
    for (auto _ : state) {
        // homogeneous() appends w = 1 to each point, and hnormalized() divides x, y and z by the
        // resulting w and drops it, giving three rows again.
        out.noalias() = (m * in.colwise().homogeneous()).colwise().hnormalized();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * point_count);
}

// Normals: the upper 3x3 only.
void normals_eigen(benchmark::State& state)
{
    const std::vector<vec3_t> src = make_points(point_count);
    std::vector<vec3_t> dst(src.size());
    // Leaving out the fourth column keeps the translation from affecting directions.
    const Eigen::Matrix3f linear = eigen_view_t(matrix_a.m).topLeftCorner<3, 3>();
    const eigen_points_t in(&src[0].x, 3, point_count);
    eigen_points_out_t out(&dst[0].x, 3, point_count);
    for (auto _ : state) {
        out.noalias() = linear * in;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * point_count);
}

// --- inverse ----------------------------------------------------------------------------

void inverse(benchmark::State& state, const matrix_get_inverse_fn* slot)
{
    const matrix_get_inverse_fn kernel = *slot;
    mat4_t dst;
    for (auto _ : state) {
        // The return value is consumed as well as the matrix, so the compiler must keep the work
        // behind both.
        benchmark::DoNotOptimize(kernel(&dst, general));
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
}

void inverse_variant(benchmark::State& state, matrix_get_inverse_fn kernel)
{
    inverse(state, &kernel);
}

void inverse_eigen(benchmark::State& state)
{
    const eigen_mat4_t m = eigen_view_t(general.m);
    eigen_mat4_t dst;
    for (auto _ : state) {
        dst = m.inverse();
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}

}  // namespace

// The slots are read when a benchmark starts, after the benchmark main's detection.
BENCHMARK_CAPTURE(product, slot_no, &mult_matrix_matrix_no);
// These pass the address of the slot variable, while the variants below pass the kernel itself.
BENCHMARK_CAPTURE(product, slot_lo, &mult_matrix_matrix_lo);
BENCHMARK_CAPTURE(product, slot_ro, &mult_matrix_matrix_ro);
BENCHMARK_CAPTURE(product_variant, portable_ro, portable_mult_matrix_matrix_ro);
BENCHMARK_CAPTURE(product_variant, portable_lo, portable_mult_matrix_matrix_lo);
BENCHMARK_CAPTURE(product_variant, x87_ro, x87_mult_matrix_matrix_ro);
BENCHMARK_CAPTURE(product_variant, x87_lo, x87_mult_matrix_matrix_lo);
BENCHMARK_CAPTURE(product_variant, sse, sse_mult_matrix_matrix);
BENCHMARK(product_eigen);

BENCHMARK_CAPTURE(points, slot_point_fast, &_mult_point_matrix_fast, &matrix_a);
BENCHMARK_CAPTURE(points_variant, portable_point_fast, portable_mult_point_matrix_fast, &matrix_a);
BENCHMARK_CAPTURE(points_variant, x87_point_fast, x87_mult_point_matrix_fast, &matrix_a);
BENCHMARK_CAPTURE(points_variant, sse_point_fast, sse_mult_point_matrix_fast, &matrix_a);
BENCHMARK(affine_points_eigen);

BENCHMARK_CAPTURE(points, slot_point, &_mult_point_matrix, &projection);
BENCHMARK_CAPTURE(points_variant, portable_point, portable_mult_point_matrix, &projection);
BENCHMARK_CAPTURE(points_variant, x87_point, x87_mult_point_matrix, &projection);
BENCHMARK_CAPTURE(points_variant, sse_point, sse_mult_point_matrix, &projection);
BENCHMARK(full_points_eigen);

BENCHMARK_CAPTURE(points, slot_normal_fast, &_mult_normal_matrix_fast, &matrix_a);
BENCHMARK_CAPTURE(points_variant, portable_normal_fast, portable_mult_normal_matrix_fast, &matrix_a);
BENCHMARK_CAPTURE(points_variant, x87_normal_fast, x87_mult_normal_matrix_fast, &matrix_a);
BENCHMARK_CAPTURE(points_variant, sse_normal_fast, sse_mult_normal_matrix_fast, &matrix_a);
BENCHMARK(normals_eigen);

BENCHMARK_CAPTURE(inverse, slot, &matrix_get_inverse);
BENCHMARK_CAPTURE(inverse_variant, portable, portable_matrix_get_inverse);
BENCHMARK_CAPTURE(inverse_variant, sse, sse_matrix_get_inverse);
BENCHMARK(inverse_eigen);
