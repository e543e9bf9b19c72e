/*
 * Runs flares against a controller that records them: SetUp registers the flare classes and makes
 * the game process and the controller, then drawn and frame drive one flare through queue_render
 * or update.
 */
#include "game/render/flares/tests/flare_world.h"

#include <gtest/gtest.h>

#include "game/game_proc.h"
#include "game/management/current_controller.h"

namespace zelvo {

ZX_UNIT_DEFINE(recording_ctrl_u);

void flare_world::SetUp()
{
    particle_world::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so the failure is tested
    // before its bank and system are used.
    if (HasFatalFailure()) return;
    for (auto registration : {&flare_blink_u::register_class, &flare_lamp_u::register_class,
                              &flare_traffic_u::register_class, &flare_vehicle_u::register_class})
        ASSERT_TRUE(registration(bank));
    game = new game_proc_t();
    controller = static_cast<recording_ctrl_u*>(recording_ctrl_u::create_instance(system));
    controller->add_ref();
    ASSERT_EQ(current_controller(), controller);
}

void flare_world::TearDown()
{
    for (unit_base_t* flare : held_flares_) unit_base_t::release_owned(flare);
    held_flares_.clear();
    if (controller) unit_base_t::release_owned(controller);
    unit_system_t::clean_garbage();
    set_current_controller(nullptr);
    delete game;
    particle_world::TearDown();
}

bool flare_world::drawn(model_hookup_u* flare)
{
    // Cleared before the call so that an earlier flare cannot count as this one, and after it so
    // that the next reader starts empty.
    controller->recorded.clear();
    flare->queue_render();
    const bool is_drawn = !controller->recorded.empty();
    controller->recorded.clear();
    return is_drawn;
}

void flare_world::frame(model_hookup_u* flare, double dt)
{
    game->last_delta = dt;
    flare->update();
}

}  // namespace zelvo
