// Speed of definition files: reading a 10 MiB ".def" file of the tree into a pool, reading
// 1 and 10 MiB of the same text from memory beside RapidJSON's DOM (from Debian) of the same
// objects turned into plain objects, and key lookups among 100,000 entries of one object
// beside std::unordered_map on the same keys, which end in numbers as the system's array
// keys do ("wheel03", "slot120").
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zxcore/files/ufs.h"
#include "zxshared/def/def_obj.h"
#include "zxshared/def/def_pool.h"
#include "zxshared/host_api/host_api.h"

namespace {

using namespace zelvo;

constexpr size_t FILE_BYTES = 10u << 20;
constexpr unsigned ENTRY_COUNT = 100000;

void* heap_alloc(size_t size)
{
    return std::malloc(size ? size : 1);
}
void* heap_realloc(void* block, size_t size)
{
    return std::realloc(block, size ? size : 1);
}
void heap_free(void* block)
{
    std::free(block);
}

// The library's system heap on the C runtime.
void bind_heap()
{
    host_api::mem_sys_alloc = &heap_alloc;
    host_api::mem_sys_realloc = &heap_realloc;
    host_api::mem_sys_free = &heap_free;
}

// Definition text of objects shaped like world definitions: a base, numbers, texts and a
// nested object each, until the text holds at least bytes.
std::string make_text(size_t bytes, unsigned* objects = nullptr)
{
    std::string text = "def vehicle_base {\r\n\tmass:\"1000\"\r\n\tdef engine {\r\n\t\tpower:\"90\"\r\n\t}\r\n}\r\n";
    char object[512];
    unsigned i = 0;
    for (; text.size() < bytes; ++i) {
        std::snprintf(object, sizeof object,
                      "def truck%06u:vehicle_base {\r\n"
                      "\tname:\"Truck number %u, a long hauler\"\r\n"
                      "\tmass:\"%u\"\r\n"
                      "\twheel00:\"< 1.5 0 -2.25 >\"\r\n"
                      "\twheel01:\"< -1.5 0 -2.25 >\"\r\n"
                      "\tdescription:\"@@truck_desc_%u@@ with its cab, trailer hitch and fuel tank\"\r\n"
                      "\tdef engine {\r\n"
                      "\t\tpower:\"%u\"\r\n"
                      "\t\ttorque_curve:\"0.2 0.6 1.0 0.9 0.7\"\r\n"
                      "\t}\r\n"
                      "}\r\n",
                      i, i, 8000 + i % 9000, i, 200 + i % 400);
        text += object;
    }
    if (objects) *objects = i;
    return text;
}

// A temporary folder mounted at "/bench" holding the text as "/bench/big.def".
class bench_tree_t {
public:
    explicit bench_tree_t(const std::string& text)
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/zx_def_bench_XXXXXX";
        if (!mkdtemp(pattern.data())) return;
        root_ = pattern;
        FILE* out = std::fopen(file().c_str(), "wb");
        if (!out) return;
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
        device_ = ufs_mount(FS_DEVICE_DIRECTORY, root_.c_str(), "/bench", true, 100);
    }
    ~bench_tree_t()
    {
        ufs_unmount(device_);
        std::remove(file().c_str());
        rmdir(root_.c_str());
    }
    bool is_mounted() const { return device_ != nullptr; }

private:
    std::string file() const { return root_ + "/big.def"; }

    std::string root_;
    ufs_device_t* device_ = nullptr;
};

