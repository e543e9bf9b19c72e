// Traffic vehicles that something touched: the contact, the wreck it becomes, the wreck's
// AI step and its wheels.
//
// The contact comes during the physics step, when neither the record's trailer (its joint
// and pulling body) nor its own physics may be changed: it only marks the record, and the
// next frame update makes the wreck. A marked record counts as a wreck for the offence, so
// the player pays once for one crash.
#include <algorithm>

#include "game/physics/physics_actor.h"
#include "game/physics/physics_joint.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "game/traffic/traffic_unit.h"
#include "game/vehicle/trailer.h"
#include "zxcore/math/rotation.h"

namespace zelvo {

namespace {

// The record behind a traffic shape; null for every other shape.
traffic_vehicle_t* record_of_shape(physics_shape_t* shape)
{
    // The material test guards the cast below: user data is read as a record only on a shape that
    // carries TRAFFIC_MATERIAL.
    if (!shape || shape->get_material() != TRAFFIC_MATERIAL) return nullptr;
    return static_cast<traffic_vehicle_t*>(shape->get_user_data());
}

}  // namespace

void traffic_contact_listener_t::on_contact(physics_shape_t* shape, physics_shape_t* other, const vec3_t&,
                                            const vec3_t&)
{
    if (traffic) traffic->on_contact(shape, other);
}

void traffic_wheel_listener_t::on_step(physics_actor_t* actor)
{
    if (traffic) traffic->wreck_wheel_step(actor);
}

// Looks for the record behind b first and behind a only if b has none, so one call marks at most
// one vehicle. The pool check drops a pointer that is not the very record held at its own index.
void traffic_u::on_contact(physics_shape_t* a, physics_shape_t* b)
{
    traffic_vehicle_t* v = record_of_shape(b);
    if (!v) v = record_of_shape(a);
    if (!v || !vehicle_at(v->pool_index) || v != &vehicles[v->pool_index]) return;
    const bool by_player = (a && a->get_material() == TRAFFIC_PLAYER_MATERIAL) ||
                           (b && b->get_material() == TRAFFIC_PLAYER_MATERIAL);
    // Must run before the flag is set below: the first player contact charges the offence, and a
    // second one before the next update finds is_crashed set and charges nothing.
    if (by_player && !v->wreck && !v->is_crashed && host) host->add_offence(TRAFFIC_OFFENCE_KIND, TRAFFIC_OFFENCE_AMOUNT);
    v->is_crashed = true;
}

void traffic_u::convert_crashed()
{
    for (uint32_t i = 0; i < active_count; ++i) {
        traffic_vehicle_t& v = vehicles[active_list[i]];
        if (v.is_crashed && !v.wreck) make_wreck(&v);
        // Cleared only after make_wreck has set wreck, so the offence test in on_contact sees one
        // of the two set throughout. Later touches on a wreck are dropped here too.
        v.is_crashed = false;
    }
}

void traffic_u::make_wreck(traffic_vehicle_t* v)
{
    v->wreck = 1;
    for (physics_shape_t* shape : v->shapes) shape->set_material(TRAFFIC_WRECK_MATERIAL);
    v->make_wheels = true;
    // The queue must let go of the record so that its neighbours no longer have it as a link; a
    // null head means there is nothing to undo.
    if (v->is_queued()) unlink_vehicle(v->pool_index);
    if (v->body) {
        v->body->set_gravity_mode(true);
        v->body->set_sleeping(false);
        // The wreck keeps moving along its lane direction: a speed below the cap carries over as
        // it is, a higher one is cut to the cap.
        v->body->set_linear_velocity_world(v->tangent * std::min(v->speed, TRAFFIC_WRECK_MAX_SPEED));
    }
    list_vehicle(v->pool_index);
    // The cast gives null both for no trailer and for a unit of another class, and either is left
    // alone.
    if (trailer_u* trailer = dynamic_cast<trailer_u*>(v->trailer)) {
        trailer->unhitch();
        trailer->set_light_flag_word(0);
    }
    v->indicator_first = v->indicator_second = 1;
}

void traffic_u::step_wreck(traffic_vehicle_t* v)
{
    physics_dynamic_actor_t* body = v->body;
    if (!body) return;
    physics_scene_t* scene = body->get_scene();
    // Without a scene the request stays set and is tried again at the next step; otherwise the
    // wheels are made once.
    if (v->make_wheels && scene) {
        v->make_wheels = false;
        const vec3_t velocity = body->get_linear_velocity();
        const quat_t rotation = body->get_current_rotation();
        const vec3_t origin = scene->to_world_point(body->get_current_position());
        const float radius = v->wheel_radius;
        v->delete_wheels();
        for (unsigned i = 0; i < TRAFFIC_WRECK_WHEELS; ++i) {
            physics_dynamic_actor_t* wheel = v->wheel_bodies[i] = scene->create_dynamic_actor();
            if (!wheel) continue;
            // The mass call takes the radius in scene units, unlike the world-size sphere below:
            // at a scale of 2, a radius of 0.5 becomes 0.25.
            wheel->set_mass_sphere(TRAFFIC_WHEEL_MASS, radius / scene->get_scale());
            wheel->set_owner(&wheel_listener);
            if (physics_shape_t* shape = v->wheel_shapes[i] = scene->create_shape()) {
                shape->set_material(TRAFFIC_WHEEL_MATERIAL);
                shape->set_sphere_world(wheel, radius, nullptr);
                shape->set_surface_index(0);
            }
            vec3_t local = v->wheel_positions[i];
            // Lowers a copy, so the stored locator stays as the model gave it.
            local.y -= TRAFFIC_WHEEL_DROP;
            const vec3_t at = origin + normal_rotate(local, rotation);
            wheel->set_world_placement(placement_t(at, rotation));
            wheel->set_linear_velocity(velocity);
            if (physics_joint_t* joint = v->wheel_joints[i] = scene->create_joint()) {
                // Axis 2 the axle: ODE refuses two parallel axes.
                joint->create_hinge2_world(wheel, body, at, vec3_t(0, 1, 0), normal_rotate(vec3_t(1, 0, 0), rotation));
                joint->set_suspension_cfm(TRAFFIC_WHEEL_CFM);
                joint->set_suspension_erp(TRAFFIC_WHEEL_ERP);
            }
        }
    }
    // Applied at every AI step, so it compounds: a factor of 0.9 would leave 0.81 of the speed
    // after two steps. The wheels get the same velocity below, so that they do not pull at their
    // joints.
    const vec3_t velocity = body->get_linear_velocity() * TRAFFIC_WRECK_DAMPING;
    body->set_linear_velocity(velocity);
    const quat_t rotation = body->get_current_rotation();
    for (physics_dynamic_actor_t* wheel : v->wheel_bodies) {
        if (!wheel) continue;
        if (wheel->is_sleeping()) wheel->set_sleeping(false);
        wheel->set_linear_velocity(velocity);
        // Keeps the wheel's local x on the body's axle direction, which wreck_wheel_step relies on
        // to tell sideways from forward motion.
        wheel->set_rotation(rotation);
    }
    const placement_t& at = body->get_world_placement();
    if (host)
        host->query_box(at.position,
                        vec3_t(TRAFFIC_WRECK_QUERY_HALF[0], TRAFFIC_WRECK_QUERY_HALF[1], TRAFFIC_WRECK_QUERY_HALF[2]));
}

void traffic_u::wreck_wheel_step(physics_actor_t* actor)
{
    physics_dynamic_actor_t* wheel = actor && !actor->is_static() ? static_cast<physics_dynamic_actor_t*>(actor) : nullptr;
    physics_scene_t* scene = wheel ? wheel->get_scene() : nullptr;
    if (!scene) return;
    if (wheel->is_sleeping()) wheel->set_sleeping(false);
    // The wheel is not left to spin; the forces below do the braking instead.
    wheel->set_angular_velocity(vec3_t(0, 0, 0));
    vec3_t v;
    wheel->get_local_velocity(&v);
    // Opposes the sideways speed up to a limit: 0.1 gives -0.1, while 2 gives -0.5. Forward motion
    // has half that limit, so a wreck slides on more easily than it skids sideways.
    const float fx = -std::clamp(v.x, -0.5f, 0.5f);
    const float fz = -std::clamp(v.z, -0.25f, 0.25f);
    // Scaling by the step rate makes the push per step about the same at any rate, since a shorter
    // step needs a larger force for the same change of speed.
    const float k = TRAFFIC_BODY_MASS * 0.15f * float(scene->get_step_rate());
    wheel->add_relative_force_world(vec3_t(fx * k, 0, fz * k));
}

}  // namespace zelvo
