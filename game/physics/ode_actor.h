// The dynamic actor of the ODE back end: an ODE body at the actor's centre of mass.
//
// body position = actor position + mass offset turned by the actor's rotation; body
// rotation = actor rotation. A new actor starts asleep with automatic sleeping on; it
// wakes by contact with awake bodies, set_sleeping (false) or the waking game-space
// helpers. Values that are not finite (and masses the engine would reject) are refused
// with one error per actor, the body unchanged.
//
// Made by ode_physics_scene_t::new_dynamic_actor; the body is made by attach and freed by
// the destructor, or by the scene when it goes first.
#pragma once

#include <ode/ode.h>

#include "game/physics/physics_actor.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class ode_dynamic_actor_t : public physics_dynamic_actor_t {
public:
    ~ode_dynamic_actor_t() override;

    void* get_body() override { return body_; }
    void fetch_state() override;
    bool is_sleeping() override;
    bool get_gravity_mode() override;
    void set_gravity_mode(bool on) override;
    // Replaces the total mass only; the inertia stays.
    void set_mass(float mass) override;
    float get_mass() override;
    // Keeps the reference point: the body moves to it plus the new offset.
    void set_mass_offset(const vec3_t& offset) override;
    void attach(physics_scene_t* scene) override;
    void set_position(const vec3_t& position) override;
    void set_rotation(const quat_t& rotation) override;
    void set_placement(const placement_t& placement) override;
    vec3_t get_linear_velocity() override;
    vec3_t get_angular_velocity() override;

    void set_sleeping(bool sleeping) override;
    void set_auto_sleep(bool on) override;
    bool get_auto_sleep() override;
    void set_mass_box(float mass, const vec3_t& sizes) override;
    void set_mass_sphere(float mass, float radius) override;
    // Long axis z.
    void set_mass_capsule(float mass, float length, float radius) override;
    void set_linear_velocity(const vec3_t& velocity) override;
    void set_angular_velocity(const vec3_t& velocity) override;
    void add_force(const vec3_t& force) override;
    void add_relative_force(const vec3_t& force) override;
    void add_force_at(const vec3_t& force, const vec3_t& point) override;
    // point relative to the reference point, in world axes / in the actor's axes.
    void add_force_at_relative(const vec3_t& force, const vec3_t& point) override;
    void add_relative_force_at(const vec3_t& force, const vec3_t& point) override;
    void add_relative_force_at_relative(const vec3_t& force, const vec3_t& point) override;
    void set_force(const vec3_t& force) override;
    vec3_t get_force() override;
    void add_torque(const vec3_t& torque) override;
    void add_relative_torque(const vec3_t& torque) override;
    void set_torque(const vec3_t& torque) override;
    vec3_t get_torque() override;

    // Frees the body and forgets the scene (the scene goes before the actor).
    void release_engine();

private:
    // False, reporting once per actor, when a value is refused.
    bool accept(bool is_valid, const char* operation);
    bool accept_vector(const vec3_t& v, const char* operation) { return accept(physics_is_finite(v), operation); }
    // Writes a mass record that the engine accepts; refuses others.
    void apply_mass(const dMass& mass, const char* operation);

    dBodyID body_ = nullptr;
    bool has_reported_ = false;
};

}  // namespace zelvo

#pragma GCC visibility pop