// Each read goes into a new pool; taking the pool down is not timed.
void def_read_file_10mib(benchmark::State& state)
{
    bind_heap();
    const std::string text = make_text(FILE_BYTES);
    bench_tree_t tree(text);
    if (!tree.is_mounted()) return state.SkipWithError("no temporary folder");
    for (auto _ : state) {
        def_pool_t* pool = new def_pool_t;
        const bool is_read = pool->read_from_file("/bench/big.def");
        state.PauseTiming();
        delete pool;
        state.ResumeTiming();
        if (!is_read) return state.SkipWithError("the text did not read");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// Each read from memory goes into a new pool; taking the pool down is not timed.
void def_read_memory(benchmark::State& state)
{
    bind_heap();
    const std::string text = make_text(size_t(state.range(0)) << 20);
    for (auto _ : state) {
        def_pool_t* pool = new def_pool_t;
        const bool is_read = pool->read_from(text.data(), text.size(), "");
        state.PauseTiming();
        delete pool;
        state.ResumeTiming();
        if (!is_read) return state.SkipWithError("the text did not read");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// The first count objects of make_text as JSON: {"name": {"base": ..., "entries": {...},
// "children": {...}}}.
std::string make_json(unsigned count)
{
    std::string text = "{\"vehicle_base\":{\"entries\":{\"mass\":\"1000\"},\"children\":{\"engine\":"
                       "{\"entries\":{\"power\":\"90\"}}}}";
    char object[512];
    for (unsigned i = 0; i < count; ++i) {
        std::snprintf(object, sizeof object,
                      ",\n\"truck%06u\":{\"base\":\"vehicle_base\",\"entries\":{"
                      "\"name\":\"Truck number %u, a long hauler\",\"mass\":\"%u\","
                      "\"wheel00\":\"< 1.5 0 -2.25 >\",\"wheel01\":\"< -1.5 0 -2.25 >\","
                      "\"description\":\"@@truck_desc_%u@@ with its cab, trailer hitch and fuel tank\"},"
                      "\"children\":{\"engine\":{\"entries\":{\"power\":\"%u\","
                      "\"torque_curve\":\"0.2 0.6 1.0 0.9 0.7\"}}}}",
                      i, i, 8000 + i % 9000, i, 200 + i % 400);
        text += object;
    }
    return text + "}";
}

// A definition object read from JSON: its base's name, its entries by key, its children.
struct json_def_t {
    std::string base;
    std::unordered_map<std::string, std::string> entries;
    std::unordered_map<std::string, std::unique_ptr<json_def_t>> children;
};

std::unique_ptr<json_def_t> copy_of(const json_def_t& object)
{
    auto copy = std::make_unique<json_def_t>();
    copy->base = object.base;
    copy->entries = object.entries;
    for (const auto& [name, child] : object.children) copy->children.emplace(name, copy_of(*child));
    return copy;
}

// Builds the objects of a JSON object; an object with a base takes the base's entries and
// children that it does not have itself, as a definition pool's reader does.
void build_objects(const rapidjson::Value& objects, std::unordered_map<std::string, std::unique_ptr<json_def_t>>* out)
{
    for (const auto& member : objects.GetObject()) {
        auto object = std::make_unique<json_def_t>();
        const rapidjson::Value& value = member.value;
        if (value.HasMember("entries")) {
            for (const auto& entry : value["entries"].GetObject())
                object->entries.emplace(std::string(entry.name.GetString(), entry.name.GetStringLength()),
                                        std::string(entry.value.GetString(), entry.value.GetStringLength()));
        }
        if (value.HasMember("children")) build_objects(value["children"], &object->children);
        if (value.HasMember("base")) {
            object->base.assign(value["base"].GetString(), value["base"].GetStringLength());
            auto base = out->find(object->base);
            if (base != out->end()) {
                for (const auto& entry : base->second->entries) object->entries.emplace(entry);
                for (const auto& [name, child] : base->second->children) {
                    if (!object->children.count(name)) object->children.emplace(name, copy_of(*child));
                }
            }
        }
        out->emplace(std::string(member.name.GetString(), member.name.GetStringLength()), std::move(object));
    }
}

void json_read_memory(benchmark::State& state)
{
    unsigned count = 0;
    make_text(size_t(state.range(0)) << 20, &count);
    const std::string text = make_json(count);
    for (auto _ : state) {
        auto* objects = new std::unordered_map<std::string, std::unique_ptr<json_def_t>>;
        rapidjson::Document document;
        document.Parse(text.data(), text.size());
        const bool is_read = !document.HasParseError() && document.IsObject();
        if (is_read) build_objects(document, objects);
        state.PauseTiming();
        delete objects;
        state.ResumeTiming();
        if (!is_read) return state.SkipWithError("the JSON did not parse");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

std::vector<std::string> make_keys()
{
    std::vector<std::string> keys;
    keys.reserve(ENTRY_COUNT);
    char key[32];
    for (unsigned i = 0; i < ENTRY_COUNT; ++i) {
        std::snprintf(key, sizeof key, "slot%02u", i);
        keys.emplace_back(key);
    }
    return keys;
}

// The keys in a fixed random order, so that lookups do not follow insertion.
std::vector<const std::string*> lookup_order(const std::vector<std::string>& keys)
{
    std::vector<const std::string*> order;
    for (const std::string& key : keys) order.push_back(&key);
    std::shuffle(order.begin(), order.end(), std::mt19937(12345));
    return order;
}

void def_obj_get_value(benchmark::State& state)
{
    bind_heap();
    const std::vector<std::string> keys = make_keys();
    def_obj_t object(nullptr);
    for (const std::string& key : keys) object.set_value(key.c_str(), "value");
    const std::vector<const std::string*> order = lookup_order(keys);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(object.get_value(order[i]->c_str()));
        if (++i == order.size()) i = 0;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void unordered_map_find(benchmark::State& state)
{
    const std::vector<std::string> keys = make_keys();
    std::unordered_map<std::string, std::string> map;
    for (const std::string& key : keys) map[key] = "value";
    const std::vector<const std::string*> order = lookup_order(keys);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(*order[i]));
        if (++i == order.size()) i = 0;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

}  // namespace

BENCHMARK(def_read_file_10mib)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(def_read_memory)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(json_read_memory)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(def_obj_get_value);
BENCHMARK(unordered_map_find);
