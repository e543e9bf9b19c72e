#include "game/management/missions/tests/cargo_fixture.h"

#include "game/model/model_classes.h"
#include "game/model/testing/model_fixtures.h"
#include "game/physics/ode_server.h"
#include "game/physics/physics_scene.h"
#include "game/render/packets/global_packets.h"
#include "game/render/packets/packet_classes.h"
#include "tools/modelwrite/model_recipe.h"
#include "zxshared/render/parameter_packet.h"

namespace zelvo {

namespace mission_testing {

ZX_UNIT_DEFINE(trailer_actor_u);
ZX_UNIT_DEFINE(trailer_double_actor_u);
ZX_UNIT_DEFINE(test_vehicle_u);

// Being static, this outlives a test that changes it, so SetUp restores it along with last.
bool trailer_actor_u::setup_answer = true;
trailer_actor_u* trailer_actor_u::last = nullptr;

// The text holds whole numbers, cut toward zero: 25.9 is logged as 25. The list in calls must be
// set beforehand, as give_own_vehicle does.
void test_vehicle_u::set_vehicle_position(const vec3_t& p)
{
    calls->push_back("position " + std::to_string(int(p.x)) + " " + std::to_string(int(p.y)) + " " +
                     std::to_string(int(p.z)));
}

// Keeps the full placement too, since the logged text has neither the rotation nor the fractions.
void test_vehicle_u::set_vehicle_placement(const placement_t& p)
{
    placed = p;
    calls->push_back("placement " + std::to_string(int(p.position.x)) + " " + std::to_string(int(p.position.y)) +
                     " " + std::to_string(int(p.position.z)));
}

}  // namespace mission_testing

namespace {

// A 0.5 m box floating 0.25 m above its origin (its centre as high as the box is wide, as
// the rows on the trailer expect), with one box of collision of the same size.
const char box_recipe[] =
    "part body\n"
    "piece 0\n"
    "  box 0.5 0.5 0.5  0 0.5 0\n"
    "end\n"
    "look default /material/sample/white.mat\n"
    "variant default\n"
    "materials 1\n"
    "set\n"
    "box 0 0  0 0.5 0  1 0 0 0  0.5 0.5 0.5\n";

// One recipe serves the geometry, description and collision files, told apart by the name passed
// in. A gtest ASSERT cannot be used in a function that returns a value, so after a failure the
// test is marked failed but still gets whatever bytes there are.
std::string recipe_output(const std::string& name)
{
    model_recipe_t recipe;
    std::string bytes, failure;
    EXPECT_TRUE(model_recipe_parse(box_recipe, "box", &recipe, &failure)) << failure;
    EXPECT_TRUE(model_recipe_bytes(recipe, name, &bytes, &failure)) << failure;
    return bytes;
}

}  // namespace

void cargo_test::SetUp()
{
    mission_test::SetUp();
    using namespace mission_testing;
    // All five registrations run while the list is built, and only then does the loop check them.
    // The base trailer class comes before the one derived from it.
    for (bool registered : {trailer_actor_u::register_class(bank), trailer_double_actor_u::register_class(bank),
                            test_vehicle_u::register_class(bank), parameter_packet_register_classes(bank),
                            vek4_packet_classes_register(bank)})
        ASSERT_TRUE(registered);
    ASSERT_TRUE(models_register_classes());
    ASSERT_TRUE(create_global_packets());
    trailer_actor_u::setup_answer = true;
    trailer_actor_u::last = nullptr;
    points_ = std::make_unique<mounted_folder_t>("/model/point");
    for (const char* name : {"unload", "generic"}) {
        points_->write(std::string(name) + ".pmg", model_fixture_pmg());
        points_->write(std::string(name) + ".pmd", model_fixture_pmd());
        points_->write(std::string(name) + ".pma", model_fixture_pma_wave());
    }
    misc = std::make_unique<mounted_folder_t>("/model/misc");
    for (const char* name : {"box.pmg", "box.pmd", "box.pmc"}) misc->write(name, recipe_output(name));
    server_ = new ode_physics_server_t();
    scene = server_->create_scene(1.0f);
    ASSERT_NE(scene, nullptr);
    world->physics_scene = scene;
    success_chat = make_chat();
    fail_chat = make_chat();
    // Messages logged during the set-up must not count in a test's own log checks.
    log.clear();
}

void cargo_test::TearDown()
{
    // The special cargo has bodies in the scene, so the mission ends and the garbage is collected
    // while the scene is still there.
    manager->destroy_current_mission();
    unit_system_t::clean_garbage();
    // Cleared first so that the world controller never holds a deleted scene.
    world->physics_scene = nullptr;
    delete scene;
    scene = nullptr;
    delete server_;
    server_ = nullptr;
    mission_test::TearDown();
    destroy_global_packets();
    misc.reset();
    points_.reset();
}

// Takes one reference for each unit the quest points to, and one more for the quest's place in the
// unfinished list. The counter keeps the names distinct when a test makes several quests.
quest_data_u* cargo_test::make_cargo_quest(float reward, bool has_trailer)
{
    quest_data_u* quest = make_quest(("quest.cargo." + std::to_string(++quests_)).c_str());
    quest->money_reward = reward;
    quest->points_reward = 2.0f;
    if (has_trailer) {
        unit_base_t* data = make_chat();  // any live unit stands for the trailer's data
        data->add_ref();
        quest->trailer = data;
    }
    success_chat->add_ref();
    quest->success_chat = success_chat;
    fail_chat->add_ref();
    quest->fail_chat = fail_chat;
    quest->add_ref();
    manager->unfinished_quests.append(quest);
    return quest;
}

mission_testing::test_vehicle_u* cargo_test::give_own_vehicle()
{
    auto* vehicle =
        static_cast<mission_testing::test_vehicle_u*>(mission_testing::test_vehicle_u::create_instance(system));
    // Sharing the truck's list puts the calls on the vehicle and on the truck into one sequence,
    // so tests can check their order across both.
    vehicle->calls = &truck.calls;
    vehicle->add_ref();
    vehicle->set_owned(true);
    truck.vehicle_unit = vehicle;
    truck.vehicle = true;
    return vehicle;
}

}  // namespace zelvo
