// A fixture of the ODE back end: a server with one scene set up as the game sets it up
// (step rate 30, gravity -9.81, surfaces 1: 80 and 2: 30), and helpers that make objects
// the test deletes at its end, in the opposite order.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "game/physics/ode_scene.h"
#include "game/physics/ode_server.h"
#include "game/physics/ode_shape.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_joint.h"
#include "physics_test_world.h"

// The game's types are hidden inside the module; so are the tests' own.
#pragma GCC visibility push(hidden)

namespace zelvo {

class ode_test : public physics_test {
public:
    void SetUp() override;
    void TearDown() override;

    physics_dynamic_actor_t* body(const vec3_t& position);
    physics_static_actor_t* still(const vec3_t& position);
    ode_shape_t* shape();
    physics_joint_t* joint();
    // A unit box on a new body of mass 1 at position.
    physics_dynamic_actor_t* box_body(const vec3_t& position, unsigned material = 0);
    // The free plane y = 0.
    ode_shape_t* ground(unsigned material = 0, unsigned surface = 2);
    // Steps the scene n whole steps.
    void run_steps(int n);

    std::unique_ptr<ode_physics_server_t> server;
    ode_physics_scene_t* scene = nullptr;

private:
    std::vector<std::function<void()>> deleters_;
};

}  // namespace zelvo

#pragma GCC visibility pop
