// The shape of the ODE back end: one ODE geometry, wrapped in a transform when it sits off
// its actor's body.
//
// A shape with an actor goes into the scene's actor space, a free shape into its free
// space. The first shape of an actor set up with a local placement puts the actor's centre
// of mass at that shape (the actor's mass offset). A geometry whose offset from the body is
// below 1 % of its size with an identity rotation sits on the body directly; any other is
// held in a transform geometry. A dynamic actor's geometry rides on its body; a static
// actor's is placed where the actor is. Planes are free shapes without a local placement
// only: other plane set-ups are refused and planes never move.
//
// Made by ode_physics_scene_t::new_shape; the geometry is made by the set-up and freed by
// the destructor, or by the scene when it goes first.
#pragma once

#include <ode/ode.h>

#include "game/physics/physics_shape.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class ode_shape_t : public physics_shape_t {
public:
    ~ode_shape_t() override;

    void enable() override;
    void disable() override;
    bool is_enabled() override;
    void* get_geom() override { return outer_; }
    void set_position(const vec3_t& position) override;
    void set_rotation(const quat_t& rotation) override;
    void set_world_placement(const placement_t& placement) override;
    void set_sphere(physics_actor_t* actor, float radius, const placement_t* local) override;
    void set_box(physics_actor_t* actor, const vec3_t& sizes, const placement_t* local) override;
    void set_plane(physics_actor_t* actor, float a, float b, float c, float d, const placement_t* local) override;
    void set_capsule(physics_actor_t* actor, float length, float radius, const placement_t* local) override;
    void set_mesh(physics_actor_t* actor, const float* vertices, unsigned vertex_count, const uint32_t* indices,
                  unsigned index_count, uint32_t word, const placement_t* local) override;
    // Every triangle's edges in green and a blue arrow along its face normal.
    void draw_mesh() override;

    // The geometry inside the transform, or null when there is none.
    dGeomID get_inner_geom() const { return inner_; }
    // Frees the geometry and the mesh data and forgets the scene (the scene goes first).
    void release_engine();

private:
    // The checks every set-up makes; false (reported) when the set-up is refused.
    bool may_set_up(physics_actor_t* actor, bool sizes_valid, const placement_t* local, const char* operation);
    // Steps 2 to 8 of every set-up: mass offset, space, wrapper, data and body. size_squared
    // is the squared size that the offset test compares with.
    void build(dGeomID (*make)(ode_shape_t* shape, dSpaceID space), float size_squared);
    void free_engine();

    dGeomID outer_ = nullptr;
    dGeomID inner_ = nullptr;
    dTriMeshDataID mesh_data_ = nullptr;
    bool has_reported_ = false;
};

// The transform wrapper (ode_geom_transform.cpp keeps the engine's deprecated calls apart).
dGeomID ode_geom_transform_create(dSpaceID space, dGeomID inner);

}  // namespace zelvo

#pragma GCC visibility pop
