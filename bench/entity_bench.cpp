// Speed of an entity process's frame: the pass over 10,000 awake entities with empty
// handlers (handler and pin output each), inside the host's scheduler with the entities'
// items from its memory manager. The figure is the time per entity; the goal is under 50 ns.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "host/mm_proc.h"
#include "host/process_list.h"
#include "host/sys_clock.h"
#include "platform/os/os_library.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/entity/entity.h"
#include "zxshared/entity/entity_proc.h"
#include "zxshared/entity/entity_reg.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/resource/c_item_lock.h"
#include "zxshared/zxshared_entry.h"

namespace {

using namespace zelvo;

constexpr unsigned ENTITY_COUNT = 10000;

const entity_reg_t plain_class = entity_reg_of<entity_t>("bench.plain");

void machine_of_48_mib(size_t* total_physical, size_t* available_physical, size_t* total_virtual,
                       size_t* available_virtual)
{
    *total_physical = *available_physical = *total_virtual = *available_virtual = size_t(48) << 20;
}

// The scheduler with the memory manager, the shared library and one entity process of
// ENTITY_COUNT awake entities, each in an item of its own as the UI makes single entities.
class entity_world_t {
public:
    entity_world_t()
    {
        zxshared_init(os_library_open_program());
        process_list_init();
        sys_clocks_create();
        mm_set_mem_info_source(machine_of_48_mib);
        mm_proc_start();
        zxshared_startup();
        entity_register(&plain_class);
        process = new entity_proc_t(10);
        process->set_name("entities");
        process_add(process, nullptr);
        for (unsigned i = 0; i < ENTITY_COUNT; ++i) spawn();
    }
    ~entity_world_t()
    {
        while (const vptrlist_node_t* node = process->get_awake().get_head())
            process->entity_destroy(static_cast<c_item_t*>(node->value));
        process_terminate_all();
        for (int frame = 0; frame < 10 && process_frame() != 0; ++frame) {}
        zxshared_shutdown();
        sys_clocks_destroy();
        mm_set_mem_info_source(nullptr);
        unit_system_t::clean_garbage();
    }

    entity_proc_t* process;

private:
    void spawn()
    {
        c_item_t* item = process->alloc_eitem();
        if (!item) return;
        item->entity_class = &plain_class;
        process->entity_insert(item);
        void* memory = item->server->allocate_item_data(item, plain_class.client_size);
        c_item_lock(item);
        entity_t* entity = static_cast<entity_t*>(entity_create(&plain_class, false, memory));
        entity->owner = process;
        entity->server = 0;
        entity->own_item = item;
        c_item_unlock(item);
        process->entity_wakeup(item);
    }
};

void entity_frame_pass(benchmark::State& state)
{
    entity_world_t world;
    if (world.process->get_awake().get_count() != ENTITY_COUNT) {
        state.SkipWithError("the entities could not be made");
        return;
    }
    for (auto _ : state) world.process->handler();
    state.SetItemsProcessed(int64_t(state.iterations()) * ENTITY_COUNT);
    state.counters["per_entity"] = benchmark::Counter(
        double(ENTITY_COUNT), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(entity_frame_pass)->Unit(benchmark::kMicrosecond);

}  // namespace
