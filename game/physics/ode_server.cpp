#include "game/physics/ode_server.h"

#include "game/physics/ode_runtime.h"
#include "game/physics/ode_scene.h"
#include "zxcore/log/message.h"

namespace zelvo {

ode_physics_server_t::ode_physics_server_t()
{
    message("Starting physics server: \\gOpen Dynamics Engine %s", dODE_VERSION);
    is_open_ = ode_runtime_open();
}

// Scenes that outlive the server keep ODE open, so that deleting them later is safe.
ode_physics_server_t::~ode_physics_server_t()
{
    if (is_open_ && get_scene_count() == 0) ode_runtime_close();
}

physics_scene_t* ode_physics_server_t::new_scene()
{
    return is_open_ ? new ode_physics_scene_t() : nullptr;
}

}  // namespace zelvo
