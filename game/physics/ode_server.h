// The physics server of the ODE back end.
//
// Made and deleted by the game controller (one for the game); it opens the ODE library for
// its life (ode_runtime.h) and makes ode_physics_scene_t scenes.
#pragma once

#include "game/physics/physics_server.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class ode_physics_server_t : public physics_server_t {
public:
    // Writes "Starting physics server: \gOpen Dynamics Engine <release>" and opens ODE.
    ode_physics_server_t();
    ~ode_physics_server_t() override;

    int query() override { return 0; }
    // An ODE scene; null when ODE could not be opened.
    physics_scene_t* new_scene() override;

private:
    bool is_open_ = false;
};

}  // namespace zelvo

#pragma GCC visibility pop
