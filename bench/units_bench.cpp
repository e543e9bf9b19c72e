// Speed of the unit text files: writing and loading generated ".kvi" files of 1k, 10k and
// 100k units, all named in one namespace ("city.c000042") and each linking the unit after
// it, so that every link but the last is written before the unit it names. Reported as
// MB/s of file text and units per second; the time of a load is linear when units per
// second stay level from 10k to 100k units. Tearing the loaded units down is not timed.
//
// Beside the load, the same records as JSON (RapidJSON's DOM, from Debian) turned into
// plain objects with their links bound by name: the time of a reader that parses and builds
// as little as a library can.
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "zxcore/testing/memory_file.h"
#include "zxcore/units/unit_declare.h"
#include "zxcore/units/unit_system.h"
#include "zxcore/units/unit_text_load.h"
#include "zxcore/units/unit_text_save.h"

namespace zelvo {

// A unit shaped like the definitions the game loads: texts, numbers, vectors, a small
// array and a link.
class bench_city_u : public unit_t {
    ZX_UNIT(bench_city_u, unit_t);

    string_dyn_t label;
    string_dyn_t model;
    float mass = 0;
    vec3_t position;
    quat_t turn;
    uint32_t count = 0;
    int32_t lane = 0;
    bool lit = false;
    array_dyn_t<float> heights;
    unit_base_t* next = nullptr;
};

ZX_UNIT_DEFINE(bench_city_u,
    ZX_UNIT_ATTR(label, TEXT),
    ZX_UNIT_ATTR(model, TEXT),
    ZX_UNIT_ATTR(mass, REAL),
    ZX_UNIT_ATTR(position, VEC3),
    ZX_UNIT_ATTR(turn, QUAT),
    ZX_UNIT_ATTR(count, UINT32),
    ZX_UNIT_ATTR(lane, INT32),
    ZX_UNIT_ATTR(lit, BOOL),
    ZX_UNIT_ATTR(heights, REAL_ARRAY),
    ZX_UNIT_ATTR(next, LINKED_UNIT));

namespace {

// A file over a string: the reader sees its text, the writer appends to it.
class text_file_t : public memory_file_t {
public:
    text_file_t() { path.assign(string("bench.kvi")); }
};

// The bank and the one unit system of the benchmarks.
struct world_t {
    unit_bank_t bank;
    unit_system_t* system;
    world_t()
    {
        bench_city_u::register_class(bank);
        system = new unit_system_t(bank);
    }
    ~world_t()
    {
        unit_system_t::clean_garbage();
        delete system;
    }
};

world_t& world()
{
    static world_t* instance = new world_t;
    return *instance;
}

// Creates count linked units named city.cNNNNNN; they stay until destroy_units.
std::vector<bench_city_u*> make_units(unsigned count)
{
    std::vector<bench_city_u*> units(count);
    char name[32];
    for (unsigned i = 0; i < count; ++i) {
        units[i] = static_cast<bench_city_u*>(world().system->create_unit(bench_city_u::unit_descriptor));
        units[i]->add_ref();
        std::snprintf(name, sizeof name, "city.c%06u", i);
        units[i]->set_name(string(name));
        units[i]->label.assign(string(name + 5));
        units[i]->mass = 0.5f + float(i % 97) * 1.25f;
        units[i]->position = vec3_t(float(i % 1000), float(i / 1000), 0.1f * float(i % 7));
        units[i]->count = i * 7u;
        std::snprintf(name, sizeof name, "/model/city/house_%u.pmd", i % 40);
        units[i]->model.assign(string(name));
        units[i]->turn.set(vec3_t(0, 1, 0), float(i % 360));
        units[i]->lane = int32_t(i % 5) - 2;
        units[i]->lit = i % 3 == 0;
        for (unsigned h = 0; h < 3; ++h) units[i]->heights.append(2.5f * float(h + i % 4));
    }
    for (unsigned i = 0; i + 1 < count; ++i) {
        units[i]->next = units[i + 1];
        units[i + 1]->add_ref();
    }
    return units;
}

void destroy_units(std::vector<bench_city_u*>& units)
{
    for (bench_city_u* unit : units) {
        unit->destroy();
        unit->release_ref();
    }
    units.clear();
    unit_system_t::clean_garbage();
}

bool write_units(const std::vector<bench_city_u*>& units, text_file_t* file)
{
    unit_save_t writer(*file, UNIT_TRAVERSE_NONE);
    for (bench_city_u* unit : units) writer.add(unit);
    return writer.save(UNIT_PAYLOAD_TEXT);
}

void report(benchmark::State& state, size_t bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    state.counters["file_MB"] = double(bytes) / 1e6;
}

void kvi_write(benchmark::State& state)
{
    std::vector<bench_city_u*> units = make_units(unsigned(state.range(0)));
    text_file_t file;
    write_units(units, &file);
    const size_t bytes = file.bytes.size();
    for (auto _ : state) {
        file.bytes.clear();
        file.position = 0;
        if (!write_units(units, &file)) state.SkipWithError("the write failed");
    }
    destroy_units(units);
    report(state, bytes);
}

void kvi_load(benchmark::State& state)
{
    text_file_t file;
    {
        std::vector<bench_city_u*> units = make_units(unsigned(state.range(0)));
        write_units(units, &file);
        destroy_units(units);
    }
    for (auto _ : state) {
        file.position = 0;
        unit_load_t* reader = new unit_load_t(file, *world().system);
        const auto start = std::chrono::steady_clock::now();
        const bool ok = reader->load();
        const auto stop = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
        if (!ok || reader->get_root_count() != unsigned(state.range(0))) state.SkipWithError("the load failed");
        delete reader;
        unit_system_t::clean_garbage();
    }
    report(state, file.bytes.size());
}

// The JSON records of make_units(count), with every real written to read back exactly.
std::string json_text(unsigned count)
{
    std::string text = "{\"units\":[";
    text.reserve(size_t(count) * 300);
    char record[640];
    for (unsigned i = 0; i < count; ++i) {
        quat_t turn;
        turn.set(vec3_t(0, 1, 0), float(i % 360));
        char next[32] = "null";
        if (i + 1 < count) std::snprintf(next, sizeof next, "\"city.c%06u\"", i + 1);
        const float h = 2.5f * float(i % 4);
        std::snprintf(record, sizeof record,
                      "%s{\"name\":\"city.c%06u\",\"label\":\"c%06u\",\"model\":\"/model/city/house_%u.pmd\","
                      "\"mass\":%.9g,\"position\":[%.9g,%.9g,%.9g],\"turn\":[%.9g,%.9g,%.9g,%.9g],\"count\":%u,"
                      "\"lane\":%d,\"lit\":%s,\"heights\":[%.9g,%.9g,%.9g],\"next\":%s}\n",
                      i ? "," : "", i, i, i % 40, double(0.5f + float(i % 97) * 1.25f), double(float(i % 1000)),
                      double(float(i / 1000)), double(0.1f * float(i % 7)), double(turn.w), double(turn.x),
                      double(turn.y), double(turn.z), i * 7u, int(i % 5) - 2, i % 3 == 0 ? "true" : "false",
                      double(h), double(h + 2.5f), double(h + 5.0f), next);
        text += record;
    }
    return text + "]}";
}

// A record read from JSON.
struct json_city_t {
    std::string name, label, model;
    float mass = 0;
    float position[3] = {};
    float turn[4] = {};
    uint32_t count = 0;
    int32_t lane = 0;
    bool lit = false;
    std::vector<float> heights;
    json_city_t* next = nullptr;
};

void read_reals(const rapidjson::Value& array, float* out, unsigned count)
{
    for (unsigned i = 0; i < count && i < array.Size(); ++i) out[i] = array[i].GetFloat();
}

// Parses the text and builds the records; false for a text that does not parse.
bool json_load(const std::string& text, std::vector<std::unique_ptr<json_city_t>>* out)
{
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    if (document.HasParseError() || !document.IsObject()) return false;
    const rapidjson::Value& units = document["units"];
    std::unordered_map<std::string, json_city_t*> by_name;
    std::vector<const char*> links;
    out->reserve(units.Size());
    links.reserve(units.Size());
    for (const rapidjson::Value& record : units.GetArray()) {
        auto city = std::make_unique<json_city_t>();
        city->name.assign(record["name"].GetString(), record["name"].GetStringLength());
        city->label.assign(record["label"].GetString(), record["label"].GetStringLength());
        city->model.assign(record["model"].GetString(), record["model"].GetStringLength());
        city->mass = record["mass"].GetFloat();
        read_reals(record["position"], city->position, 3);
        read_reals(record["turn"], city->turn, 4);
        city->count = record["count"].GetUint();
        city->lane = record["lane"].GetInt();
        city->lit = record["lit"].GetBool();
        for (const rapidjson::Value& height : record["heights"].GetArray()) city->heights.push_back(height.GetFloat());
        const rapidjson::Value& next = record["next"];
        links.push_back(next.IsString() ? next.GetString() : nullptr);
        by_name.emplace(city->name, city.get());
        out->push_back(std::move(city));
    }
    for (size_t i = 0; i < links.size(); ++i) {
        if (!links[i]) continue;
        auto found = by_name.find(links[i]);
        (*out)[i]->next = found == by_name.end() ? nullptr : found->second;
    }
    return true;
}

void json_load(benchmark::State& state)
{
    const std::string text = json_text(unsigned(state.range(0)));
    for (auto _ : state) {
        std::vector<std::unique_ptr<json_city_t>> cities;
        const auto start = std::chrono::steady_clock::now();
        const bool ok = json_load(text, &cities);
        const auto stop = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
        if (!ok || cities.size() != size_t(state.range(0))) state.SkipWithError("the JSON did not load");
    }
    report(state, text.size());
}

}  // namespace

BENCHMARK(kvi_write)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(kvi_load)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(json_load)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace zelvo
