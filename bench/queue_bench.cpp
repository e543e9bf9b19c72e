// Render queues: 10,000 protos a frame queued through their material's effect
// (gfx_queue_proto), rendered with a two-pass effect into a context that does nothing (the
// host's graphics functions are empty here) and flushed. Reported per proto; the counter
// "grows" counts the frames after the first whose queue had to grow its storage (0: steady
// frames allocate nothing).
#include <benchmark/benchmark.h>

#include <vector>

#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/effect/effect.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/render/material.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {

// A plain effect: its passes are base passes.
class bench_effect_u : public effect_u {
    ZX_UNIT(bench_effect_u, effect_u);

    effect_pass_u* create_pass(const string&) override { return nullptr; }
};
ZX_UNIT_DEFINE(bench_effect_u);

namespace {

constexpr unsigned PROTO_COUNT = 10000;

// A resident item holding a material, outside any manager.
class bench_item_t : public c_item_t {
public:
    explicit bench_item_t(material_t* material) : c_item_t(nullptr)
    {
        data = material;
        size = sizeof(material_t);
        flags = C_ITEM_RESIDENT | C_ITEM_NO_LRU;
        ref_count = 1;
    }
    void lru_enter() override {}
    void lru_leave() override {}
    void lru_touch() override {}
    void destroy() override {}
};

unit_bank_t bank;
unit_system_t* units = nullptr;

void no_context(r_context_t*) {}
void no_item(r_context_t*, c_item_t*) {}

// The graphics functions the queue and the passes call, doing nothing.
void bind_empty_graphics()
{
    host_api::get_engine_usystem = [] { return units; };
    host_api::gfx_begin_statechange = no_context;
    host_api::gfx_end_statechange = no_context;
    host_api::gfx_draw = [](r_context_t*, uintptr_t) {};
    host_api::gfx_render_state = no_item;
    host_api::gfx_vertex_shader = no_item;
    host_api::gfx_fragment_shader = no_item;
    host_api::gfx_vertex_stream = [](r_context_t*, const r_vertex_stream_t*) {};
    host_api::gfx_index_stream = [](r_context_t*, const r_index_stream_t*) {};
    host_api::gfx_uniform = [](r_context_t*, c_item_t*, unsigned, int, const float*) {};
    host_api::gfx_sampler_object = [](r_context_t*, c_item_t*, c_item_t*, int) {};
}

void queue_frame(benchmark::State& state)
{
    bench_effect_u::register_class(bank);
    units = new unit_system_t(bank);
    bind_empty_graphics();
    auto* effect = static_cast<effect_u*>(unit_system_t::create_unit(units, bench_effect_u::unit_descriptor));
    effect->add_ref();
    for (int i = 0; i < 2; ++i) {
        owner_ptr_t<effect_pass_u> pass(effect->create_pass_unit(effect_pass_u::unit_descriptor));
        effect->passes.append(std::move(pass));
    }
    r_queue_t* queue = gfx_queue_alloc();
    effect->queue = queue;
    material_t material;
    material.effect = effect;
    bench_item_t item(&material);
    array_dyn_t<unit_base_t*> parameter_packets;
    std::vector<r_proto_t> protos(PROTO_COUNT);
    for (r_proto_t& proto : protos) {
        proto.material = &item;
        item.add_ref();
        proto.parameter_packets = &parameter_packets;
    }

    int64_t grows = 0;
    bool is_first = true;
    for (auto _ : state) {
        r_proto_t** storage = queue->data;
        for (r_proto_t& proto : protos) gfx_queue_proto(&proto);
        if (!is_first && queue->data != storage) ++grows;
        is_first = false;
        gfx_queue_render(nullptr, queue);
        gfx_queue_flush(queue);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * PROTO_COUNT);
    state.counters["grows"] = double(grows);

    for (r_proto_t& proto : protos) proto.material = nullptr;
    effect->queue = nullptr;
    gfx_queue_free(queue);
    material.effect = nullptr;
    effect->destroy();
    effect->release_ref();
    unit_system_t::clean_garbage();
    delete units;
    units = nullptr;
}

}  // namespace
}  // namespace zelvo

BENCHMARK(zelvo::queue_frame)->Unit(benchmark::kMicrosecond);
