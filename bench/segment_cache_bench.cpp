// Speed of the world segment cache: inserting 1,000 segments of 4 slots (one insertion a
// frame, as the controller runs it, here all of them back to back), and a frame of index
// refills after 100 segments were shown or hidden.
#include <benchmark/benchmark.h>

#include <vector>

#include "game/engine_api.h"
#include "game/world/items/kdop_item.h"
#include "game/world/segments/segment.h"
#include "game/world/segments/segment_cache.h"
#include "game/world/segments/segment_proto.h"
#include "host/gfx_front.h"
#include "platform/os/os_library.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/render/r_proto.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

// Builds a synthetic world once per benchmark and drives a segment cache with it directly, with no
// renderer behind it. Items and segments are made in pairs at the same index, and an item hands
// out its segment through get_segment, so the cache calls here need only the item. One benchmark
// fills a new cache in each iteration, and the other fills one cache and then keeps flipping the
// visible flag of its segments. The world must outlive its caches, because the items, segments and
// packet sets belong to it.
class bench_item_u : public kdop_item_u {
    ZX_UNIT(bench_item_u, kdop_item_u);

    segment_t* get_segment() const override { return segment; }

    // Set by world_t and not owned here; the segment is deleted through the world's own list.
    segment_t* segment = nullptr;
};

ZX_UNIT_DEFINE(bench_item_u);

namespace {

constexpr uint32_t SEGMENTS = 1000;
constexpr uint32_t SLOTS = 4;
constexpr uint32_t VERTICES = 16;   // a 4 x 4 grid a slot
constexpr uint32_t INDICES = 54;    // its 9 quads
constexpr uint32_t TOGGLES = 100;   // segments shown or hidden a frame

// A world of segments whose four slots fall into four batches (one packet set each).
struct world_t {
    unit_bank_t bank;
    unit_system_t* system = nullptr;
    // One set per slot, shared by that slot's proto in every segment. The protos keep the address
    // of these arrays, so the world must stay in place while segments exist.
    array_dyn_t<unit_base_t*> sets[SLOTS];
    std::vector<bench_item_u*> items;
    std::vector<segment_t*> segments;

