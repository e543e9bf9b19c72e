/*
 * Builds and tunes ODE joints between two actors' bodies. A create call passes may_create, then
 * runs the base class version, and make stores the engine joint and attaches it before anchors and
 * axes are set. Refused input stops before the base class call and before an engine joint exists.
 * The setters check the joint's kind and that the values are finite, then write ODE parameters.
 * The engine joint is freed by whichever comes first, the destructor or release_engine.
 */
#include "game/physics/ode_joint.h"

#include "game/physics/ode_runtime.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_scene.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

// Both axes are normalised first, so this is the squared sine of the angle between them: 1e-6 is a
// sine of 0.001, about 0.06 degrees.
constexpr float PARALLEL_LIMIT = 1e-6f;  // squared length of the axes' cross product
// Finite, and just under the largest float (about 3.40e38).
constexpr dReal UNLIMITED_FORCE = 3.37e38;

// A null actor gives a null body, which ODE reads as the static world.
dBodyID body_of(physics_actor_t* actor) { return actor ? static_cast<dBodyID>(actor->get_body()) : nullptr; }

dWorldID world_of(physics_scene_t* scene) { return scene ? static_cast<dWorldID>(scene->get_world()) : nullptr; }

}  // namespace

ode_joint_t::~ode_joint_t()
{
    if (joint_) dJointDestroy(joint_);
}

// The scene's destructor calls this before it destroys the world. Clearing joint_ keeps the
// joint's own destructor from destroying the same engine joint again.
void ode_joint_t::release_engine()
{
    if (joint_) dJointDestroy(joint_);
    joint_ = nullptr;
    detach_from_scene();
}

// A second create or a missing scene is reported at each call, bad values once per joint. The
// scene test matters because the create operations go on to make the engine joint in that scene's
// world.
bool ode_joint_t::may_create(bool is_valid, const char* operation)
{
    if (joint_ || type_ != PHYSICS_JOINT_NONE) {
        error("[phys2](scene) Refused %s: the joint is already created!", operation);
        return false;
    }
    if (!scene_) {
        error("[phys2](scene) Refused %s: the joint has no scene!", operation);
        return false;
    }
    if (is_valid) return true;
    if (!has_reported_) {
        has_reported_ = true;
        error("[phys2](joint) Refused %s: a value is not finite or an axis has zero length!", operation);
    }
    return false;
}

// Shares has_reported_ with may_create: a joint that has reported a bad anchor stays silent about
// a later bad tuning value, though the value is still refused.
bool ode_joint_t::accept(bool is_valid, const char* operation)
{
    if (is_valid) return true;
    if (!has_reported_) {
        has_reported_ = true;
        error("[phys2](joint) Refused %s: a value is not finite!", operation);
    }
    return false;
}

// Attaching comes before an anchor or axis is set, because ODE stores those relative to the bodies
// attached at that moment.
void ode_joint_t::make(dJointID joint, physics_actor_t* a, physics_actor_t* b)
{
    joint_ = joint;
    dJointAttach(joint_, body_of(a), body_of(b));
}

void ode_joint_t::create_ball(physics_actor_t* a, physics_actor_t* b, const vec3_t& anchor)
{
    if (!may_create(physics_is_finite(anchor), "create_ball")) return;
    physics_joint_t::create_ball(a, b, anchor);
    make(dJointCreateBall(world_of(scene_), nullptr), a, b);
    dJointSetBallAnchor(joint_, anchor.x, anchor.y, anchor.z);
}

void ode_joint_t::create_hinge(physics_actor_t* a, physics_actor_t* b, const vec3_t& anchor, const vec3_t& axis)
{
    if (!may_create(physics_is_finite(anchor) && physics_is_direction(axis), "create_hinge")) return;
    physics_joint_t::create_hinge(a, b, anchor, axis);
    make(dJointCreateHinge(world_of(scene_), nullptr), a, b);
    dJointSetHingeAnchor(joint_, anchor.x, anchor.y, anchor.z);
    dJointSetHingeAxis(joint_, axis.x, axis.y, axis.z);
}

void ode_joint_t::create_hinge2(physics_actor_t* a, physics_actor_t* b, const vec3_t& anchor, const vec3_t& axis1,
                                const vec3_t& axis2)
{
    if (!may_create(physics_is_finite(anchor) && physics_is_direction(axis1) && physics_is_direction(axis2),
                    "create_hinge2"))
        return;
    // Axes (0, 0, 1) and (0, 0.0005, 1) give about 2.5e-7 and are refused; with 0.002 instead the
    // result is about 4e-6 and passes.
    if (length_squared(cross(normalized(axis1), normalized(axis2))) < PARALLEL_LIMIT) {
        error("[phys2](scene) Hinge2 axes must not be parallel!");
        return;
    }
    // ODE answers a hinge-2 with only one body with a debug report, which ends the process, so a
    // null body is caught here.
    if (!body_of(a) || !body_of(b)) {
        error("[phys2](scene) Hinge2 joins two dynamic bodies!");
        return;
    }
    physics_joint_t::create_hinge2(a, b, anchor, axis1, axis2);
    make(dJointCreateHinge2(world_of(scene_), nullptr), a, b);
    dJointSetHinge2Anchor(joint_, anchor.x, anchor.y, anchor.z);
    dVector3 first, second;
    ode_vector(first, axis1);
    ode_vector(second, axis2);
    dJointSetHinge2Axes(joint_, first, second);
}

