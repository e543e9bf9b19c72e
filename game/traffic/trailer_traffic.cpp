/*
 * Pulls a trailer after a moving hook point instead of a tractor's body. setup makes the pulling
 * body and its motor, hitch moves that body to the hook and attaches the trailer to it, and
 * ai_step then turns the hook's movement since last_hook into the motor's velocity. Once unhitch
 * has deleted the pair, hitch and ai_step return early until setup runs again.
 */
#include "game/traffic/trailer_traffic.h"

#include "game/management/base_ctrl_unit.h"
#include "game/management/current_controller.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_joint.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "game/traffic/traffic_unit.h"
#include "game/vehicle/trailer_actor.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(trailer_traffic_u);

trailer_traffic_u::trailer_traffic_u(unit_system_t* system) : trailer_u(system)
{
    collision_material = TRAILER_TRAFFIC_MATERIAL;
    lateral_limit = TRAILER_TRAFFIC_LATERAL_LIMIT;
}

trailer_traffic_u::~trailer_traffic_u()
{
    delete_pulling();
}

void trailer_traffic_u::destroy()
{
    // The pointers are null afterwards, so the destructor's own call finds nothing left to delete.
    delete_pulling();
    trailer_u::destroy();
}

void trailer_traffic_u::delete_pulling()
{
    // The motor goes before the body it holds.
    delete pulling_motor;
    pulling_motor = nullptr;
    delete pulling_body;
    pulling_body = nullptr;
}

bool trailer_traffic_u::setup(physics_scene_t* on, unit_base_t* vehicle_data, unit_base_t* second_data)
{
    if (!trailer_u::setup(on, vehicle_data, second_data)) return false;
    delete_pulling();
    pulling_body = on->create_dynamic_actor();
    // The trailer counts as set up even without a pulling body; it just cannot be hitched.
    if (!pulling_body) return true;
    pulling_body->set_mass_world(TRAILER_PULLING_MASS, 1,
                                 vec3_t(TRAILER_PULLING_RADIUS, TRAILER_PULLING_RADIUS, TRAILER_PULLING_RADIUS));
    pulling_body->set_gravity_mode(false);
    pulling_motor = on->create_joint();
    if (pulling_motor) pulling_motor->create_lmotor(pulling_body, nullptr, vec3_t(1, 0, 0), vec3_t(0, 1, 0), vec3_t(0, 0, 1));
    return true;
}

void trailer_traffic_u::update()
{
    update_frame(TRAFFIC_AI_STEP);
    if (base_ctrl_u* controller = dynamic_cast<base_ctrl_u*>(current_controller()); controller && body)
        controller->query_box(get_world_placement().position, TRAILER_QUERY_HALF);
}

void trailer_traffic_u::hitch(physics_actor_t*, const vec3_t& hook)
{
    last_hook = hook;
    if (!pulling_body || !scene) return;
    pulling_body->set_position(scene->to_scene_point(hook));
    trailer_u::hitch(pulling_body, hook);
}

void trailer_traffic_u::ai_step(const vec3_t& hook)
{
    if (!is_hitched() || !pulling_body || !scene) return;
    const vec3_t p = scene->to_world_point(pulling_body->get_current_position());
    // The speed that would close the body's drift within one step. Its direction is kept and its
    // length capped: 0.05 stays 0.05, 3 becomes 0.1.
    vec3_t e = (last_hook - p) * (1.0f / TRAFFIC_AI_STEP);
    const float l = length(e);
    if (l > 1e-6f) e = e * (1.0f / l);
    e = e * (l < TRAILER_PULL_CORRECTION ? l : TRAILER_PULL_CORRECTION);
    const vec3_t v = (hook - last_hook) * (1.0f / TRAFFIC_AI_STEP);
    // Stored before the jump test, so after a jump the next step measures from the new hook and
    // not across the gap again.
    last_hook = hook;
    if (dot(v, v) > TRAILER_HOOK_JUMP_SQ) return;
    motor_velocity = v + e;
    if (pulling_motor) pulling_motor->set_motor_velocity(motor_velocity * (1.0f / scene->get_scale()));
}

void trailer_traffic_u::unhitch()
{
    trailer_u::unhitch();
    // A motor left without its body would drag nothing; both go.
    delete_pulling();
    for (unsigned i = 0; i < collision_shapes.count; ++i)
        if (collision_shapes[i]) collision_shapes[i]->set_material(TRAILER_BODY_MATERIAL);
}

void trailer_traffic_u::check_lost()
{
    if (is_hitched() && get_up().y < TRAILER_TRAFFIC_UPRIGHT_Y) unhitch();
}

}  // namespace zelvo
