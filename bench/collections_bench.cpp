// Speed of the pooled containers beside their standard counterparts: byte-keyed hash
// insert and find against std::unordered_map (path and unit-name keys, 100 to 10,000 of
// them), list push and pop against std::list, and array appends against std::vector, on
// the same keys and counts.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/collections/list.h"
#include "zxcore/collections/vptrhash.h"
#include "zxcore/collections/vptrlist.h"

namespace {

using namespace zelvo;

// Keys shaped like the ones the system hashes: file paths with numbers in them, and unit
// names numbered in one namespace.
std::vector<std::string> path_keys(size_t count)
{
    // The result depends only on the count, so every benchmark given the same count and key maker
    // works on identical keys.
    std::vector<std::string> keys;
    keys.reserve(count);
    char text[64];
    for (size_t i = 0; i < count; ++i) {
        // The multiplier leaves 427799 modulo the prime 1000003, so with a 64-bit size_t indices
        // 0, 1, 2, 3 give part_0, part_427799, part_855598, part_283394. Keys stay distinct for
        // counts up to 1000003, yet neighbours do not share a numeric order.
        std::snprintf(text, sizeof text, "/def/vehicle/part_%zu.sii", i * 2654435761u % 1000003u);
        keys.emplace_back(text);
    }
    return keys;
}

std::vector<std::string> unit_name_keys(size_t count)
{
    std::vector<std::string> keys;
    keys.reserve(count);
    char text[64];
    for (size_t i = 0; i < count; ++i) {
        // Padding to five digits gives each key the same 11 characters of length for the counts
        // used here: index 42 becomes "city.c00042". Up to 10,000 keys, only the last four
        // characters differ.
        std::snprintf(text, sizeof text, "city.c%05zu", i);
        keys.emplace_back(text);
    }
    return keys;
}

// Lets one benchmark body run on either key set; BENCHMARK_CAPTURE passes the maker as the extra
// argument.
typedef std::vector<std::string> (*key_maker_t)(size_t count);

// Times a table's whole life: it starts empty in each iteration, so growth during the puts and the
// destructor are measured along with the finds. The keys are made before the loop and stay out of
// the figure.
void vptrhash_put_find(benchmark::State& state, key_maker_t make_keys)
{
    const std::vector<std::string> keys = make_keys(size_t(state.range(0)));
    for (auto _ : state) {
        vptrhash_t hash;
        // The table's own address is merely a handy non-null value to store; the keys are what
        // matters.
        for (size_t i = 0; i < keys.size(); ++i) hash.put(keys[i].data(), unsigned(keys[i].size()), &hash);
        for (const std::string& key : keys) benchmark::DoNotOptimize(hash.find(key.data(), unsigned(key.size())));
    }
    // One item is a key, put once and found once: with 100 keys an iteration counts 100 items for
    // 200 operations.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void unordered_map_put_find(benchmark::State& state, key_maker_t make_keys)
{
    const std::vector<std::string> keys = make_keys(size_t(state.range(0)));
    for (auto _ : state) {
        // Built inside the loop like the pooled table, so both pay for growth and teardown; here
        // each insert also copies the key into a string.
        std::unordered_map<std::string, void*> map;
        for (const std::string& key : keys) map[key] = &map;
        for (const std::string& key : keys) benchmark::DoNotOptimize(map.find(key));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The table is filled once before timing, so only lookups count. Each key is present and asked for
// in insertion order, so misses are not measured.
void vptrhash_find(benchmark::State& state, key_maker_t make_keys)
{
    const std::vector<std::string> keys = make_keys(size_t(state.range(0)));
    vptrhash_t hash;
    for (const std::string& key : keys) hash.put(key.data(), unsigned(key.size()), &hash);
    for (auto _ : state) {
        for (const std::string& key : keys) benchmark::DoNotOptimize(hash.find(key.data(), unsigned(key.size())));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void unordered_map_find(benchmark::State& state, key_maker_t make_keys)
{
    const std::vector<std::string> keys = make_keys(size_t(state.range(0)));
    std::unordered_map<std::string, void*> map;
    for (const std::string& key : keys) map[key] = &map;
    for (auto _ : state) {
        for (const std::string& key : keys) benchmark::DoNotOptimize(map.find(key));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void list_push_pop(benchmark::State& state)
{
    const int count = int(state.range(0));
    // Lives across iterations; equal numbers of pushes and pops leave it empty for the next one.
    list_t<int> list(1024);
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) list.push_back(i);
        for (int i = 0; i < count; ++i) list.pop_front();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void std_list_push_pop(benchmark::State& state)
{
    const int count = int(state.range(0));
    std::list<int> list;
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) list.push_back(i);
        for (int i = 0; i < count; ++i) list.pop_front();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void vptrlist_append_remove(benchmark::State& state)
{
    const int count = int(state.range(0));
    // Declared before the list, which holds to its address, so that it is destroyed after the
    // list.
    bmem_manager_t pool;
    vptrlist_t list;
    list.init_mm(256, &pool);
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) list.append(&list);
        for (int i = 0; i < count; ++i) benchmark::DoNotOptimize(list.remove_first());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void std_list_of_pointers(benchmark::State& state)
{
    const int count = int(state.range(0));
    std::list<void*> list;
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) list.push_back(&list);
        for (int i = 0; i < count; ++i) {
            // pop_front returns nothing, so the value is read first to match remove_first, which
            // hands it back.
            benchmark::DoNotOptimize(list.front());
            list.pop_front();
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void array_dyn_append(benchmark::State& state)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        // A new array each iteration, with no capacity reserved, so the cost of growing from empty
        // is part of the figure.
        array_dyn_t<int> array;
        for (int i = 0; i < count; ++i) array.append(i);
        benchmark::DoNotOptimize(array.data);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void vector_push_back(benchmark::State& state)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        std::vector<int> array;
        for (int i = 0; i < count; ++i) array.push_back(i);
        benchmark::DoNotOptimize(array.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

// The second argument becomes part of the reported name, as in "vptrhash_put_find/paths/100". Keep
// the counts equal within a pair, or the rows no longer compare.
BENCHMARK_CAPTURE(vptrhash_put_find, paths, path_keys)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK_CAPTURE(unordered_map_put_find, paths, path_keys)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK_CAPTURE(vptrhash_find, paths, path_keys)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK_CAPTURE(unordered_map_find, paths, path_keys)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK_CAPTURE(vptrhash_put_find, unit_names, unit_name_keys)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK_CAPTURE(unordered_map_put_find, unit_names, unit_name_keys)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK_CAPTURE(vptrhash_find, unit_names, unit_name_keys)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK_CAPTURE(unordered_map_find, unit_names, unit_name_keys)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(list_push_pop)->Arg(1000);
BENCHMARK(std_list_push_pop)->Arg(1000);
BENCHMARK(vptrlist_append_remove)->Arg(1000);
BENCHMARK(std_list_of_pointers)->Arg(1000);
BENCHMARK(array_dyn_append)->Arg(1000);
BENCHMARK(vector_push_back)->Arg(1000);
