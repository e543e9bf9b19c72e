/*
 * Builds an ODE server and scene for each test and takes them apart again. The helpers make
 * objects through the scene and push a closure that deletes them, so box_body lists its body
 * before its shape and the shape goes first. TearDown runs these closures before it deletes the
 * scene and then the server.
 */
#include "ode_world.h"

namespace zelvo {

void ode_test::SetUp()
{
    physics_test::SetUp();
    server = std::make_unique<ode_physics_server_t>();
    scene = static_cast<ode_physics_scene_t*>(server->create_scene(1.0f));
    ASSERT_NE(scene, nullptr);
    scene->set_step_rate(30);
    scene->set_gravity(vec3_t(0, -9.81f, 0));
    const float grippy[3] = {0, 80, 0}, road[3] = {0, 30, 0};
    scene->set_surface(1, grippy);
    scene->set_surface(2, road);
    // Opening the server logs a line; clearing it lets tests count their own messages from zero.
    log.clear();
}

void ode_test::TearDown()
{
    for (auto it = deleters_.rbegin(); it != deleters_.rend(); ++it) (*it)();
    deleters_.clear();
    delete scene;
    server.reset();
    physics_test::TearDown();
}

physics_dynamic_actor_t* ode_test::body(const vec3_t& position)
{
    physics_dynamic_actor_t* actor = scene->create_dynamic_actor();
    actor->set_position(position);
    deleters_.push_back([actor] { delete actor; });
    return actor;
}

physics_static_actor_t* ode_test::still(const vec3_t& position)
{
    physics_static_actor_t* actor = scene->create_static_actor();
    actor->set_position(position);
    deleters_.push_back([actor] { delete actor; });
    return actor;
}

ode_shape_t* ode_test::shape()
{
    ode_shape_t* s = static_cast<ode_shape_t*>(scene->create_shape());
    deleters_.push_back([s] { delete s; });
    return s;
}

physics_joint_t* ode_test::joint()
{
    physics_joint_t* j = scene->create_joint();
    deleters_.push_back([j] { delete j; });
    return j;
}

physics_dynamic_actor_t* ode_test::box_body(const vec3_t& position, unsigned material)
{
    physics_dynamic_actor_t* actor = body(position);
    actor->set_mass_box(1, vec3_t(1, 1, 1));
    ode_shape_t* box = shape();
    box->set_box(actor, vec3_t(1, 1, 1), nullptr);
    box->set_material(material);
    box->set_surface_index(1);
    return actor;
}

ode_shape_t* ode_test::ground(unsigned material, unsigned surface)
{
    ode_shape_t* plane = shape();
    plane->set_plane(nullptr, 0, 1, 0, 0, nullptr);
    plane->set_material(material);
    plane->set_surface_index(surface);
    return plane;
}

void ode_test::run_steps(int n)
{
    // A dt of exactly one step runs no engine step, so each call goes slightly over. The surplus
    // is a ten-thousandth of a step, far too little to add a step in the runs used here.
    for (int i = 0; i < n; ++i) scene->step(scene->get_step() * 1.0001f);
}

}  // namespace zelvo
