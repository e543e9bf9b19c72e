// Speed of a road's surface build: a 1 km city road with a median, painted markings (a
// double centre line, edge lines and lane dividers) and kerbs on a gentle curve, built
// stand-alone into a fresh segment (sizing, one block, every row of every strip, the
// indices, the vertex greys, the protos and the spheres), as the road does when it comes
// into view.
#include <benchmark/benchmark.h>

#include "game/management/base_ctrl_unit.h"
#include "game/management/resource_server_unit.h"
#include "game/management/value_noise.h"
#include "game/world/network/node_item.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/road_item.h"
#include "game/world/roads/road_surface_build.h"
#include "game/world/segments/segment.h"
#include "host/gfx_front.h"
#include "tools/mapgen/map_world.h"
#include "zxcore/units/unit_system.h"

#pragma GCC visibility push(hidden)

namespace zelvo {
namespace {

// The world of one road; made once for the program (the core is started by the benchmark
// main).
struct road_world_t {
    map_world_t tools;
    road_look_t look;
    road_item_u* road = nullptr;
    resource_server_u* data = nullptr;

    road_world_t()
    {
        gfx_register();
        noise_tables_acquire();
        base_ctrl_u* world = tools.world();
        if (!world->resource_server) world->create_resource_server();
        data = static_cast<resource_server_u*>(world->resource_server);
        // Half width 3.5 m, median 1.5 m, u 0 to 1, edge lines of style 1, a double centre
        // line and lane dividers.
        look.real1 = 3.5f;
        look.real2 = 1.5f;
        look.real4 = 1.0f;
        look.int1 = 1;
        look.int2 = 1;
        look.lanes = 2;
        look.flags = ROAD_LOOK_FLAG_B;
        data->road_looks = world_records_t<road_look_t>{&look, 1};
        unit_system_t* system = unit_system_t::get_default();
        node_item_u* nodes[2];
        const vec3_t at[2] = {vec3_t(0, 0, 0), vec3_t(980, 0, 150)};
        const vec3_t heading[2] = {vec3_t(1, 0, 0), normalized(vec3_t(1, 0, 0.35f))};
        for (unsigned i = 0; i < 2; ++i) {
            nodes[i] = static_cast<node_item_u*>(node_item_u::create_instance(system));
            nodes[i]->add_ref();
            nodes[i]->set_owned(true);
            nodes[i]->position = at[i];
            nodes[i]->direction = heading[i];
            world->nodes.append(nodes[i]);
        }
        road = static_cast<road_item_u*>(road_item_u::create_instance(system));
        road->add_ref();
        road->set_owned(true);
        world->items.append(road);
        road->item_flags = ROAD_CITY;
        road->set_nodes(nodes[0], nodes[1]);
    }
    ~road_world_t()
    {
        data->road_looks = world_records_t<road_look_t>{};
        tools.clear();
        noise_tables_release();
        gfx_unregister();
    }
};

road_world_t* bench_world()
{
    static road_world_t* world = new road_world_t;
    return world;
}

void BM_road_surface_build(benchmark::State& state)
{
    road_world_t* world = bench_world();
    uint64_t vertices = 0;
    for (auto _ : state) {
        auto* segment = new segment_t(false);
        if (!build_road_surface_segment(segment, world->road, true)) state.SkipWithError("the build failed");
        for (uint32_t slot = 0; slot < segment->proto_count; ++slot) vertices += segment->vertex_counts[slot];
        delete segment;
    }
    state.counters["length_m"] = world->road->length;
    state.counters["vertices"] = double(vertices) / double(state.iterations() ? state.iterations() : 1);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_road_surface_build)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelvo

#pragma GCC visibility pop
