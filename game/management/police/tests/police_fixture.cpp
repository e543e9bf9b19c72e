#include "game/management/police/tests/police_fixture.h"

#include "game/management/current_controller.h"
#include "game/world/network/node_item.h"
#include "zxshared/host_api/host_api.h"

namespace zelvo {

ZX_UNIT_DEFINE(police_test_truck_u);
namespace police_stand_in {
ZX_UNIT_DEFINE(vehicle_police_u);
}  // namespace police_stand_in

// Global because record_sound is a free function in the engine's table and cannot reach the
// fixture; SetUp and TearDown empty it between tests.
std::vector<std::string> sirens;

namespace {

sound_u* record_sound(const string& name, unsigned flags, int tag)
{
    sound_u* sound = static_cast<sound_u*>(sound_u::create_instance(host_api::get_engine_usystem()));
    // Cleared so that a flag seen later was set by the code that asked for the sound.
    sound->state = 0;
    sirens.push_back(std::string(name.c_str()) + " " + std::to_string(flags) + " " + std::to_string(tag));
    return sound;
}

}  // namespace

void police_test::SetUp()
{
    mission_test::SetUp();
    for (bool registered : {police_test_truck_u::register_class(bank), vehicle_police_u::register_class(bank),
                            police_ctrl_u::register_class(bank), police_vehicle_u::register_class(bank),
                            road_item_u::register_class(bank)})
        ASSERT_TRUE(registered);
    // The game controller takes the world controller's place as the current controller.
    const item_type_row_t* rows = world->item_types;
    const unsigned row_count = world->item_type_count;
    unit_base_t::release_owned(world);
    unit_system_t::clean_garbage();
    game = static_cast<game_ctrl_u*>(game_ctrl_make(system));
    ASSERT_NE(game, nullptr);
    game->add_ref();
    world = game;
    ASSERT_EQ(current_controller(), game);
    game->item_types = rows;
    game->item_type_count = row_count;
    game->mission_manager = manager;
    game->traffic_link = &traffic;

    data_ = std::make_unique<mounted_folder_t>("");
    // The row numbers are the LOOK_ indices 0 to 2, and LOOK_NONE (99) lies beyond the count of 3.
    data_->write("def/world/road.def",
                 "def roads {\n"
                 " road_look_count: \"3\"\n"
                 " road_look_data0: \"4;2;0;0;false;0;0;false;2;false;two-way\"\n"
                 " road_look_data1: \"6;2;0;0;false;0;0;false;3;true;one-way\"\n"
                 " road_look_data2: \"4;3;0;0;false;0;0;false;2;false;wide centre\"\n"
                 "}\n");
    game->create_resource_server();

    player = static_cast<police_test_truck_u*>(police_test_truck_u::create_instance(system));
    game->game_actor = player;
    police = static_cast<police_ctrl_u*>(police_ctrl_u::create_instance(system));
    game->police = police;
    vehicle_data = unit_system_t::create_unit(system, police_test_truck_u::unit_descriptor);
    vehicle_data->add_ref();
    vehicle_data->set_owned(true);
    vehicle_data->add_ref();
    police->police_vehicle_data = vehicle_data;

    sirens.clear();
    saved_create_ = engine_api_table._snd_create;
    engine_api_table._snd_create = record_sound;
    log.clear();
}

void police_test::TearDown()
{
    // A failed assertion in SetUp can lead here with no game made.
    if (game) {
        game->police.reset();
        game->game_actor.reset();
        game->traffic_link = nullptr;
        // The mission fixture releases the manager it made.
        (void)game->mission_manager.release().detach();
    }
    unit_base_t::release_owned(vehicle_data);
    engine_api_table._snd_create = saved_create_;
    sirens.clear();
    mission_test::TearDown();
    data_.reset();
}

road_item_u* police_test::add_road(const vec3_t& a, const vec3_t& b, uint32_t look)
{
    node_item_u* start = add_node(a);
    node_item_u* end = add_node(b);
    start->direction = end->direction = normalized(b - a);
    road_item_u* road = static_cast<road_item_u*>(road_item_u::create_instance(system));
    // Taken before the append, so it is the road's own position in world->items.
    road->save_index = world->items.count;
    road->add_ref();
    road->set_owned(true);
    world->items.append(road);
    road->set_nodes(start, end);
    road->road_type = look;
    return road;
}

police_vehicle_u* police_test::add_car(const placement_t& placement, int32_t car_state)
{
    police_vehicle_u* car = static_cast<police_vehicle_u*>(police_vehicle_u::create_instance(system));
    car->add_ref();
    car->set_owned(true);
    car->owner = police;
    police->car = car;
    // Has to come before set_placement, which moves the simulated car that setup makes.
    car->setup(vehicle_data);
    car->set_placement(placement);
    car->state = car_state;
    return car;
}

vehicle_police_u* police_test::sim() const
{
    return police->car ? static_cast<vehicle_police_u*>(police->car->vehicle) : nullptr;
}

void police_test::police_frame(double seconds)
{
    process->last_delta = seconds;
    police->update();
}

}  // namespace zelvo