    world_t()
    {
        // Has to come first, as the segment blocks below are allocated through engine_api_table.
        engine_api_bind(os_library_open_program());
        gfx_register();
        kdop_item_u::register_class(bank);
        bench_item_u::register_class(bank);
        segment_cache_u::register_class(bank);
        system = new unit_system_t(bank);
        // A single null entry gives each set a length of one instead of leaving it empty.
        for (uint32_t s = 0; s < SLOTS; ++s) sets[s].append(nullptr);
        for (uint32_t i = 0; i < SEGMENTS; ++i) {
            auto* item = static_cast<bench_item_u*>(bench_item_u::create_instance(system));
            item->add_ref();
            auto* segment = new segment_t(true);
            // Called without a segment or block, this only yields the size of the header arrays;
            // the second call below sets the segment's pointers into the real block.
            const size_t layout = segment_layout_block(nullptr, nullptr, SLOTS, 0);
            const size_t bytes = layout + SLOTS * (VERTICES * sizeof(segment_vertex_t) + INDICES * sizeof(uint16_t));
            segment->block = engine_api_table.mem_sys_alloc(bytes);
            segment_layout_block(segment, segment->block, SLOTS, 0);
            auto* vertices = reinterpret_cast<segment_vertex_t*>(static_cast<uint8_t*>(segment->block) + layout);
            // The block holds the header arrays, then the vertices of all four slots, then all
            // their indices. Slot 2 thus starts at vertex 32 and index 108.
            auto* indices = reinterpret_cast<uint16_t*>(vertices + SLOTS * VERTICES);
            for (uint32_t s = 0; s < SLOTS; ++s) {
                segment_vertex_t* v = vertices + s * VERTICES;
                for (uint32_t k = 0; k < VERTICES; ++k)
                    v[k] = segment_vertex_t{vec3_t(float(k % 4), 0, float(k / 4)), vec3_t(0, 1, 0), 0xFFFFFFFF, 0, 0};
                uint16_t* out = indices + s * INDICES;
                for (uint32_t q = 0; q < 9; ++q) {
                    // First corner of quad q in a grid 4 vertices wide. Quad 4 gives 1 * 4 + 1 = 5
                    // and the triangles 5, 9, 6 and 6, 9, 10; quad 8 ends at 15, the slot's last
                    // vertex. Indices count from the slot's own first vertex.
                    const uint16_t a = uint16_t(q / 3 * 4 + q % 3);
                    const uint16_t quad[6] = {a, uint16_t(a + 4), uint16_t(a + 1), uint16_t(a + 1), uint16_t(a + 4),
                                              uint16_t(a + 5)};
                    for (uint32_t k = 0; k < 6; ++k) out[q * 6 + k] = quad[k];
                }
                segment->vertex_data[s] = v;
                segment->vertex_counts[s] = VERTICES;
                segment->index_data[s] = out;
                segment->index_counts[s] = INDICES;
                segment->protos[s] = make_segment_proto(segment, s, nullptr, 0);
                if (segment->protos[s]) segment->protos[s]->parameter_packets = &sets[s];
            }
            segment->flags |= SEGMENT_VISIBLE;
            item->segment = segment;
            items.push_back(item);
            segments.push_back(segment);
        }
    }
    ~world_t()
    {
        // Segments go while the packet sets their protos point to are still alive, and the unit
        // system goes only after the released items have been collected.
        for (segment_t* segment : segments) delete segment;
        for (bench_item_u* item : items) unit_base_t::release_link(item);
        unit_system_t::clean_garbage();
        delete system;
        gfx_unregister();
    }
};

segment_cache_u* new_cache(world_t& world)
{
    auto* cache = static_cast<segment_cache_u*>(segment_cache_u::create_instance(world.system));
    cache->add_ref();
    return cache;
}

void insert_all(segment_cache_u* cache, world_t& world)
{
    // Everything is queued first, then update runs until the queue is empty, so the loop ends only
    // if update keeps taking items off it.
    for (bench_item_u* item : world.items) cache->add_pending(item);
    while (!cache->get_pending().is_empty()) cache->update();
}

void BM_segment_cache_insert(benchmark::State& state)
{
    world_t world;
    for (auto _ : state) {
        segment_cache_u* cache = new_cache(world);
        insert_all(cache, world);
        benchmark::DoNotOptimize(cache->get_batches().count);
        // Emptying and releasing the cache is kept out of the measured time. The items leave the
        // cache but stay alive in the world, ready for the next iteration's new cache.
        state.PauseTiming();
        for (bench_item_u* item : world.items) cache->remove_item(item);
        unit_base_t::release_link(cache);
        unit_system_t::clean_garbage();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * SEGMENTS);
}
BENCHMARK(BM_segment_cache_insert)->Unit(benchmark::kMillisecond);

void BM_segment_cache_visibility_frame(benchmark::State& state)
{
    world_t world;
    segment_cache_u* cache = new_cache(world);
    insert_all(cache, world);
    // The renderer fills each batch's vertices once, which leaves the batches unchanged.
    for (segment_batch_t* batch : cache->get_batches()) batch->changed = false;
    uint32_t next = 0;
    for (auto _ : state) {
        for (uint32_t k = 0; k < TOGGLES; ++k) {
            segment_t* segment = world.segments[next];
            // The flag is flipped before the call, so the cache sees the new state.
            segment->flags ^= SEGMENT_VISIBLE;
            cache->update_item(world.items[next]);
            // 7 and 1000 share no factor, so the walk reaches every segment before it repeats one.
            // The first frame toggles 0, 7, up to 693 and the next starts at 700; ten frames hide
            // all segments and ten more show them again.
            next = (next + 7) % SEGMENTS;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * TOGGLES);
    for (bench_item_u* item : world.items) cache->remove_item(item);
    unit_base_t::release_link(cache);
}
BENCHMARK(BM_segment_cache_visibility_frame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelvo

#pragma GCC visibility pop
