// Speed of the memory manager beside the standard counterparts: allocating and freeing
// pool blocks of random sizes (16 B to 64 KiB, and small blocks of 16 to 256 B, each with a
// window of 1,024 live blocks) against malloc and free on the same sequences, and finding 1,000 and 10,000 named items by name against
// std::unordered_map over the same names.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/mm_manager.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/resource/resource_unit.h"

namespace zelvo {

// Times a pool allocator and a lookup by name against malloc and std::unordered_map on equal
// inputs. Two step lists, built once from a fixed seed, feed both allocation benchmarks, which
// first fill their live blocks and then free and refill one slot a step. The lookup benchmarks
// take their names from one generator and walk them in order, searching for names they have just
// entered. Setup and teardown stand outside the state loops and are not timed. bench_resource_u
// adds no members of its own; its descriptor is what the named items are obtained with.
class bench_resource_u : public resource_unit_u {
    ZX_UNIT(bench_resource_u, resource_unit_u);
};

ZX_UNIT_DEFINE(bench_resource_u);

}  // namespace zelvo

namespace {

using namespace zelvo;

constexpr size_t LIVE_BLOCKS = 1024;
constexpr size_t STEPS = 1 << 16;
// Even 1,024 live blocks of 64 KiB come to 64 MiB, less than half of these 150 MiB, which leaves
// room for fragmentation.
constexpr size_t POOL_SIZE = 150u << 20;

// The slot freed and the size allocated in each step: sizes from 16 to 16 + spread - 1 bytes.
struct churn_t {
    std::vector<unsigned> slots;
    std::vector<size_t> sizes;
    explicit churn_t(size_t spread) : slots(STEPS), sizes(STEPS)
    {
        std::mt19937 random(2024);
        for (size_t i = 0; i < STEPS; ++i) {
            // Slot and size are drawn in turn from one generator, so an extra draw here would
            // change the steps after it.
            slots[i] = unsigned(random() % LIVE_BLOCKS);
            sizes[i] = 16 + random() % spread;
        }
    }
};

// 16 B to 64 KiB.
const churn_t& mixed_churn()
{
    // random() % 65521 gives 0 to 65520, so the largest size is 16 + 65520 = 65536.
    static const churn_t instance(64 * 1024 - 15);
    return instance;
}

// 16 to 256 B.
const churn_t& small_churn()
{
    static const churn_t instance(241);
    return instance;
}

void pool_alloc_free(benchmark::State& state, const churn_t& (*make_steps)())
{
    const churn_t& steps = make_steps();
    unit_bank_t bank;
    unit_system_t units(bank);
    // Declared before the manager, so the buffer behind the pool outlives it.
    std::vector<unsigned char> memory(POOL_SIZE);
    mm_manager_t manager(&units);
    manager.add_pool(memory.data(), memory.size());
    std::vector<void*> live(LIVE_BLOCKS);
    for (size_t i = 0; i < LIVE_BLOCKS; ++i) live[i] = manager.allocate_block(steps.sizes[i], nullptr);
    size_t step = 0;
    for (auto _ : state) {
        // A reference, so the new block takes the freed one's place in live and the count stays at
        // 1,024.
        void*& slot = live[steps.slots[step]];
        manager.free_block(slot);
        slot = manager.allocate_block(steps.sizes[step], nullptr);
        benchmark::DoNotOptimize(slot);
        step = (step + 1) % STEPS;
    }
    // The blocks go back before their pool is removed.
    for (void* block : live) manager.free_block(block);
    manager.remove_pool(memory.data());
    state.SetItemsProcessed(state.iterations());
}

void malloc_free(benchmark::State& state, const churn_t& (*make_steps)())
{
    const churn_t& steps = make_steps();
    std::vector<void*> live(LIVE_BLOCKS);
    for (size_t i = 0; i < LIVE_BLOCKS; ++i) live[i] = std::malloc(steps.sizes[i]);
    size_t step = 0;
    for (auto _ : state) {
        void*& slot = live[steps.slots[step]];
        std::free(slot);
        slot = std::malloc(steps.sizes[step]);
        benchmark::DoNotOptimize(slot);
        step = (step + 1) % STEPS;
    }
    for (void* block : live) std::free(block);
    state.SetItemsProcessed(state.iterations());
}

// Resource names as the system asks for them.
std::vector<std::string> make_names(size_t count)
{
    std::vector<std::string> names;
    char text[64];
    for (size_t i = 0; i < count; ++i) {
        // The factor is no multiple of the prime 1000003, so the numbers differ for up to that
        // many names while their order is scattered: 0, 427799, 855598, 283394 for i = 0 to 3.
        std::snprintf(text, sizeof text, "/def/vehicle/part_%zu.sii", i * 2654435761u % 1000003u);
        names.emplace_back(text);
    }
    return names;
}

void items_find(benchmark::State& state)
{
    const std::vector<std::string> names = make_names(size_t(state.range(0)));
    unit_bank_t bank;
    unit_system_t units(bank);
    mm_manager_t manager(&units);
    for (const std::string& name : names) manager.obtain(5, name.c_str(), &bench_resource_u::unit_descriptor, 0);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager.find(names[i].c_str()));
        if (++i == names.size()) i = 0;
    }
    manager.destroy_all();
    unit_system_t::clean_garbage();
    state.SetItemsProcessed(state.iterations());
}

void unordered_map_find(benchmark::State& state)
{
    const std::vector<std::string> names = make_names(size_t(state.range(0)));
    std::unordered_map<std::string, void*> map;
    // The value is just a non-null pointer; the benchmark does not read it.
    for (const std::string& name : names) map[name] = &map;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(names[i]));
        if (++i == names.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK_CAPTURE(pool_alloc_free, mixed, mixed_churn);
BENCHMARK_CAPTURE(malloc_free, mixed, mixed_churn);
BENCHMARK_CAPTURE(pool_alloc_free, small, small_churn);
BENCHMARK_CAPTURE(malloc_free, small, small_churn);
BENCHMARK(items_find)->Arg(1000)->Arg(10000);
BENCHMARK(unordered_map_find)->Arg(1000)->Arg(10000);
