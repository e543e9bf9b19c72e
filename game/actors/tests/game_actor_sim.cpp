/*
 * Builds and clears the world in which tests step the player's truck. SetUp registers the
 * variables and model classes, adds the ground and takes the frame length from the physics scene.
 * A test then makes a truck, writes impulse and joystick records directly, and steps it through
 * drive. Those records and variables outlive the fixture, so TearDown resets them before the base
 * world goes.
 */
#include "game_actor_sim.h"

#include <gtest/gtest.h>

#include "game/actors/base_camera.h"
#include "game/game_vars.h"
#include "game/model/model_classes.h"
#include "host/cvar_registry.h"
#include "host/inp_frontend.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

void game_actor_sim::SetUp()
{
    vehicle_sim::SetUp();
    game_register_variables();
    ASSERT_TRUE(models_register_classes());  // a saved truck holds model objects
    ground();
    dt = scene->get_step();
}

void game_actor_sim::TearDown()
{
    for (unsigned code = 0; code < INP_IMPULSE_COUNT; ++code) {
        inp_impulse_t* impulse = _inp_get_impulse_code(code);
        impulse->value = 0.0f;
        impulse->is_activated = false;
    }
    for (int i = 0; i < int(INP_MAX_JOYSTICKS); ++i)
        for (float& axis : joystick(i)->axes) axis = 0.0f;
    for (const std::string& name : dynamic_vars_)
        if (cvar_t* v = cvar_get(name.c_str())) v->set("-1");
    for (cvar_t* v : game_variables) {
        v->set_default();
        cvar_unregister_variable(v);
    }
    vehicle_sim::TearDown();
}

game_actor_u* game_actor_sim::make_actor()
{
    auto* truck = static_cast<game_actor_u*>(make_unit(game_actor_u::unit_descriptor));
    // The tests run the input step themselves (drive); the frame reads it only while the
    // truck's camera is current, which a test makes so when it needs to.
    camera_set_current(controller, nullptr);
    return truck;
}

game_actor_u* game_actor_sim::started_actor()
{
    game_actor_u* truck = make_actor();
    truck->start();
    EXPECT_NE(truck->get_vehicle(), nullptr);
    // A second of frames without the input step lets the vehicle settle before a test touches it.
    drive(truck, 1.0f, false);
    return truck;
}

void game_actor_sim::hold(int code, float value) { _inp_get_impulse_code(unsigned(code))->value = value; }

void game_actor_sim::press(int code) { _inp_get_impulse_code(unsigned(code))->is_activated = true; }

void game_actor_sim::set_var(const char* name, const char* text)
{
    cvar_t* v = cvar_get(name);
    // A name is noted only when the variable is made here, so TearDown writes -1 to those and not
    // to variables that existed before.
    if (!v) {
        v = cvar_create_dynamic(name, text);
        dynamic_vars_.push_back(name);
    }
    ASSERT_NE(v, nullptr) << name;
    ASSERT_TRUE(v->set(text)) << name;
}

inp_trigger_t* game_actor_sim::joystick(int index)
{
    return _inp_get_trigger_code(unsigned(ACTOR_JOYSTICK_TRIGGER + index));
}

void game_actor_sim::drive(game_actor_u* truck, float seconds, bool is_input)
{
    // Adding a half rounds to the nearest frame: with a dt of 1/30 s, 0.5 s gives 15 frames even
    // if the division yields 14.99.
    const int frames = int(seconds / dt + 0.5f);
    for (int i = 0; i < frames; ++i) {
        if (is_input) truck->update_input(dt);
        truck->update_frame(dt);
        run_steps(1);
    }
}

}  // namespace zelvo
