/*
 * Builds the world the trailer tests run in and records what the game asks of the HUD and the
 * sound engine. Set-up registers the HUD truck class, fills the controller's trailer storage and
 * then swaps the engine's one-shot sound entry for a recorder; tear-down puts the entry back and
 * lets go of the player's truck before the base fixture ends. In between, tests take the sample
 * trailer or write their own model and unit text, and place trailers by position and yaw.
 */
#include "trailer_sim.h"

#include <gtest/gtest.h>

#include "game/engine_api.h"
#include "game/management/game_ctrl_unit.h"
#include "game/vehicle/vehicle_storage.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

ZX_UNIT_DEFINE(hud_actor_u);

std::vector<std::string> trailer_sounds;

namespace {

sound_u* record_oneshot(const string& name, unsigned flags, int tag)
{
    // The null return means no sound unit exists, so a test can judge a sound only by this line of
    // text.
    trailer_sounds.push_back(std::string(name.c_str()) + " " + std::to_string(flags) + " " + std::to_string(tag));
    return nullptr;
}

}  // namespace

void hud_actor_u::show_hud_message(const string& text, float seconds)
{
    // The cast drops the fraction, so 2.9 seconds is recorded as 2.
    messages.push_back(std::string(text.c_str()) + " " + std::to_string(int(seconds)));
}

quat_t turned(float degrees, const vec3_t& axis)
{
    quat_t q;
    q.set(axis, degrees);
    return q;
}

void trailer_sim::SetUp()
{
    game_actor_sim::SetUp();
    ASSERT_TRUE(hud_actor_u::register_class(unit_system_t::get_default()->get_bank()));
    controller->create_trailer_storage();
    // The list is global and outlives each fixture, so sounds of an earlier test must be cleared
    // here.
    trailer_sounds.clear();
    saved_oneshot_ = reinterpret_cast<void*>(engine_api_table._snd_create_oneshot);
    engine_api_table._snd_create_oneshot = record_oneshot;
}

void trailer_sim::TearDown()
{
    engine_api_table._snd_create_oneshot = reinterpret_cast<decltype(engine_api_table._snd_create_oneshot)>(saved_oneshot_);
    // A null controller makes the cast null too, and the release is skipped.
    if (auto* game = dynamic_cast<game_ctrl_u*>(controller)) game->game_actor.reset();
    game_actor_sim::TearDown();
}

trailer_vehicle_data_u* trailer_sim::waste() const
{
    vehicle_storage_u* storage = controller ? controller->trailer_storage : nullptr;
    // With no storage the loop ends at once and the result is null; otherwise slots 0 to 7 are
    // searched.
    for (unsigned i = 0; storage && i < 8; ++i) {
        auto* data = dynamic_cast<trailer_vehicle_data_u*>(storage->get_vehicle(i));
        if (data && data->name == string("waste")) return data;
    }
    return nullptr;
}

trailer_vehicle_data_u* trailer_sim::test_trailer(const std::string& name, const std::vector<std::string>& rear,
                                                  const std::string& extra_recipe, const std::string& extra_unit)
{
    std::string recipe = "part body\npiece 0\n  box 2 2 8  0 1.5 0\nend\n";
    recipe += "locator hook 0 1 -3\nlocator hook_t 0 1 4\n";
    for (const std::string& locator : rear) recipe += "locator " + locator + "\n";
    recipe += extra_recipe;
    recipe += "look default -\nvariant default\nmaterials 1\nset\nbox 0 0  0 1.5 0  1 0 0 0  2 2 8\n";
    write_model(name, recipe);
    unit_base_t* unit = load("KviNunit{\ntrailer_vehicle_data : lt." + name + " {\n name: " + name +
                             "\n model: \"/vt/" + name + ".pmd\"\n collision: \"/vt/" + name +
                             ".pmc\"\n rwheel_model: \"/vt/wheel.pmd\"\n wheel_mass: 50\n" + extra_unit + "}\n}\n");
    auto* data = dynamic_cast<trailer_vehicle_data_u*>(unit);
    if (data) data->prepare();
    // A failed cast and data without models both give null, so callers need one check.
    return data && data->has_models() ? data : nullptr;
}

hud_actor_u* trailer_sim::player()
{
    // The controller owns its truck, as in a game.
    auto* truck = static_cast<hud_actor_u*>(hud_actor_u::create_instance(unit_system_t::get_default()));
    static_cast<game_ctrl_u*>(controller)->game_actor = truck;
    truck->start();
    drive(truck, 1.0f, false);
    return truck;
}

void trailer_sim::place(trailer_u* trailer, const vec3_t& position, float yaw_degrees)
{
    trailer->set_placement(placement_t(position, turned(yaw_degrees)));
}

}  // namespace zelvo
