// libFuzzer target of the point item records (cities, cut planes, movers, areas without
// weather, mission, service and quest points).
//
// The first byte of the input chooses the class (modulo 7: city, cut plane, mover, area
// without weather, mission point, service point, quest point); the
// rest is the item's map record from the common part on, as the map loader hands it to the
// item's load. The items load in a small world of the host (the scheduler, the memory
// manager and the shared library, the game's table bound to this program) with a world
// controller whose node array holds four nodes and two empty slots. Checked on every input:
//   - neither the load nor the refresh, the editor lines, the motion or the save crashes,
//     reads outside the record or the item's arrays (the sanitizers) or leaks;
//   - every node an item holds stands in the world's node array, which never grows;
//   - an item that loads saves a record again, and that record loads again.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "game/engine_api.h"
#include "game/game_vars.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/current_controller.h"
#include "game/render/support/debug_lines.h"
#include "game/world/items/kdop_item.h"
#include "game/world/network/node_item.h"
#include "game/world/points/city_item.h"
#include "game/world/points/cut_plane_item.h"
#include "game/world/points/mission_point_item.h"
#include "game/world/points/mover_item.h"
#include "game/world/points/no_weather_item.h"
#include "game/world/points/quest_point_item.h"
#include "game/world/points/services_item.h"
#include "host/mm_manager.h"
#include "host/mm_proc.h"
#include "host/process_list.h"
#include "host/sys_clock.h"
#include "platform/os/os_library.h"
#include "zxcore/testing/memory_file.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/common/common_usystem.h"
#include "zxshared/zxshared_entry.h"

namespace zelvo {
namespace {

constexpr unsigned LIVE_NODES = 4;
constexpr unsigned EMPTY_SLOTS = 2;
constexpr unsigned POINT_KINDS = 7;

bool is_ready = false;
base_ctrl_u* world = nullptr;

void machine_of_64_mib(size_t* total_physical, size_t* available_physical, size_t* total_virtual,
                       size_t* available_virtual)
{
    *total_physical = *available_physical = *total_virtual = *available_virtual = size_t(64) << 20;
}

// Releases the world and ends every process before the program's static pools go, so
// that the leak check at exit finds everything released.
void world_stop()
{
    unit_base_t::release_owned(world);
    world = nullptr;
    unit_system_t::clean_garbage();
    set_current_controller(nullptr);
    common_destroy_usystem();
    process_terminate_all();
    for (int frame = 0; frame < 50 && process_frame() != 0; ++frame) {}
    zxshared_shutdown();
}

// The node array as every input finds it: LIVE_NODES nodes along x, then empty slots.
void reset_nodes()
{
    while (world->nodes.count) {
        unit_base_t* node = world->nodes.data[world->nodes.count - 1];
        world->nodes.resize(world->nodes.count - 1);
        unit_base_t::release_owned(node);
    }
    for (unsigned i = 0; i < LIVE_NODES; ++i) {
        node_item_u* node = static_cast<node_item_u*>(node_item_u::create_instance(unit_system_t::get_default()));
        node->position = vec3_t(10.0f * float(i), 0, float(i % 2));
        node->add_ref();
        node->set_owned(true);
        world->nodes.append(node);
    }
    world->nodes.resize(LIVE_NODES + EMPTY_SLOTS);
}

bool world_start()
{
    fuzz_start();
    zxshared_init(os_library_open_program());
    engine_api_bind(os_library_open_program());
    process_list_init();
    sys_clocks_create();
    mm_set_mem_info_source(machine_of_64_mib);
    mm_proc_start();
    zxshared_startup();
    if (!common_create_usystem()) return false;
    unit_bank_t& bank = unit_system_t::get_default()->get_bank();
    for (auto reg : {&kdop_item_u::register_class, &node_item_u::register_class, &city_item_u::register_class,
                     &cut_plane_item_u::register_class, &mover_item_u::register_class,
                     &no_weather_item_u::register_class, &mission_point_item_u::register_class,
                     &services_item_u::register_class, &quest_point_item_u::register_class})
        reg(bank);
    g_view_dist.set("1.0");
    world = static_cast<base_ctrl_u*>(base_ctrl_u::create_instance(unit_system_t::get_default()));
    world->add_ref();
    std::atexit(world_stop);
    return true;
}

kdop_item_u* new_item(uint8_t kind)
{
    const unit_descriptor_t* descriptors[POINT_KINDS] = {
        &city_item_u::unit_descriptor,          &cut_plane_item_u::unit_descriptor,
        &mover_item_u::unit_descriptor,         &no_weather_item_u::unit_descriptor,
        &mission_point_item_u::unit_descriptor, &services_item_u::unit_descriptor,
        &quest_point_item_u::unit_descriptor};
    return static_cast<kdop_item_u*>(
        unit_system_t::create_unit(unit_system_t::get_default(), *descriptors[kind % POINT_KINDS]));
}

bool holds_world_nodes(const kdop_item_u* item)
{
    for (uint32_t i = 0; i < item->get_node_count(); ++i) {
        const node_item_u* node = item->get_node(i);
        if (!node) continue;
        bool found = false;
        for (unsigned k = 0; k < world->nodes.count; ++k) found = found || world->nodes.data[k] == node;
        if (!found) return false;
    }
    return true;
}

}  // namespace
}  // namespace zelvo

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zelvo::is_ready = zelvo::world_start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelvo;
    if (!is_ready || size == 0 || size > 4096) return 0;
    reset_nodes();
    memory_file_t file;
    file.bytes.assign(data + 1, data + size);
    kdop_item_u* item = new_item(data[0]);
    const bool is_loaded = item->load(&file, 0);
    if (world->nodes.count != LIVE_NODES + EMPTY_SLOTS || !holds_world_nodes(item)) std::abort();
    item->after_load();
    item->refresh();
    item->draw_debug();
    if (data[0] % POINT_KINDS == 2) static_cast<mover_item_u*>(item)->step(0.25);
    if (data[0] % POINT_KINDS == 3) static_cast<no_weather_item_u*>(item)->contains(vec3_t(1, 0, 1));
    if (data[0] % POINT_KINDS == 5) {
        auto* point = static_cast<services_item_u*>(item);
        point->build_segments(false);
        point->draw_extras();
        point->on_segment_released();
    }
    if (data[0] % POINT_KINDS == 6) {
        auto* point = static_cast<quest_point_item_u*>(item);
        point->on_activate();
        point->start_mission();
    }
    if (data[0] % POINT_KINDS == 4) {
        auto* point = static_cast<mission_point_item_u*>(item);
        point->assign_nearest_city();
        point->is_available();
        point->on_segment_released();
    }
    debug_lines_clear();
    if (is_loaded) {
        // Numbered as the controller numbers them before a save.
        for (unsigned k = 0; k < world->nodes.count; ++k)
            if (world->nodes.data[k]) static_cast<node_item_u*>(world->nodes.data[k])->save_index = k;
        memory_file_t saved;
        if (!item->save(&saved) || saved.bytes.size() < 4) std::abort();
        saved.position = 4;
        kdop_item_u* again = new_item(data[0]);
        if (!again->load(&saved, 0)) std::abort();
        unit_base_t::discard(again);
    }
    unit_base_t::discard(item);
    unit_system_t::clean_garbage();
    return 0;
}
