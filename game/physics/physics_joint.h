// Physics joints: constraints between two actors of a scene.
//
// A joint is created once, as a ball, hinge, hinge-2 (the wheel joint: steering axis 1,
// spin axis 2), slider, universal or linear-motor joint. Either actor may be null (the joint
// then holds the other body to the static world), except for hinge-2 joints, which need two
// bodies. Anchors and axes are in scene space.
//
// Joints are made by a scene's create_joint, owned by whoever asked and deleted before the
// actors they join and before the scene.
#pragma once

#include "game/physics/physics_types.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class physics_scene_t;

class physics_joint_t {
public:
    physics_joint_t() = default;

    // --- virtual operations, in the layer's slot order ---

    // Unlinks from the scene.
    virtual ~physics_joint_t();
    // The engine joint, or null.
    virtual void* get_joint() = 0;
    // Debug drawing; nothing here.
    virtual void draw(int mode);
    virtual void bind(physics_scene_t* scene);
    // Suspension of a hinge-2 joint.
    virtual void set_suspension_erp(float value) = 0;
    virtual void set_suspension_cfm(float value) = 0;
    // Stops of the first axis, or of the second when second_axis is set.
    virtual void set_stops(bool second_axis, float high, float low) = 0;
    // Velocities of a linear motor's three axes.
    virtual void set_motor_velocity(const vec3_t& velocity) = 0;
    // Creation; the base records the type.
    virtual void create_ball(physics_actor_t* a, physics_actor_t* b, const vec3_t& anchor);
    virtual void create_hinge(physics_actor_t* a, physics_actor_t* b, const vec3_t& anchor, const vec3_t& axis);
    virtual void create_hinge2(physics_actor_t* a, physics_actor_t* b, const vec3_t& anchor, const vec3_t& axis1,
                               const vec3_t& axis2);
    virtual void create_slider(physics_actor_t* a, physics_actor_t* b, const vec3_t& anchor, const vec3_t& axis);
    virtual void create_universal(physics_actor_t* a, physics_actor_t* b, const vec3_t& anchor,
                                  const vec3_t& axis1, const vec3_t& axis2);
    virtual void create_lmotor(physics_actor_t* a, physics_actor_t* b, const vec3_t& axis1, const vec3_t& axis2,
                               const vec3_t& axis3);

    // create_hinge2 with the anchor and the axes given in game space.
    void create_hinge2_world(physics_actor_t* a, physics_actor_t* b, const vec3_t& anchor, const vec3_t& axis1,
                             const vec3_t& axis2);
    physics_scene_t* get_scene() const { return scene_; }
    physics_joint_type_t get_type() const { return type_; }
    // Called by the scene that goes before the joint: forget the scene.
    void detach_from_scene() { scene_ = nullptr; }

    physics_joint_t(const physics_joint_t&) = delete;
    physics_joint_t& operator=(const physics_joint_t&) = delete;

protected:
    physics_scene_t* scene_ = nullptr;
    physics_joint_type_t type_ = PHYSICS_JOINT_NONE;
};

}  // namespace zelvo

#pragma GCC visibility pop
