// The scene of the ODE back end: world, collision spaces, contacts and rays.
//
// The scene owns an ODE world (quick step, automatic disabling: thresholds 0.1, 5 idle
// steps), two hash spaces and a contact group:
//   - the actor space holds the geometry of every shape that has an actor, static or
//     dynamic; the free space holds the world geometry (shapes without an actor). Free
//     shapes are never tested against each other;
//   - one engine step collides the actor space with itself and the free space with the
//     actor space, makes up to 10 contact joints a touching pair (friction = the product of
//     the two surfaces' friction factors), tells both shapes' contact listeners of every
//     point, steps the world and empties the contact group;
//   - a pair is skipped when neither geometry has a body, when the two bodies are joined by
//     a joint that is not a contact, when the pair table says the materials do not collide,
//     or when either shape is disabled.
// Ray casts reuse one ray geometry and test it against the shapes whose material collides
// with the scene's ray material.
//
// Made by ode_physics_server_t through create_scene; main thread only, and ray casts and
// triangle queries must not run while the scene steps.
#pragma once

#include <ode/ode.h>

#include "game/physics/physics_scene.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class ode_shape_t;

class ode_physics_scene_t : public physics_scene_t {
public:
    ode_physics_scene_t();
    // Detaches what is still listed, then frees the ray, the contact group, the spaces and
    // the world.
    ~ode_physics_scene_t() override;

    void* get_world() override { return world_; }
    void* get_free_space() override { return free_space_; }
    void* get_actor_space() override { return actor_space_; }
    unsigned collect_triangles(physics_triangle_array_t* out, physics_shape_t* shape) override;
    bool raycast_closest(int material, const vec3_t& origin, const vec3_t& direction, float length,
                         physics_ray_hit_t* out) override;
    unsigned raycast_all(int material, const vec3_t& origin, const vec3_t& direction, float length,
                         physics_hit_array_t* hits) override;
    void set_gravity(const vec3_t& gravity) override;
    physics_dynamic_actor_t* new_dynamic_actor() override;
    physics_shape_t* new_shape() override;
    physics_joint_t* new_joint() override;
    void step_engine(float step) override;

    dWorldID get_ode_world() const { return world_; }
    dSpaceID get_ode_free_space() const { return free_space_; }
    dSpaceID get_ode_actor_space() const { return actor_space_; }
    // The friction of a contact between two shapes: the product of the second values of
    // their surface entries.
    float contact_friction(const physics_shape_t* a, const physics_shape_t* b);
    // Where a mesh's triangle callback appends triangles; null outside collect_triangles.
    physics_triangle_array_t* get_triangle_sink() const { return triangles_; }

private:
    static void near_callback(void* data, dGeomID o1, dGeomID o2);
    static void ray_callback(void* data, dGeomID o1, dGeomID o2);
    static void triangle_callback(void* data, dGeomID o1, dGeomID o2);
    void collide_pair(dGeomID o1, dGeomID o2);
    void test_ray(dGeomID other);
    // Points the ray; false (with an error) for a direction or length the engine cannot take.
    bool aim_ray(const vec3_t& origin, const vec3_t& direction, float length);

    physics_triangle_array_t* triangles_ = nullptr;
    physics_hit_array_t* hits_ = nullptr;
    physics_ray_hit_t* closest_ = nullptr;
    dWorldID world_ = nullptr;
    dSpaceID actor_space_ = nullptr;
    dSpaceID free_space_ = nullptr;
    dJointGroupID contacts_ = nullptr;
    dGeomID ray_ = nullptr;
};

}  // namespace zelvo

#pragma GCC visibility pop
