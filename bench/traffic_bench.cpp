// Speed of the traffic's AI step: 50 vehicles in the four lanes of a two-way ring road of
// 29 items of 100 m (2.9 km) closed by a two-exit junction prefab through which every lane
// goes on, so that the vehicles drive round for as long as the benchmark runs. A step moves
// the queues, gives one vehicle its look-ahead and road class, and drives every vehicle
// (obstacles, the fuzzy speed control, lane changes, lights). The counter "per_vehicle"
// is the time of one vehicle's share of a step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/management/base_ctrl_unit.h"
#include "game/management/resource_server_unit.h"
#include "game/management/world_def_records.h"
#include "game/traffic/traffic_unit.h"
#include "game/world/network/node_item.h"
#include "game/world/prefabs/prefab_item.h"
#include "game/world/prefabs/testing/prefab_desc_writer.h"
#include "game/world/roads/road_item.h"
#include "game/world/segments/segment.h"
#include "tools/mapgen/map_world.h"
#include "zxcore/files/ufs.h"
#include "zxcore/runtime/random.h"
#include "zxcore/units/unit_system.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

namespace {

// Thirty nodes bound only 29 roads, since the step from the last node back to the first is left
// open for the junction.
constexpr unsigned RING_NODES = 30;
constexpr float ITEM_LENGTH = 100.0f;

// The junction: curves 0 and 2 from exit 0 to exit 1 (lanes 1 and 2), 1 and 3 back.
std::string junction_descriptor()
{
    prefab_desc_spec_t spec;
    spec.exits.push_back(prefab_test_exit(vec3_t(10, 0, 0), vec3_t(-1, 0, 0), 0));
    spec.exits.push_back(prefab_test_exit(vec3_t(-10, 0, 0), vec3_t(1, 0, 0), 0));
    // Even curves run from exit 0 to exit 1 and odd ones back, two lanes each way. Curve 3, for
    // example, starts at exit 1, ends at exit 0 and takes lane index 3 / 2 = 1.
    for (uint32_t c = 0; c < 4; ++c) {
        prefab_curve_t curve;
        const bool forward = c % 2 == 0;
        curve.start = spec.exits[forward ? 0 : 1].position;
        curve.end = spec.exits[forward ? 1 : 0].position;
        curve.length = 20.0f;
        // The exits lie 20 m apart along x, so dividing by the length gives a unit tangent: (-20,
        // 0, 0) / 20 = (-1, 0, 0) for a forward curve.
        curve.start_tangent = curve.end_tangent = (curve.end - curve.start) * (1.0f / 20.0f);
        // The bit is the number of the exit the curve ends at, plus one: 1 << 2 = 4 for forward
        // curves, 1 << 1 = 2 for the others.
        curve.exit_mask = 1u << ((forward ? 1 : 0) + 1);
        for (uint32_t& id : curve.next) id = PREFAB_NO_CURVE;
        for (uint32_t& id : curve.siblings) id = PREFAB_NO_CURVE;
        spec.curves.push_back(curve);
        const uint32_t lane = c / 2;
        // A curve is entered twice, at the exit it starts from and at the exit it ends at; the two
        // entries must name the same curve.
        spec.exits[forward ? 0 : 1].lanes[lane] = c;
        spec.exits[forward ? 1 : 0].ending[lane] = c;
    }
    return prefab_desc_write(spec);
}

// Owns the tools' world and the roads' segments; the road, prefab and traffic pointers are plain
// references to units that are counted by add_ref.
struct ring_t {
    std::unique_ptr<map_world_t> tools;
    std::string folder;
    ufs_device_t* device = nullptr;
    std::vector<std::unique_ptr<segment_t>> segments;
    std::vector<road_item_u*> roads;
    prefab_item_u* prefab = nullptr;
    traffic_u* traffic = nullptr;
};

// Built by the first run and kept for the later ones, because the library calls a benchmark
// function several times while it settles the iteration count.
ring_t* ring = nullptr;

node_item_u* add_node(base_ctrl_u* world, const vec3_t& at, const vec3_t& direction)
{
    auto* node = static_cast<node_item_u*>(node_item_u::create_instance(unit_system_t::get_default()));
    node->position = at;
    node->direction = direction;
    // Taken before the append, so the saved index equals the node's place in the world's array.
    node->save_index = world->nodes.count;
    node->add_ref();
    node->set_owned(true);
    world->nodes.append(node);
    return node;
}

// Makes an item of class T and appends it to the world, its saved index being its place there. The
// caller still has to set nodes, length and the rest.
template <class T>
T* add_item(base_ctrl_u* world)
{
    auto* item = static_cast<T*>(T::create_instance(unit_system_t::get_default()));
    item->save_index = world->items.count;
    item->add_ref();
    item->set_owned(true);
    world->items.append(item);
    return item;
}

bool build_ring()
{
    ring = new ring_t;
    ring->tools = std::make_unique<map_world_t>();
    if (!ring->tools->is_ready()) return false;
    base_ctrl_u* world = ring->tools->world();
    unit_system_t* system = unit_system_t::get_default();
    traffic_u::register_class(system->get_bank());

    // A writable array, because mkdtemp replaces the X's in place with the name it made.
    char pattern[] = "/tmp/zx_traffic_bench_XXXXXX";
    if (!mkdtemp(pattern)) return false;
    ring->folder = pattern;
    const std::string bytes = junction_descriptor();
    FILE* file = fopen((ring->folder + "/junction.pdd").c_str(), "wb");
    if (!file) return false;
    fwrite(bytes.data(), 1, bytes.size(), file);
    // Closing flushes the descriptor to disk, so it is complete before the folder is mounted and
    // the prefab list reads it.
    fclose(file);
    ring->device = ufs_mount(FS_DEVICE_DIRECTORY, string(ring->folder.c_str()), string("/benchprefab"), false, 650);
    std::string error;
    if (!ring->tools->set_prefab_list({"/benchprefab/junction.pdd"}, &error)) return false;
    auto* server = static_cast<resource_server_u*>(world->resource_server);
    server->road_looks.data = new road_look_t[1];
    server->road_looks.count = 1;
    server->road_looks[0].real1 = 3.5f;
    server->road_looks[0].real2 = 0.5f;
    server->road_looks[0].lanes = 2;

    // The circumference is 30 * 100 = 3000 m, which gives a radius of about 477.5 m and 100 m of
    // arc between neighbouring nodes.
    const float radius = float(RING_NODES) * ITEM_LENGTH / 6.2831853f;
    std::vector<node_item_u*> nodes;
    for (unsigned i = 0; i < RING_NODES; ++i) {
        const float a = 6.2831853f * float(i) / float(RING_NODES);
        // The direction is the tangent of the circle, a unit vector at right angles to the radius:
        // node 0 lies at (477.5, 0, 0) and points along (0, 0, 1).
        nodes.push_back(add_node(world, vec3_t(radius * std::cos(a), 0, radius * std::sin(a)),
                                 vec3_t(-std::sin(a), 0, std::cos(a))));
    }
    for (unsigned i = 0; i + 1 < RING_NODES; ++i) {
        road_item_u* road = add_item<road_item_u>(world);
        road->road_type = 0;
        road->set_nodes(nodes[i], nodes[i + 1]);
        road->length = ITEM_LENGTH;
        road->road_id = 1;
        // The segment is allocated on its own, so the raw pointer the road keeps stays valid when
        // the vector grows.
        ring->segments.push_back(std::make_unique<segment_t>(false));
        road->segment = ring->segments.back().get();
        ring->roads.push_back(road);
    }
    ring->prefab = add_item<prefab_item_u>(world);
    ring->prefab->prefab = 0;
    node_item_u* last = nodes.back();
    node_item_u* first = nodes.front();
    // The prefab starts at the ring's last node and ends at its first, in line with the forward
    // curves from exit 0 to exit 1. Links are set on both sides, prefab to node and node to
    // prefab.
    ring->prefab->nodes[0].set(last);
    last->forward_edge.set(ring->prefab);
    ring->prefab->nodes[1].set(first);
    first->backward_edge.set(ring->prefab);

    ring->traffic = static_cast<traffic_u*>(traffic_u::create_instance(system));
    ring->traffic->add_ref();
    ring->traffic->set_owned(true);
    ring->traffic->load_colors_and_models();
    for (road_item_u* road : ring->roads) ring->traffic->add_road_item(road);
    ring->traffic->add_prefab(ring->prefab);
    return true;
}

// 50 vehicles spread over the four lanes, every 13 vehicles of a lane 220 m apart.
void fill_ring(traffic_u* traffic)
{
    while (traffic->active_count > 0) traffic->remove_vehicle(traffic->active_list[0]);
    // A fixed seed, set again at each refill, starts every fill from the same random state.
    v_seed(1);
    const int32_t lanes[] = {1, 2, -1, -2};
    for (unsigned i = 0; i < TRAFFIC_POOL_SIZE; ++i) {
        traffic_vehicle_t* v = traffic->take_vehicle();
        const int32_t lane = lanes[i % 4];
        // Four vehicles in a row share a road, one in each lane, and the next four start two roads
        // on: vehicles 0 to 3 take road 0, vehicles 4 to 7 road 2, vehicle 49 road 24.
        road_item_u* road = ring->roads[(i / 4) * 2 % ring->roads.size()];
        v->item.set(road);
        v->lane = lane;
        v->base_speed = v->speed = v->target_speed = 15.0f + float(i % 7);
        v->length_measure = 25.0f;
        // The class goes with the lane: even vehicles have lanes 1 and -1 and class 1, odd ones
        // lanes 2 and -2 and class 2.
        v->speed_class = 1 + i % 2;
        // The road is handed only the vehicle here, so its item and lane have to be set before
        // these calls.
        road->get_lane_offsets(v);
        road->begin_path(v);
        v->distance = 30.0f + float(i % 3) * 20.0f;
        // With speed and step both zero, advance_path can settle the vehicle at its distance
        // without driving it on; the real speed is put back afterwards.
        const float speed = v->speed;
        v->speed = 0.0f;
        road->advance_path(v, 0.0f);
        v->speed = speed;
        // All three placements start equal, so nothing is left of the slot's earlier use to
        // interpolate from.
        v->current = v->previous = v->interpolated = placement_t(v->position, v->orientation);
        traffic->insert_vehicle(v, road, lane, v->t);
    }
}

void BM_traffic_ai_step(benchmark::State& state)
{
    if (!ring && !build_ring()) {
        state.SkipWithError("the ring road could not be built");
        return;
    }
    traffic_u* traffic = ring->traffic;
    fill_ring(traffic);
    double active = 0.0;
    for (auto _ : state) {
        traffic->ai_step();
        active += traffic->active_count;
        // A step that loses a vehicle would make later steps cheaper, so the whole ring is
        // refilled with the clock stopped. The active count is summed before that and therefore
        // shows the loss.
        if (traffic->active_count < TRAFFIC_POOL_SIZE) {
            state.PauseTiming();
            fill_ring(traffic);
            state.ResumeTiming();
        }
    }
    state.counters["active"] = benchmark::Counter(active, benchmark::Counter::kAvgIterations);
    // The rate is vehicles per second and kInvert turns it into seconds per vehicle: a step of 100
    // us over 50 vehicles reads as 2 us.
    state.counters["per_vehicle"] =
        benchmark::Counter(double(state.iterations()) * TRAFFIC_POOL_SIZE,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

}  // namespace zelvo

BENCHMARK(zelvo::BM_traffic_ai_step)->Unit(benchmark::kMicrosecond);
