/*
 * Builds and takes down the game state the showroom tests run in, and offers helpers to refill the
 * truck storage and to turn a view item's data into a component. Set-up goes from the global
 * packets to the controller with its storages, then to the physics scene the controller borrows.
 * Teardown goes back the other way and copes with a set-up that stopped halfway, since a failed
 * ASSERT returns early and leaves the later parts null.
 */
#include "game/ui/showroom/tests/showroom_world.h"

#include <gtest/gtest.h>

#include "game/game_proc.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/menu_ctrl_unit.h"
#include "game/management/world_physics.h"
#include "game/physics/ode_server.h"
#include "game/physics/physics_scene.h"
#include "game/render/packets/global_packets.h"
#include "game/ui/showroom/ui_comp_model.h"
#include "game/ui/showroom/ui_comp_vehicle.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_storage.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

void showroom_world_parts_t::set_up(game_proc_t* process)
{
    ASSERT_TRUE(create_global_packets());
    unit_system_t* system = unit_system_t::get_default();
    process->set_controller(is_menu ? menu_ctrl_make(system, false) : game_ctrl_make(system));
    controller = static_cast<base_ctrl_u*>(current_controller());
    ASSERT_NE(controller, nullptr);
    controller->load_unit_directories();
    controller->create_truck_storage();
    controller->create_trailer_storage();
    ASSERT_NE(controller->truck_storage, nullptr);
    ASSERT_GT(controller->truck_storage->get_count(), 0u);
    ASSERT_NE(controller->trailer_storage, nullptr);
    ASSERT_GT(controller->trailer_storage->get_count(), 0u);
    server = std::make_unique<ode_physics_server_t>();
    scene = server->create_scene(1.0f);
    ASSERT_NE(scene, nullptr);
    world_physics_set_up(scene);
    controller->physics_scene = scene;
}

void showroom_world_parts_t::tear_down(game_proc_t* process)
{
    unit_system_t::clean_garbage();
    // The controller lets go of the scene before the process drops the controller, and the scene
    // is deleted before the server that created it.
    if (controller) controller->physics_scene = nullptr;
    if (process) process->set_controller(nullptr);
    controller = nullptr;
    unit_system_t::clean_garbage();
    set_current_controller(nullptr);
    delete scene;
    scene = nullptr;
    server.reset();
    destroy_global_packets();
}

void showroom_set_trucks(base_ctrl_u* controller, const std::vector<showroom_entry_t>& entries)
{
    vehicle_storage_u* storage = controller->truck_storage;
    ASSERT_NE(storage, nullptr);
    const unsigned before = storage->get_count();
    ASSERT_GT(before, 0u);
    unit_base_t* sample = storage->get_vehicle(0);
    // The copies are appended while the old entries still stand, because the sample is one of them
    // and would go with them.
    for (const showroom_entry_t& e : entries) {
        auto* copy = static_cast<base_vehicle_data_u*>(sample->clone());
        ASSERT_NE(copy, nullptr);
        copy->set_owned(true);
        copy->add_ref();
        copy->name = e.name;
        copy->game_points = e.game_points;
        storage->vehicles.append(copy);
    }
    // Index 0 is removed each time as the rest move down: one old truck and two entries give 1,
    // then 3, then 2.
    for (unsigned i = 0; i < before; ++i) {
        unit_base_t* entry = storage->vehicles.data[0];
        storage->vehicles.remove(0);
        unit_base_t::release_owned(entry);
    }
}

ui_comp_model_t* showroom_room_of(void* data)
{
    // The static_cast is unchecked, so data must point to an entity_base_t; the dynamic_cast then
    // tells the kinds apart.
    return data ? dynamic_cast<ui_comp_model_t*>(static_cast<entity_base_t*>(data)) : nullptr;
}

ui_comp_vehicle_t* showroom_turntable_of(void* data)
{
    return data ? dynamic_cast<ui_comp_vehicle_t*>(static_cast<entity_base_t*>(data)) : nullptr;
}

}  // namespace zelvo
