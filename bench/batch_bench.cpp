// Speed of the world's vegetation batches: writing 10,000 four-vertex plants turned to the
// camera into one batch beside a plain loop that writes the same vertices into arrays of
// its own, and the far-to-near repair after a small camera move beside a full sort of the
// same instances.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "game/engine_api.h"
#include "game/management/vegetation_batches.h"
#include "platform/os/os_library.h"

namespace zelvo {
namespace {

constexpr unsigned PLANTS = 10000;
const float QUAD[12] = {-1, 0, 0, 1, 0, 0, 1, 2, 0, -1, 2, 0};
const float QUAD_UV[8] = {0, 1, 1, 1, 1, 0, 0, 0};
const uint16_t QUAD_INDICES[6] = {0, 1, 2, 0, 2, 3};

// Plants scattered over a square kilometre around the origin.
std::vector<vegetation_instance_t> plants()
{
    std::vector<vegetation_instance_t> out(PLANTS);
    uint32_t seed = 99;
    for (vegetation_instance_t& plant : out) {
        seed = seed * 1664525u + 1013904223u;
        const float x = float(seed >> 8 & 0xFFFFF) / 1024.0f - 512.0f;
        seed = seed * 1664525u + 1013904223u;
        const float z = float(seed >> 8 & 0xFFFFF) / 1024.0f - 512.0f;
        plant = {vec3_t(x, 0, z), vec3_t(0, 1, 0), 0, 0xFF80FF80u, nullptr};
    }
    return out;
}

batch_geometry_t quad()
{
    batch_geometry_t g;
    g.vertex_count = 4;
    g.index_count = 6;
    g.positions = QUAD;
    g.texcoords = QUAD_UV;
    g.indices = QUAD_INDICES;
    return g;
}

void BM_batch_fill(benchmark::State& state)
{
    engine_api_bind(os_library_open_program());
    const std::vector<vegetation_instance_t> instances = plants();
    const batch_geometry_t model = quad();
    batch_t batch;
    batch.vertex_capacity = PLANTS * 4;
    batch.index_capacity = PLANTS * 6;
    batch.layout();
    const vec3_t camera(3, 1, 2);
    for (auto _ : state) {
        batch.vertex_count = batch.index_count = 0;
        for (const vegetation_instance_t& plant : instances) vegetation_write_instance(&batch, plant, model, camera);
        benchmark::DoNotOptimize(batch.positions);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * PLANTS);
}
BENCHMARK(BM_batch_fill);

// The same vertices written by a plain loop into arrays of its own, reading the model as
// the batch does.
void BM_plain_fill_loop(benchmark::State& state)
{
    const std::vector<vegetation_instance_t> instances = plants();
    const batch_geometry_t model = quad();
    std::vector<float> positions(PLANTS * 12), normals(PLANTS * 12), texcoords(PLANTS * 8);
    std::vector<uint32_t> colours(PLANTS * 4);
    std::vector<uint16_t> indices(PLANTS * 6);
    const vec3_t camera(3, 1, 2);
    for (auto _ : state) {
        uint32_t vertices = 0, written_indices = 0;
        for (const vegetation_instance_t& plant : instances) {
            const float dx = plant.position.x - camera.x, dz = plant.position.z - camera.z;
            const float l = std::sqrt(dx * dx + dz * dz);
            if (l < 1.0f) continue;
            const float a = dx / l, b = dz / l;
            for (uint32_t v = 0; v < model.vertex_count; ++v) {
                const uint32_t at = vertices + v;
                positions[3 * at] = b * model.positions[3 * v] + plant.position.x;
                positions[3 * at + 1] = model.positions[3 * v + 1] + plant.position.y;
                positions[3 * at + 2] = -a * model.positions[3 * v] + plant.position.z;
                normals[3 * at] = plant.normal.x;
                normals[3 * at + 1] = plant.normal.y;
                normals[3 * at + 2] = plant.normal.z;
                texcoords[2 * at] = model.texcoords[2 * v];
                texcoords[2 * at + 1] = model.texcoords[2 * v + 1];
                colours[at] = plant.colour;
            }
            for (uint32_t k = 0; k < model.index_count; ++k)
                indices[written_indices + k] = uint16_t(model.indices[k] + vertices);
            vertices += model.vertex_count;
            written_indices += model.index_count;
        }
        benchmark::DoNotOptimize(positions.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * PLANTS);
}
BENCHMARK(BM_plain_fill_loop);

// Each iteration moves the camera by the benchmark's argument in tenths of a unit (a
// truck at 60 km/h moves 0.28 units a frame at 60 frames a second), so the order left by
// the last one is nearly right for the next.
template <class SORT>
void sort_after_small_moves(benchmark::State& state, SORT sort)
{
    const float move = 0.1f * float(state.range(0));
    std::vector<vegetation_instance_t> instances = plants();
    std::vector<vegetation_instance_t*> order;
    for (vegetation_instance_t& plant : instances) order.push_back(&plant);
    vegetation_sort_full(order.data(), PLANTS, vec3_t());
    unsigned step = 0;
    for (auto _ : state) {
        const vec3_t camera(0.8f * move * float(step % 2), 0, 0.6f * move * float(step % 2));
        ++step;
        sort(order.data(), camera);
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * PLANTS);
}

void BM_sort_repair(benchmark::State& state)
{
    std::vector<vegetation_sort_entry_t> scratch(PLANTS);
    sort_after_small_moves(state, [&scratch](vegetation_instance_t** order, const vec3_t& camera) {
        vegetation_sort_repair(order, PLANTS, camera, scratch.data());
    });
}
BENCHMARK(BM_sort_repair)->Arg(1)->Arg(3)->Arg(6);

void BM_sort_full(benchmark::State& state)
{
    sort_after_small_moves(state, [](vegetation_instance_t** order, const vec3_t& camera) {
        vegetation_sort_full(order, PLANTS, camera);
    });
}
BENCHMARK(BM_sort_full)->Arg(1)->Arg(3)->Arg(6);

}  // namespace
}  // namespace zelvo
