// A scripted back end for the physics layer's tests: it records the order of engine steps
// and actor callbacks in one event list, answers ray casts with scripted hits and keeps
// velocities in plain fields.
#pragma once

#include <string>
#include <vector>

#include "game/physics/physics_actor.h"
#include "game/physics/physics_joint.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_server.h"
#include "game/physics/physics_shape.h"

// The game's types are hidden inside the module; so are the tests' own.
#pragma GCC visibility push(hidden)

namespace zelvo {

typedef std::vector<std::string> event_list_t;

class test_actor_t : public physics_dynamic_actor_t {
public:
    explicit test_actor_t(event_list_t* events) : events_(events) {}

    void* get_body() override { return nullptr; }
    void fetch_state() override;
    void interpolate(float t) override
    {
        last_t = t;
        physics_dynamic_actor_t::interpolate(t);
    }
    void sweep_test() override;
    void apply_damping() override;
    bool is_sleeping() override { return sleeping; }
    bool get_gravity_mode() override { return true; }
    void set_gravity_mode(bool) override {}
    void set_mass(float) override {}
    float get_mass() override { return 0; }
    vec3_t get_linear_velocity() override { return linear; }
    vec3_t get_angular_velocity() override { return angular; }
    void set_sleeping(bool s) override { sleeping = s; }
    void set_auto_sleep(bool) override {}
    bool get_auto_sleep() override { return true; }
    void set_mass_box(float mass, const vec3_t& sizes) override;
    void set_mass_sphere(float mass, float radius) override;
    void set_mass_capsule(float mass, float length, float radius) override;
    void set_linear_velocity(const vec3_t& v) override { linear = v; }
    void set_angular_velocity(const vec3_t& v) override { angular = v; }
    void add_relative_force(const vec3_t& f) override { force += f; }
    void set_force(const vec3_t& f) override { force = f; }
    vec3_t get_force() override { return force; }
    void add_torque(const vec3_t&) override {}
    void add_relative_torque(const vec3_t&) override {}
    void set_torque(const vec3_t&) override {}
    vec3_t get_torque() override { return vec3_t(); }

    // Where the next fetch_state puts the current position (the engine's answer).
    vec3_t next_position;
    bool moves = false;
    bool sleeping = false;
    vec3_t linear, angular, force;
    std::string name = "actor";
    std::string mass_call;  // the last mass set-up, as text
    float last_t = -1;      // the last interpolation's t

private:
    event_list_t* events_;
};

// A shape that records where its actor moves it.
class test_shape_t : public physics_shape_t {
public:
    void set_position(const vec3_t& p) override
    {
        last_position = p;
        ++moves;
    }
    vec3_t last_position;
    int moves = 0;
};

class test_scene_t : public physics_scene_t {
public:
    explicit test_scene_t(event_list_t* events) : events_(events) {}

    void* get_world() override { return nullptr; }
    void* get_free_space() override { return nullptr; }
    void* get_actor_space() override { return nullptr; }
    bool raycast_closest(int material, const vec3_t& origin, const vec3_t& direction, float length,
                         physics_ray_hit_t* out) override;
    unsigned raycast_all(int material, const vec3_t& origin, const vec3_t& direction, float length,
                         physics_hit_array_t* hits) override;
    physics_dynamic_actor_t* new_dynamic_actor() override;
    physics_shape_t* new_shape() override;
    physics_joint_t* new_joint() override;
    void step_engine(float step) override;

    // Answers of the ray casts (scene space) and the last cast's arguments.
    std::vector<physics_ray_hit_t> scripted_hits;
    vec3_t last_origin, last_direction;
    float last_length = 0;
    bool factories_fail = false;

private:
    event_list_t* events_;
};

class test_server_t : public physics_server_t {
public:
    physics_scene_t* new_scene() override { return fail ? nullptr : new test_scene_t(&events); }
    event_list_t events;
    bool fail = false;
};

}  // namespace zelvo

#pragma GCC visibility pop
