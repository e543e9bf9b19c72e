// Speed of the world's spatial queries over its item trees: a box query around a vehicle
// (query_box with a 6 x 4 x 12 m box) and the geometry walk of the visibility pass
// (update_visibility, looking along -z from the middle with the draw distance of 550 m),
// over 10,000 items of 2 to 20 m placed at random over a square field (the argument: its
// side in metres), each beside a linear scan that tests the same hulls against every
// item's bounds. Both report the items they reached, which match. The walk tests each tree
// node against the view volume of the farthest item class below it (here every item has
// class 0: the 550 m volume), takes the items of a node inside it without testing the
// nodes below, and builds each item it reaches, timing the short steps in groups; the linear pass builds and times each item (one clock reading a step) over a scan
// of every item.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "game/management/base_ctrl_unit.h"
#include "game/world/items/kdop_item.h"
#include "tools/mapgen/map_world.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/render/matrix_stack.h"
#include "zxshared/render/view_stack.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

// A geometry item that counts what the queries ask of it.
class bench_item_u : public kdop_item_u {
    ZX_UNIT(bench_item_u, kdop_item_u);

    int32_t get_tree_index() const override { return 0; }
    void ensure_collision() override { ++touched; }
    void build_segments(bool) override { ++touched; }

    static inline unsigned touched = 0;
};

ZX_UNIT_DEFINE(bench_item_u);

namespace {

constexpr unsigned ITEMS = 10000;
const vec3_t VEHICLE_HALF(3.0f, 2.0f, 6.0f);

map_world_t* tools_world = nullptr;
std::vector<vec3_t> probes;  // the vehicles' positions

float next_unit(uint32_t* seed)
{
    *seed = *seed * 1664525u + 1013904223u;
    return float(*seed >> 8) / float(1u << 24);
}

float field_of_world = 0.0f;

// The world of the field's items; the tools' world is made once for the program (the core
// is started by the benchmark main) and filled again when the field changes.
base_ctrl_u* bench_world(float field)
{
    if (!tools_world) {
        tools_world = new map_world_t;
        bench_item_u::register_class(unit_system_t::get_default()->get_bank());
    }
    base_ctrl_u* world = tools_world->world();
    if (field == field_of_world) return world;
    field_of_world = field;
    tools_world->clear();
    probes.clear();
    const float FIELD = field;
    uint32_t seed = 7;
    for (unsigned i = 0; i < ITEMS; ++i) {
        bench_item_u* item = static_cast<bench_item_u*>(bench_item_u::create_instance(unit_system_t::get_default()));
        const vec3_t at((next_unit(&seed) - 0.5f) * FIELD, 0.0f, (next_unit(&seed) - 0.5f) * FIELD);
        const float size = 2.0f + 18.0f * next_unit(&seed);
        item->bounds.set_box(at - vec3_t(size, 1, size) * 0.5f, at + vec3_t(size, 1, size) * 0.5f);
        item->add_ref();
        item->set_owned(true);
        world->items.append(item);
    }
    world->rebuild_item_trees();
    for (unsigned i = 0; i < 256; ++i)
        probes.push_back(vec3_t((next_unit(&seed) - 0.5f) * FIELD, 0.0f, (next_unit(&seed) - 0.5f) * FIELD));
    gfx_view_reset();
    viewport_t view;
    view.rect = rect_t{0.0f, 800.0f, 600.0f, 0.0f};
    view.fov = 90.0f;
    gfx_view_push(&view);
    gfx_camera_reset();
    return world;
}

unsigned linear_scan(const base_ctrl_u* world, const kdop_t& hull)
{
    unsigned reached = 0;
    for (unsigned i = 0; i < world->items.count; ++i)
        if (kdop_overlaps(static_cast<const kdop_item_u*>(world->items.data[i])->bounds, hull)) ++reached;
    return reached;
}

void BM_query_box_tree(benchmark::State& state)
{
    base_ctrl_u* world = bench_world(float(state.range(0)));
    size_t probe = 0;
    bench_item_u::touched = 0;
    for (auto _ : state) {
        world->query_box(probes[probe++ % probes.size()], VEHICLE_HALF);
        world->query_time = 0.0f;
    }
    state.counters["reached"] = benchmark::Counter(double(bench_item_u::touched), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_query_box_tree)->Arg(4000)->Arg(16000);

void BM_query_box_linear(benchmark::State& state)
{
    base_ctrl_u* world = bench_world(float(state.range(0)));
    size_t probe = 0;
    unsigned reached = 0;
    for (auto _ : state) {
        const vec3_t& at = probes[probe++ % probes.size()];
        kdop_t hull;
        hull.set_box(at - VEHICLE_HALF, at + VEHICLE_HALF);
        reached += linear_scan(world, hull);
        benchmark::DoNotOptimize(reached);
    }
    state.counters["reached"] = benchmark::Counter(double(reached), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_query_box_linear)->Arg(4000)->Arg(16000);

void BM_geometry_walk_tree(benchmark::State& state)
{
    base_ctrl_u* world = bench_world(float(state.range(0)));
    bench_item_u::touched = 0;
    for (auto _ : state) {
        world->query_time = 0.0f;
        world->update_visibility();
    }
    state.counters["reached"] = benchmark::Counter(double(bench_item_u::touched), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_geometry_walk_tree)->Arg(4000)->Arg(16000);

void BM_geometry_walk_linear(benchmark::State& state)
{
    base_ctrl_u* world = bench_world(float(state.range(0)));
    world->update_view_volumes();
    unsigned reached = 0;
    for (auto _ : state) {
        const kdop_t* inner = world->view_volumes[WORLD_INNER_VOLUMES];
        for (unsigned i = 0; i < world->items.count; ++i) {
            const kdop_item_u* item = static_cast<const kdop_item_u*>(world->items.data[i]);
            if (kdop_overlaps(item->bounds, inner[base_ctrl_u::view_class_of(item)])) ++reached;
        }
        benchmark::DoNotOptimize(reached);
    }
    state.counters["reached"] = benchmark::Counter(double(reached), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_geometry_walk_linear)->Arg(4000)->Arg(16000);

void BM_geometry_pass_linear(benchmark::State& state)
{
    base_ctrl_u* world = bench_world(float(state.range(0)));
    world->update_view_volumes();
    bench_item_u::touched = 0;
    for (auto _ : state) {
        world->query_time = 0.0f;
        const kdop_t* inner = world->view_volumes[WORLD_INNER_VOLUMES];
        double last_ms = world->query_clock();
        for (unsigned i = 0; i < world->items.count; ++i) {
            kdop_item_u* item = static_cast<kdop_item_u*>(world->items.data[i]);
            if (!kdop_overlaps(item->bounds, inner[base_ctrl_u::view_class_of(item)])) continue;
            item->build_segments(world->query_time > world->query_budget);
            const double now_ms = world->query_clock();
            world->query_time += float(now_ms - last_ms);
            last_ms = now_ms;
        }
    }
    state.counters["reached"] = benchmark::Counter(double(bench_item_u::touched), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_geometry_pass_linear)->Arg(4000)->Arg(16000);

}  // namespace
}  // namespace zelvo

#pragma GCC visibility pop
