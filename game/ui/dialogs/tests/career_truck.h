// The player's truck of the statistics and service window tests: a game_actor_u whose
// scales fine the test sets, whose points are 100 and whose emergency call does nothing.
#pragma once

#include "game/actors/game_actor.h"
#include "game/management/world_data_units.h"
#include "zxcore/units/unit_declare.h"

// The game's types are hidden inside the module; so are the tests' own.
#pragma GCC visibility push(hidden)

namespace zelvo {

class career_test_truck_u : public game_actor_u {
    ZX_UNIT(career_test_truck_u, game_actor_u);

    float get_points() const override { return 100.0f; }
    float get_service_cost() const override { return 0.0f; }
    void call_911() override {}
    uint32_t get_scales_fine() const override { return scales_fine; }
    // The hired drivers let go, before the test's units go.
    void fire_all();

    uint32_t scales_fine = 0;
};

}  // namespace zelvo

#pragma GCC visibility pop
