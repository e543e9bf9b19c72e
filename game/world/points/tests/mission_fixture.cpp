/*
 * Builds and takes down the game world of the mission tests. SetUp registers the unit classes and
 * replaces the base fixture's world with a game controller whose mission manager borrows the
 * test's truck and job maker. The helpers then fill it with companies, cargos, steps and points.
 * The units they name stay alive through references kept in units_, and each point listed by the
 * manager carries one more. TearDown works inwards: window, current mission, point list, links
 * between units, items, nodes and finally the units.
 */
#include "mission_fixture.h"

#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/missions/base_mission_ctrl.h"
#include "game/management/missions/mission_manager.h"
#include "game/unit_directory.h"
#include "game/vehicle/vehicle_data.h"
#include "zxcore/runtime/random.h"

namespace zelvo {

void add_link(array_dyn_t<unit_base_t*>* links, unit_base_t* unit)
{
    links->append(unit);
}

void mission_test::SetUp()
{
    points_test::SetUp();
    // The classes have to be registered before become_game, which creates a mission manager from
    // one of them.
    for (auto reg : {&mission_point_item_u::register_class, &test_quest_item_u::register_class,
                     &company_data_u::register_class, &cargo_data_u::register_class, &chat_data_u::register_class,
                     &trailer_vehicle_data_u::register_class, &mission_manager_u::register_class,
                     &base_mission_ctrl_u::register_class})
        ASSERT_TRUE(reg(bank));
    become_game();
    v_seed(1);
}

void mission_test::TearDown()
{
    mission_item_u::close_window();
    if (missions) missions->destroy_current_mission();
    clear_points();
    // The link arrays are no attributes here: empty them before the units go.
    for (unit_base_t* unit : units_) {
        if (auto* owner = dynamic_cast<company_data_u*>(unit)) {
            owner->out_cargos.clear();
            owner->in_cargos.clear();
            owner->initial_chat.clear();
        } else if (auto* chat = dynamic_cast<chat_data_u*>(unit)) {
            chat->positive_nexts.clear();
            chat->negative_nexts.clear();
        } else if (auto* load = dynamic_cast<cargo_data_u*>(unit)) {
            // The trailer is in units_ as well and is released there through its own entry.
            load->trailer = nullptr;
        }
    }
    // Items and nodes go before the units they reference.
    release_owned_units(&world->items);
    release_owned_units(&world->nodes);
    for (unit_base_t* unit : units_) {
        // A test may have destroyed a unit itself. Only living ones are destroyed here, but the
        // fixture's reference is given back in both cases.
        if (unit->is_alive()) unit->destroy();
        unit_base_t::release_link(unit);
    }
    units_.clear();
    points_test::TearDown();
}

void mission_test::become_game()
{
    // Must come first, while the old mission manager and its list still exist. The old world is
    // then released and collected before the new one takes its place.
    clear_points();
    unit_base_t::release_owned(world);
    unit_system_t::clean_garbage();
    auto* game = static_cast<game_ctrl_u*>(game_ctrl_u::create_instance(system));
    world = game;
    world->add_ref();
    set_current_controller(world);
    missions = static_cast<mission_manager_u*>(mission_manager_u::create_instance(system));
    game->mission_manager = missions;
    // The truck and the job maker are members of the fixture, so the manager gets only their
    // addresses and takes over no ownership.
    missions->truck = &player;
    missions->job_maker = &maker;
    maker.manager = missions;
}

void mission_test::become_editor()
{
    clear_points();
    unit_base_t::release_owned(world);
    unit_system_t::clean_garbage();
    // The old manager went with its game world. Null keeps the stale pointer from being used and
    // tells clear_points and TearDown that there is nothing to undo.
    missions = nullptr;
    maker.manager = nullptr;
    world = static_cast<base_ctrl_u*>(base_ctrl_u::create_instance(system));
    world->add_ref();
    set_current_controller(world);
}

void mission_test::clear_points()
{
    // This list holds plain pointers without references, so it is just emptied, and before the
    // early return so that it also happens in the editor. The manager's list does hold references,
    // taken in point_at, and gives them back one by one.
    points.clear();
    if (!missions) return;
    for (unit_base_t* point : missions->mission_points) unit_base_t::release_link(point);
    missions->mission_points.clear();
}

cargo_data_u* mission_test::cargo(const std::string& name, float game_points)
{
    auto* trailer = named<trailer_vehicle_data_u>("trailer." + name);
    // The points sit on the trailer, so a cargo's requirement is reached through it.
    trailer->game_points = game_points;
    auto* load = named<cargo_data_u>("cargo." + name);
    load->trailer = trailer;
    load->name = name.c_str();
    return load;
}

company_data_u* mission_test::company(const std::string& name, const std::vector<cargo_data_u*>& out,
                                      const std::vector<cargo_data_u*>& in)
{
    auto* owner = named<company_data_u>("company." + name);
    owner->name = name.c_str();
    owner->face = ("face_" + name).c_str();
    for (cargo_data_u* load : out) add_link(&owner->out_cargos, load);
    for (cargo_data_u* load : in) add_link(&owner->in_cargos, load);
    return owner;
}

chat_data_u* mission_test::step(const std::string& name, int32_t type, float probability, const char* message)
{
    auto* chat = named<chat_data_u>("chat." + name);
    chat->message_type = type;
    chat->probability = probability;
    chat->message = message;
    return chat;
}

mission_point_item_u* mission_test::point_at(const vec3_t& position, company_data_u* owner)
{
    mission_point_item_u* point = add_point_item<mission_point_item_u>();
    point->set_node(0, add_node(position));
    point->set_company(owner);
    points.push_back(point);
    // The reference is taken only when the append succeeded, which matches the one release per
    // listed point in clear_points.
    if (missions && missions->mission_points.append(point)) point->add_ref();
    return point;
}

}  // namespace zelvo