// ODE defines a slider by its axis alone, so the anchor goes no further than the base class.
void ode_joint_t::create_slider(physics_actor_t* a, physics_actor_t* b, const vec3_t& anchor, const vec3_t& axis)
{
    if (!may_create(physics_is_direction(axis), "create_slider")) return;
    physics_joint_t::create_slider(a, b, anchor, axis);
    make(dJointCreateSlider(world_of(scene_), nullptr), a, b);
    dJointSetSliderAxis(joint_, axis.x, axis.y, axis.z);
}

void ode_joint_t::create_universal(physics_actor_t* a, physics_actor_t* b, const vec3_t& anchor,
                                   const vec3_t& axis1, const vec3_t& axis2)
{
    if (!may_create(physics_is_finite(anchor) && physics_is_direction(axis1) && physics_is_direction(axis2),
                    "create_universal"))
        return;
    physics_joint_t::create_universal(a, b, anchor, axis1, axis2);
    make(dJointCreateUniversal(world_of(scene_), nullptr), a, b);
    dJointSetUniversalAnchor(joint_, anchor.x, anchor.y, anchor.z);
    dJointSetUniversalAxis1(joint_, axis1.x, axis1.y, axis1.z);
    dJointSetUniversalAxis2(joint_, axis2.x, axis2.y, axis2.z);
}

void ode_joint_t::create_lmotor(physics_actor_t* a, physics_actor_t* b, const vec3_t& axis1, const vec3_t& axis2,
                                const vec3_t& axis3)
{
    if (!may_create(physics_is_direction(axis1) && physics_is_direction(axis2) && physics_is_direction(axis3),
                    "create_lmotor"))
        return;
    physics_joint_t::create_lmotor(a, b, axis1, axis2, axis3);
    make(dJointCreateLMotor(world_of(scene_), nullptr), a, b);
    dJointSetLMotorNumAxes(joint_, 3);
    const vec3_t axes[3] = {axis1, axis2, axis3};
    // The 0 fixes each axis in the world frame; 1 or 2 would make it turn with the first or second
    // body.
    for (int i = 0; i < 3; ++i) dJointSetLMotorAxis(joint_, i, 0, axes[i].x, axes[i].y, axes[i].z);
    // ODE starts a motor with a maximum force of zero, which would leave set_motor_velocity
    // without effect.
    dJointSetLMotorParam(joint_, dParamFMax, UNLIMITED_FORCE);
    dJointSetLMotorParam(joint_, dParamFMax2, UNLIMITED_FORCE);
    dJointSetLMotorParam(joint_, dParamFMax3, UNLIMITED_FORCE);
}

void ode_joint_t::set_suspension_erp(float value)
{
    // The kind is tested before the value, so a call on another kind of joint does not use up the
    // one report.
    if (joint_ && type_ == PHYSICS_JOINT_HINGE2 && accept(physics_is_finite(value), "set_suspension_erp"))
        dJointSetHinge2Param(joint_, dParamSuspensionERP, value);
}

void ode_joint_t::set_suspension_cfm(float value)
{
    if (joint_ && type_ == PHYSICS_JOINT_HINGE2 && accept(physics_is_finite(value), "set_suspension_cfm"))
        dJointSetHinge2Param(joint_, dParamSuspensionCFM, value);
}

// For example, set_stops (true, 0.5, -0.5) on a universal joint writes 0.5 to dParamHiStop2 and
// -0.5 to dParamLoStop2, in radians.
void ode_joint_t::set_stops(bool second_axis, float high, float low)
{
    if (!joint_ || !accept(physics_is_finite(high) && physics_is_finite(low), "set_stops")) return;
    const int hi = second_axis ? dParamHiStop2 : dParamHiStop;
    const int lo = second_axis ? dParamLoStop2 : dParamLoStop;
    switch (type_) {
    case PHYSICS_JOINT_HINGE2:
        dJointSetHinge2Param(joint_, hi, high);
        dJointSetHinge2Param(joint_, lo, low);
        break;
    case PHYSICS_JOINT_UNIVERSAL:
        dJointSetUniversalParam(joint_, hi, high);
        dJointSetUniversalParam(joint_, lo, low);
        break;
    case PHYSICS_JOINT_HINGE:
        // A hinge turns about one axis, so a request for the second is dropped silently.
        if (second_axis) break;
        dJointSetHingeParam(joint_, dParamHiStop, high);
        dJointSetHingeParam(joint_, dParamLoStop, low);
        break;
    default: break;
    }
}

void ode_joint_t::set_motor_velocity(const vec3_t& velocity)
{
    if (!joint_ || type_ != PHYSICS_JOINT_LMOTOR || !accept(physics_is_finite(velocity), "set_motor_velocity"))
        return;
    // The components are speeds along the axes given to create_lmotor, not along world x, y and z:
    // (2, 0, 0) asks for 2 along axis1 and 0 along the others.
    dJointSetLMotorParam(joint_, dParamVel, velocity.x);
    dJointSetLMotorParam(joint_, dParamVel2, velocity.y);
    dJointSetLMotorParam(joint_, dParamVel3, velocity.z);
}

}  // namespace zelvo
