/*
 * Holds the engine-independent part of a joint: its recorded type, its link to the scene and the
 * conversion from game space. The create functions here ignore actors, anchors and axes, so
 * building a constraint is left to overrides. A scene lists the joint and then calls bind; the
 * destructor follows that link to leave the list again.
 */
#include "game/physics/physics_joint.h"

#include "game/physics/physics_scene.h"

namespace zelvo {

physics_joint_t::~physics_joint_t()
{
    // The link is null before bind and after detach_from_scene, so a joint that outlives its scene
    // does not touch the scene's list.
    if (scene_) scene_->remove_joint(this);
}

void physics_joint_t::draw(int) {}

void physics_joint_t::bind(physics_scene_t* scene) { scene_ = scene; }

void physics_joint_t::create_ball(physics_actor_t*, physics_actor_t*, const vec3_t&) { type_ = PHYSICS_JOINT_BALL; }

void physics_joint_t::create_hinge(physics_actor_t*, physics_actor_t*, const vec3_t&, const vec3_t&)
{
    type_ = PHYSICS_JOINT_HINGE;
}

void physics_joint_t::create_hinge2(physics_actor_t*, physics_actor_t*, const vec3_t&, const vec3_t&, const vec3_t&)
{
    type_ = PHYSICS_JOINT_HINGE2;
}

void physics_joint_t::create_slider(physics_actor_t*, physics_actor_t*, const vec3_t&, const vec3_t&)
{
    type_ = PHYSICS_JOINT_SLIDER;
}

void physics_joint_t::create_universal(physics_actor_t*, physics_actor_t*, const vec3_t&, const vec3_t&,
                                       const vec3_t&)
{
    type_ = PHYSICS_JOINT_UNIVERSAL;
}

void physics_joint_t::create_lmotor(physics_actor_t*, physics_actor_t*, const vec3_t&, const vec3_t&, const vec3_t&)
{
    type_ = PHYSICS_JOINT_LMOTOR;
}

void physics_joint_t::create_hinge2_world(physics_actor_t* a, physics_actor_t* b, const vec3_t& anchor,
                                          const vec3_t& axis1, const vec3_t& axis2)
{
    // Anchors lose the origin and are scaled, while axes are only scaled. With scale 2 and origin
    // (10, 0, 0), anchor (14, 0, 0) becomes (2, 0, 0) and axis (0, 1, 0) becomes (0, 0.5, 0).
    // Without a scene the values pass through unchanged.
    const float inverse = scene_ ? scene_->get_inverse_scale() : 1.0f;
    create_hinge2(a, b, scene_ ? scene_->to_scene_point(anchor) : anchor, axis1 * inverse, axis2 * inverse);
}

}  // namespace zelvo
