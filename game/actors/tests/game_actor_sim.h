// The player's truck's tests' world: the simulated vehicles' world (the real ODE scene and
// the sample truck "vehicle.t1") with the game's variables registered, a ground plane at
// y = 0 and a new truck unit. Impulses, trigger records and variables set by a test are
// put back when it ends.
#pragma once

#include <string>
#include <vector>

#include "game/actors/game_actor.h"
#include "game/vehicle/vehicle_4wheel.h"
#include "vehicle_sim.h"

// The game's types are hidden inside the module; so are the tests' own.
#pragma GCC visibility push(hidden)

namespace zelvo {

class game_actor_sim : public vehicle_sim {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new truck unit, held until the test ends.
    game_actor_u* make_actor();
    // A truck started on the sample data with its vehicle at rest on the ground.
    game_actor_u* started_actor();
    using vehicle_sim::hold;
    // The impulse held with the value, or activated once.
    static void hold(int code, float value = 1.0f);
    static void press(int code);
    // Sets a variable; one that does not exist is made as a dynamic variable.
    void set_var(const char* name, const char* text);
    // The joystick's trigger record.
    static inp_trigger_t* joystick(int index);
    // Frames of dt: the input step (when is_input), then the per-frame order, then the
    // physics steps of the frame.
    void drive(game_actor_u* actor, float seconds, bool is_input = true);

    game_actor_u* actor = nullptr;
    float dt = 0.0f;  // one physics step

private:
    std::vector<std::string> dynamic_vars_;
};

}  // namespace zelvo

#pragma GCC visibility pop
