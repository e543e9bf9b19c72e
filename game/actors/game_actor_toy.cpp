// The toy hanging from the cab's ceiling: ten balls on nine ball joints in a physics scene
// of their own, which the server steps with every other scene. After each step the top
// ball takes the truck's velocity (lifted, so that the chain stays taut under it) and its
// turn, so the chain swings with the truck's motion. The chain is drawn at a tenth of its
// simulated size from the interior's toy anchor, relative to the second ball.
#include "game/actors/game_actor.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/current_controller.h"
#include "game/model/model_desc.h"
#include "game/model/model_object.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_joint.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_server.h"
#include "game/render/packets/global_packets.h"
#include "game/render/packets/pp_array.h"
#include "game/vehicle/owned_units.h"
#include "game/vehicle/vehicle_4wheel.h"
#include "game/vehicle/vehicle_data.h"
#include "zxcore/log/message.h"
#include "zxcore/math/rotation.h"
#include "zxshared/render/parameter_packet.h"

namespace zelvo {

void game_actor_u::release_toy_physics()
{
    for (physics_joint_t*& joint : toy_joints) {
        delete joint;
        joint = nullptr;
    }
    for (physics_dynamic_actor_t*& body : toy_bodies) {
        delete body;
        body = nullptr;
    }
    delete toy_scene;
    toy_scene = nullptr;
}

void game_actor_u::build_toy_physics()
{
    release_toy_physics();
    const base_ctrl_u* controller = dynamic_cast<const base_ctrl_u*>(current_controller());
    physics_server_t* server = controller ? controller->physics_server : nullptr;
    toy_scene = server ? server->create_scene(1.0f) : nullptr;
    if (!toy_scene) return;
    toy_scene->set_gravity(vec3_t(0.0f, TOY_GRAVITY, 0.0f));
    for (unsigned i = 0; i < TOY_BODIES; ++i) {
        physics_dynamic_actor_t* body = toy_scene->create_dynamic_actor();
        if (!body) {
            error("[game_actor] The toy's chain cannot be made: the toy hangs still.");
            release_toy_physics();
            return;
        }
        toy_bodies[i] = body;
        body->set_mass_sphere(i + 1 == TOY_BODIES ? TOY_LAST_MASS : TOY_MASS, TOY_RADIUS);
        body->set_position(toy_scene->to_scene_point(vec3_t(0.0f, -TOY_RADIUS * float(i), 0.0f)));
        if (i == 0) continue;
        physics_joint_t* joint = toy_scene->create_joint();
        if (!joint) continue;
        toy_joints[i - 1] = joint;
        joint->create_ball(toy_bodies[i - 1], body,
                           toy_scene->to_scene_point(vec3_t(0.0f, (0.5f - float(i)) * TOY_RADIUS, 0.0f)));
    }
    toy_bodies[0]->set_owner(&toy_step_hook);
}

void game_actor_u::drive_toy_anchor()
{
    vehicle_4wheel_u* truck = get_vehicle();
    physics_dynamic_actor_t* top = toy_bodies[0];
    physics_dynamic_actor_t* body = truck ? truck->get_body() : nullptr;
    if (!top || !body) return;
    top->set_linear_velocity_world(body->get_linear_velocity() + vec3_t(0.0f, TOY_LIFT, 0.0f));
    if (top->is_sleeping()) top->set_sleeping(false);
    top->set_angular_velocity(body->get_angular_velocity());
}

void game_actor_u::release_toy_models()
{
    for (unit_base_t*& model : toy_models) owned_release(&model);
}

void game_actor_u::create_toy_models()
{
    release_toy_models();
    const driveable_vehicle_data_u* data = get_truck_data();
    if (!data || !data->toy_model) return;
    model_desc_u* string_desc = model_desc_obtain(string(TOY_STRING_MODEL));
    for (unsigned i = 0; i < TOY_BODIES; ++i) {
        model_desc_u* desc = i + 1 < TOY_BODIES ? string_desc : data->toy_model.get();
        model_object_u* object = desc && desc->is_alive() ? desc->create_object(0, 0, nullptr, false) : nullptr;
        if (!object) {
            error("[game_actor] The toy's model %u is missing: the toy hangs without it.", i);
            continue;
        }
        toy_models[i] = owned_adopt_plain(object);
        pp_array_t* packets = new pp_array_t();
        owner_ptr_t<vek4pp_model_u>::ret_t model_packet = pp_array_new_model_packet(packets);
        packets->set(PP_SLOT_CAMERA, cab_camera_packet);
        packets->set_truck_light(pp_global_unlit_truck_light.get());
        object->set_parameter_packets(packets, static_cast<owner_ptr_t<vek4pp_model_u>::ret_t&&>(model_packet));
    }
}

void game_actor_u::render_toy()
{
    vehicle_4wheel_u* truck = get_vehicle();
    const driveable_vehicle_data_u* data = get_truck_data();
    if (!truck || !data || !toy_bodies[1]) return;
    const quat_t truck_rotation = truck->get_placement().rotation;
    const vec3_t first = toy_bodies[1]->get_world_placement().position * TOY_SCALE;
    for (unsigned i = 1; i < TOY_BODIES; ++i) {
        model_object_u* model = cab_object(toy_models[i]);
        if (!model || !toy_bodies[i]) continue;
        const placement_t& at = toy_bodies[i]->get_world_placement();
        // The cab is drawn in the truck's frame: the chain's offsets and turns are taken
        // back into it (the cab's camera already turns with the head).
        placement_t drawn;
        drawn.position = data->interior_toy + normal_rotate_inv(at.position * TOY_SCALE - first, truck_rotation);
        drawn.rotation = -truck_rotation * at.rotation;
        model->get_placement_node()->set_relative(drawn);
        model->queue_render();
    }
}

}  // namespace zelvo
