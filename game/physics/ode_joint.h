// The joint of the ODE back end.
//
// Each create operation makes one ODE joint (in no joint group) between the two actors'
// bodies, or a body and the static world. Anchors and axes the engine cannot take (values
// that are not finite, axes of zero length, parallel hinge-2 axes, a hinge-2 joint with one
// body) are refused with an error and no joint is made. Tuning a joint of another kind than
// the operation is for changes nothing.
//
// Made by ode_physics_scene_t::new_joint; the engine joint is freed by the destructor, or by
// the scene when it goes first.
#pragma once

#include <ode/ode.h>

#include "game/physics/physics_joint.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class ode_joint_t : public physics_joint_t {
public:
    ~ode_joint_t() override;

    void* get_joint() override { return joint_; }
    // Hinge-2 joints only.
    void set_suspension_erp(float value) override;
    void set_suspension_cfm(float value) override;
    // Hinge-2 and universal joints (either axis), hinge joints (first axis only).
    void set_stops(bool second_axis, float high, float low) override;
    // Linear motors only.
    void set_motor_velocity(const vec3_t& velocity) override;
    void create_ball(physics_actor_t* a, physics_actor_t* b, const vec3_t& anchor) override;
    void create_hinge(physics_actor_t* a, physics_actor_t* b, const vec3_t& anchor, const vec3_t& axis) override;
    void create_hinge2(physics_actor_t* a, physics_actor_t* b, const vec3_t& anchor, const vec3_t& axis1,
                       const vec3_t& axis2) override;
    // The anchor is not used.
    void create_slider(physics_actor_t* a, physics_actor_t* b, const vec3_t& anchor, const vec3_t& axis) override;
    void create_universal(physics_actor_t* a, physics_actor_t* b, const vec3_t& anchor, const vec3_t& axis1,
                          const vec3_t& axis2) override;
    // Three axes in the world frame, each with an unlimited force.
    void create_lmotor(physics_actor_t* a, physics_actor_t* b, const vec3_t& axis1, const vec3_t& axis2,
                       const vec3_t& axis3) override;

    // Frees the engine joint and forgets the scene (the scene goes first).
    void release_engine();

private:
    // False (reported) when the joint exists already or a value is refused.
    bool may_create(bool is_valid, const char* operation);
    // The engine joint of the kind, attached to the two actors' bodies.
    void make(dJointID joint, physics_actor_t* a, physics_actor_t* b);
    // False, reporting once per joint, when a tuning value is refused.
    bool accept(bool is_valid, const char* operation);

    dJointID joint_ = nullptr;
    bool has_reported_ = false;
};

}  // namespace zelvo

#pragma GCC visibility pop
