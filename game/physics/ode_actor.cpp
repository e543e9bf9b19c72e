/*
 * Drives one ODE body for each dynamic actor and translates between two points: ODE places a body
 * by its centre of mass, while the actor's position is a reference point, with mass_offset_
 * between them in the body's own axes. The body exists from attach until release_engine or the
 * destructor; without it the engine calls are skipped and the queries return defaults. The
 * placement setters check the value, hand it to the base class and then move the body, and
 * fetch_state carries the simulated placement back into current_.
 */
#include "game/physics/ode_actor.h"

#include "game/physics/ode_runtime.h"
#include "game/physics/ode_scene.h"
#include "zxcore/log/message.h"
#include "zxcore/math/rotation.h"

namespace zelvo {

namespace {

// NaN fails the comparison and infinity fails the finite check, so only ordinary numbers above
// zero pass.
bool is_positive(float value) { return value > 0.0f && physics_is_finite(value); }

// The mass offset turned by a rotation; most bodies have none, and skip the turn.
vec3_t turned(const vec3_t& offset, const quat_t& rotation)
{
    return offset.x == 0.0f && offset.y == 0.0f && offset.z == 0.0f ? offset : normal_rotate(offset, rotation);
}

}  // namespace

ode_dynamic_actor_t::~ode_dynamic_actor_t()
{
    if (body_) dBodyDestroy(body_);
}

// Clearing body_ keeps the destructor from destroying the same body twice, and lets a later attach
// create a new one.
void ode_dynamic_actor_t::release_engine()
{
    if (body_) dBodyDestroy(body_);
    body_ = nullptr;
    detach_from_scene();
}

// Logs only the first refusal of each actor, whatever the operation, so a bad value sent every
// frame does not flood the log; later refusals still return false, but silently.
bool ode_dynamic_actor_t::accept(bool is_valid, const char* operation)
{
    if (is_valid) return true;
    if (!has_reported_) {
        has_reported_ = true;
        error("[phys2](actor) Refused %s: a value is not finite or out of range!", operation);
    }
    return false;
}

void ode_dynamic_actor_t::attach(physics_scene_t* scene)
{
    physics_actor_t::attach(scene);
    // An actor that already has a body keeps it, so a repeated attach does not create a second
    // one.
    if (body_ || !scene) return;
    body_ = dBodyCreate(static_cast<dWorldID>(scene->get_world()));
    dBodySetData(body_, this);
    // Copies the world's auto-disable settings, the on/off flag among them, so set_auto_sleep must
    // come after it to have the last word. ODE creates bodies enabled; the last call makes the
    // actor start asleep.
    dBodySetAutoDisableDefaults(body_);
    set_auto_sleep(true);
    set_sleeping(true);
}

void ode_dynamic_actor_t::fetch_state()
{
    physics_dynamic_actor_t::fetch_state();
    if (!body_) return;
    // The rotation is read first because the offset has to be turned by it. Unrotated, with an
    // offset of (0, 1, 0), a body at (0, 3, 0) gives the position (0, 2, 0).
    current_.rotation = ode_to_quat(dBodyGetQuaternion(body_));
    current_.position = ode_to_vec(dBodyGetPosition(body_)) - turned(mass_offset_, current_.rotation);
}

// An actor without a body counts as asleep.
bool ode_dynamic_actor_t::is_sleeping() { return !body_ || !dBodyIsEnabled(body_); }

void ode_dynamic_actor_t::set_sleeping(bool sleeping)
{
    if (!body_) return;
    if (sleeping)
        dBodyDisable(body_);
    else
        dBodyEnable(body_);
}

void ode_dynamic_actor_t::set_auto_sleep(bool on)
{
    if (body_) dBodySetAutoDisableFlag(body_, on ? 1 : 0);
}

bool ode_dynamic_actor_t::get_auto_sleep() { return body_ && dBodyGetAutoDisableFlag(body_) == 1; }

bool ode_dynamic_actor_t::get_gravity_mode() { return body_ && dBodyGetGravityMode(body_) != 0; }

void ode_dynamic_actor_t::set_gravity_mode(bool on)
{
    if (body_) dBodySetGravityMode(body_, on ? 1 : 0);
}

void ode_dynamic_actor_t::apply_mass(const dMass& mass, const char* operation)
{
    if (!body_) return;
    // dMassCheck reports through ODE's message handler only; dBodySetMass would abort.
    if (!accept(dMassCheck(&mass) != 0, operation)) return;
    dBodySetMass(body_, &mass);
}

// Replaces only the total mass in the body's present record; the inertia tensor goes back as it
// was read. The shape setters below build a new tensor as well.
void ode_dynamic_actor_t::set_mass(float mass)
{
    if (!body_ || !accept(is_positive(mass), "set_mass")) return;
    dMass record;
    dMassSetZero(&record);
    dBodyGetMass(body_, &record);
    record.mass = mass;
    apply_mass(record, "set_mass");
}

float ode_dynamic_actor_t::get_mass()
{
    if (!body_) return 0.0f;
    dMass record;
    dBodyGetMass(body_, &record);
    return static_cast<float>(record.mass);
}

void ode_dynamic_actor_t::set_mass_sphere(float mass, float radius)
{
    if (!body_ || !accept(is_positive(mass) && is_positive(radius), "set_mass_sphere")) return;
    dMass record;
    dMassSetZero(&record);
    dMassSetSphereTotal(&record, mass, radius);
    apply_mass(record, "set_mass_sphere");
}

void ode_dynamic_actor_t::set_mass_box(float mass, const vec3_t& sizes)
{
    if (!body_ || !accept(is_positive(mass) && is_positive(sizes.x) && is_positive(sizes.y) && is_positive(sizes.z),
                          "set_mass_box"))
        return;
    dMass record;
    dMassSetZero(&record);
    dMassSetBoxTotal(&record, mass, sizes.x, sizes.y, sizes.z);
    apply_mass(record, "set_mass_box");
}

void ode_dynamic_actor_t::set_mass_capsule(float mass, float length, float radius)
{
    // The length may be zero, unlike the radius, because ODE counts it without the round caps: a
    // capsule of length 0 is a sphere. The 3 passed below lays the capsule along the body's z
    // axis.
    if (!body_ || !accept(is_positive(mass) && is_positive(radius) && length >= 0.0f && physics_is_finite(length),
                          "set_mass_capsule"))
        return;
    dMass record;
    dMassSetZero(&record);
    dMassSetCapsuleTotal(&record, mass, 3, radius, length);
    apply_mass(record, "set_mass_capsule");
}

void ode_dynamic_actor_t::set_mass_offset(const vec3_t& offset)
{
    if (!accept_vector(offset, "set_mass_offset")) return;
    physics_actor_t::set_mass_offset(offset);
    // Places the body anew so that the reference point stays put while the centre of mass moves.
    // At (0, 2, 0), unrotated, a new offset of (0, 1, 0) puts the body at (0, 3, 0).
    set_position(current_.position);
}

void ode_dynamic_actor_t::set_position(const vec3_t& position)
{
    // A refused value returns before the base call, so neither the actor's stored state nor the
    // body changes.
    if (!accept_vector(position, "set_position")) return;
    physics_dynamic_actor_t::set_position(position);
    if (!body_) return;
    const vec3_t body = position + turned(mass_offset_, current_.rotation);
    dBodySetPosition(body_, body.x, body.y, body.z);
}

void ode_dynamic_actor_t::set_rotation(const quat_t& rotation)
{
    if (!accept(physics_is_rotation(rotation), "set_rotation")) return;
    physics_dynamic_actor_t::set_rotation(rotation);
    if (!body_) return;
    // Turns the actor about its reference point, not its centre of mass. The old placement is read
    // from the body itself, so it is the engine's present one. With an offset of (0, 1, 0) and an
    // unrotated body at (0, 3, 0), the reference is (0, 2, 0), and a half turn about x puts the
    // body at (0, 1, 0).
    const quat_t old_rotation = ode_to_quat(dBodyGetQuaternion(body_));
    const vec3_t reference = ode_to_vec(dBodyGetPosition(body_)) - normal_rotate(mass_offset_, old_rotation);
    const vec3_t body = reference + normal_rotate(mass_offset_, rotation);
    dBodySetPosition(body_, body.x, body.y, body.z);
    dQuaternion q;
    ode_quaternion(q, rotation);
    dBodySetQuaternion(body_, q);
}

void ode_dynamic_actor_t::set_placement(const placement_t& placement)
{
    if (!accept(physics_is_placement(placement), "set_placement")) return;
    physics_dynamic_actor_t::set_placement(placement);
    if (!body_) return;
    // Both parts are given, so the body's place follows from the new rotation directly and its old
    // state is not needed.
    const vec3_t body = placement.position + turned(mass_offset_, placement.rotation);
    dBodySetPosition(body_, body.x, body.y, body.z);
    dQuaternion q;
    ode_quaternion(q, placement.rotation);
    dBodySetQuaternion(body_, q);
}

vec3_t ode_dynamic_actor_t::get_linear_velocity() { return body_ ? ode_to_vec(dBodyGetLinearVel(body_)) : vec3_t(); }

vec3_t ode_dynamic_actor_t::get_angular_velocity()
{
    return body_ ? ode_to_vec(dBodyGetAngularVel(body_)) : vec3_t();
}

void ode_dynamic_actor_t::set_linear_velocity(const vec3_t& v)
{
    if (body_ && accept_vector(v, "set_linear_velocity")) dBodySetLinearVel(body_, v.x, v.y, v.z);
}

void ode_dynamic_actor_t::set_angular_velocity(const vec3_t& v)
{
    if (body_ && accept_vector(v, "set_angular_velocity")) dBodySetAngularVel(body_, v.x, v.y, v.z);
}

// ODE sums added forces until the next step and then clears them, so a lasting force must be added
// for each step. Adding one does not enable a disabled body.
void ode_dynamic_actor_t::add_force(const vec3_t& f)
{
    if (body_ && accept_vector(f, "add_force")) dBodyAddForce(body_, f.x, f.y, f.z);
}

void ode_dynamic_actor_t::add_relative_force(const vec3_t& f)
{
    if (body_ && accept_vector(f, "add_relative_force")) dBodyAddRelForce(body_, f.x, f.y, f.z);
}

void ode_dynamic_actor_t::add_force_at(const vec3_t& f, const vec3_t& p)
{
    // Force and point are both in world axes here, so mass_offset_ plays no part. One bad vector
    // refuses the whole call.
    if (body_ && accept(physics_is_finite(f) && physics_is_finite(p), "add_force_at"))
        dBodyAddForceAtPos(body_, f.x, f.y, f.z, p.x, p.y, p.z);
}

// The engine's relative points are from the body (the centre of mass); ours are from the
// reference point, which lies the mass offset behind it.
void ode_dynamic_actor_t::add_force_at_relative(const vec3_t& f, const vec3_t& p)
{
    if (!body_ || !accept(physics_is_finite(f) && physics_is_finite(p), "add_force_at_relative")) return;
    const vec3_t q = p - mass_offset_;
    dBodyAddForceAtRelPos(body_, f.x, f.y, f.z, q.x, q.y, q.z);
}

void ode_dynamic_actor_t::add_relative_force_at(const vec3_t& f, const vec3_t& p)
{
    // Only the force is in the body's axes; the point is still a world position and needs no
    // shift.
    if (body_ && accept(physics_is_finite(f) && physics_is_finite(p), "add_relative_force_at"))
        dBodyAddRelForceAtPos(body_, f.x, f.y, f.z, p.x, p.y, p.z);
}

void ode_dynamic_actor_t::add_relative_force_at_relative(const vec3_t& f, const vec3_t& p)
{
    if (!body_ || !accept(physics_is_finite(f) && physics_is_finite(p), "add_relative_force_at_relative")) return;
    // Point and offset are both in the body's axes, so they subtract without a turn. With p equal
    // to the offset, q is zero and the force acts at the centre of mass without torque.
    const vec3_t q = p - mass_offset_;
    dBodyAddRelForceAtRelPos(body_, f.x, f.y, f.z, q.x, q.y, q.z);
}

void ode_dynamic_actor_t::set_force(const vec3_t& f)
{
    // Replaces the sum gathered since the last step, including what the add calls put in.
    if (body_ && accept_vector(f, "set_force")) dBodySetForce(body_, f.x, f.y, f.z);
}

vec3_t ode_dynamic_actor_t::get_force() { return body_ ? ode_to_vec(dBodyGetForce(body_)) : vec3_t(); }

void ode_dynamic_actor_t::add_torque(const vec3_t& t)
{
    if (body_ && accept_vector(t, "add_torque")) dBodyAddTorque(body_, t.x, t.y, t.z);
}

void ode_dynamic_actor_t::add_relative_torque(const vec3_t& t)
{
    if (body_ && accept_vector(t, "add_relative_torque")) dBodyAddRelTorque(body_, t.x, t.y, t.z);
}

void ode_dynamic_actor_t::set_torque(const vec3_t& t)
{
    if (body_ && accept_vector(t, "set_torque")) dBodySetTorque(body_, t.x, t.y, t.z);
}

vec3_t ode_dynamic_actor_t::get_torque() { return body_ ? ode_to_vec(dBodyGetTorque(body_)) : vec3_t(); }

}  // namespace zelvo
