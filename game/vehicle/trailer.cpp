/*
 * Simulates and draws a trailer as one body on two sphere wheels, however many wheels its data
 * lists. Setting up checks the data, loads the models and then builds the physics; a failure on
 * the way leaves no bodies behind. From then on two paths run side by side: the wheel listener
 * applies holding forces after physics steps, while the frame update rolls the drawn wheels,
 * adjusts the light and probes the ground. The probe feeds both, as its material sets the grip of
 * the wheel forces and its item chooses the light. Rendering only reads the resulting placements.
 */
#include "game/vehicle/trailer.h"

#include <algorithm>
#include <cmath>

#include "game/game_proc.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/current_controller.h"
#include "game/model/model_desc.h"
#include "game/model/model_geom.h"
#include "game/model/model_object.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_joint.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "game/render/collision/collision_shapes.h"
#include "game/render/flares/flares.h"
#include "game/render/packets/global_packets.h"
#include "game/render/packets/pp_array.h"
#include "game/render/packets/scene_light.h"
#include "game/vehicle/owned_units.h"
#include "game/vehicle/vehicle_data.h"
#include "game/world/items/hookup_map.h"
#include "game/world/items/kdop_item.h"
#include "game/world/roads/road_item.h"
#include "zxcore/log/message.h"
#include "zxcore/math/rotation.h"

namespace zelvo {

namespace {

const vec3_t MASS_OFFSET(0.0f, 1.0f, 0.0f);
const vec3_t MASS_BOX(4.0f, 3.0f, 12.0f);
constexpr float SUSPENSION_ERP = 0.75f;
constexpr float SUSPENSION_CFM = 0.0006f;
constexpr uint32_t FIRST_GROUND_MATERIAL = 12;
constexpr uint32_t LAST_GROUND_MATERIAL = 18;
// The ground probe: from 1 above the body, 4 long; the drop: from 10 above, 30 long.
constexpr float PROBE_RAISE = 1.0f;
// With the raise of 1, the ray ends 3 below the body's position.
constexpr float PROBE_LENGTH = 4.0f;
constexpr float DROP_RAISE = 10.0f;
constexpr float DROP_LENGTH = 30.0f;
// The 60 in height is more than the 30 of the drop ray, so the items along the whole ray are
// covered by the query.
const vec3_t DROP_QUERY_HALF(1.0f, 60.0f, 1.0f);
// Turns radians into degrees (180 / pi), the unit of wheel_angle and axis_rotation.
constexpr float RADIANS_TO_DEGREES = 57.295776f;
// The scene light's factor changes by at least this much before it is applied again.
constexpr float INTENSITY_STEP = 0.01f;

// Null when there is no controller or it is of another class, so callers have to test the result.
base_ctrl_u* world() { return dynamic_cast<base_ctrl_u*>(current_controller()); }

quat_t axis_rotation(const vec3_t& axis, float degrees)
{
    quat_t q;
    q.set(axis, degrees);
    return q;
}

// A new packet array with its own model packet and the shared scene light, bound to object.
void bind_wheel_packets(model_object_u* object, pp_scene_light_u* light)
{
    // Serves the low detail model as well as the wheels. Each object gets its own array, but all
    // of them refer to the one light, so a single change of it reaches the whole trailer.
    pp_array_t* packets = new pp_array_t();
    owner_ptr_t<vek4pp_model_u>::ret_t model_packet = pp_array_new_model_packet(packets);
    packets->set_scene_light(light);
    object->set_parameter_packets(packets, static_cast<owner_ptr_t<vek4pp_model_u>::ret_t&&>(model_packet));
}

// The material 0 ray against everything but the materials given.
void set_ray_row(physics_scene_t* scene, std::initializer_list<unsigned> except)
{
    // The whole row is switched on first because the pairs belong to the scene and outlast one
    // query. Without it, the traffic material that probe_ground excludes would still be excluded
    // in a later drop_to_ground.
    scene->set_collision_row(0, true);
    for (unsigned m : except) scene->set_collision_pair(0, m, false);
}

}  // namespace

ZX_UNIT_DEFINE_OWN_DESTROY(trailer_u);

// Materials outside the ground range can arrive here too, because probe_ground passes on whatever
// it hits; they fall to the default of full grip.
float trailer_grip_of(uint32_t material)
{
    switch (material) {
    case 14: return 0.5f;
    case 15:
    case 17:
    case 18: return 0.8f;
    case 16: return 0.25f;
    default: return 1.0f;
    }
}

trailer_u::~trailer_u()
{
    // May run after destroy has already done the same work. delete_physics leaves null pointers
    // and an empty shape list, so a second pass finds nothing to delete there.
    destroy_members();
}

void trailer_u::destroy()
{
    // The members go before the attributes and the parent, while the unit is still whole.
    destroy_members();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

void trailer_u::destroy_members()
{
    delete_physics();
    owned_release(&low_model);
    owned_release(&model);
    // Counts down with an unsigned index: the test comes before the decrement, so an empty array
    // runs no round and the last round has i = 0.
    for (unsigned i = wheel_models.count; i-- > 0;) owned_release(&wheel_models.data[i]);
    wheel_models.resize(0);
    // Released after the models, whose packet arrays all share this light.
    owned_release(&scene_light);
    data.reset();
    ground_item.reset();
}

void trailer_u::delete_physics()
{
    // Every pointer is set to null once deleted, so this can be called at any stage: on a trailer
    // never set up, on a half-built one or twice in a row. is_hitched also turns false here, since
    // it only tests hitch_joint.
    delete hitch_joint;
    hitch_joint = nullptr;
    delete support_shape;
    support_shape = nullptr;
    for (physics_shape_t* shape : collision_shapes) delete shape;
    collision_shapes.resize(0);
    delete body;
    body = nullptr;
    for (physics_joint_t*& joint : wheel_joints) {
        delete joint;
        joint = nullptr;
    }
    for (physics_shape_t*& shape : wheel_shapes) {
        delete shape;
        shape = nullptr;
    }
    for (physics_dynamic_actor_t*& wheel : wheels) {
        delete wheel;
        wheel = nullptr;
    }
}


// --- set-up ---

bool trailer_u::setup(physics_scene_t* into, unit_base_t* data_unit, unit_base_t*)
{
    // Done before any check, so that a refused set-up never leaves the bodies of an earlier one in
    // the scene.
    delete_physics();
    trailer_vehicle_data_u* own =
        data_unit && data_unit->is_alive() ? dynamic_cast<trailer_vehicle_data_u*>(data_unit) : nullptr;
    // A null unit, a dead one and one of another class all end up here as null.
    if (!own) {
        error("[trailer] A trailer cannot be set up without trailer data.");
        return false;
    }
    // Two positions are the least that physics_entry can map the two wheels to. The radius is
    // tested as "not greater than zero", which also refuses a NaN, and it is later a divisor in
    // update_wheel_angle.
    if (own->rwheel_positions.count < 2 || !(own->wheel_radius > 0.0f)) {
        error("[trailer] Trailer %s cannot be simulated: it needs two rear wheel positions and a positive wheel "
              "radius.",
              own->name.c_str());
        return false;
    }
    if (!into) {
        error("[trailer] Trailer %s cannot be set up without a physics scene.", own->name.c_str());
        return false;
    }
    // The link is set only after all checks, so a refusal above keeps the earlier data.
    // load_models and create_physics take own directly, but physics_entry reads this link and
    // needs it in place before the bodies are built.
    data.set(own);
    if (!load_models(own)) return false;
    if (!create_physics(into, own)) {
        // create_physics returns as soon as one object cannot be made and leaves the others
        // standing; they are removed here.
        delete_physics();
        return false;
    }
    return true;
}

bool trailer_u::load_models(trailer_vehicle_data_u* own)
{
    // A repeated set-up replaces the models, so the old ones are released first.
    owned_release(&low_model);
    owned_release(&model);
    for (unsigned i = wheel_models.count; i-- > 0;) owned_release(&wheel_models.data[i]);
    wheel_models.resize(0);
    model_desc_u* desc = own->model.get();
    model_object_u* object = nullptr;
    if (desc && desc->is_alive()) object = desc->create_object(own->look_name, own->variant_name, nullptr, false);
    if (!object) {
        error("Unable to load trailer visual model with look: %s, variant: %s ...!", own->look_name.c_str(),
              own->variant_name.c_str());
        error("[trailer] Wrong trailer model! (%s)", own->name.c_str());
        return false;
    }
    model = owned_adopt_plain(object);
    if (model_desc_u* low = own->low_model.get(); low && low->is_alive())
        low_model = owned_adopt_plain(low->create_object(own->look_name, own->variant_name, nullptr, false));

    // The flares are given the address of light_flags, not a value, so changing the word needs no
    // further call to the models. The word is a member and thus lives as long as the models that
    // watch it.
    hookup_map_t states;
    states.insert(&flare_vehicle_u::unit_descriptor, &light_flags);
    model->create_hookups(&states);
    if (low_model) low_model->create_hookups(&states);

    pp_array_t* packets = new pp_array_t();
    owner_ptr_t<vek4pp_model_u>::ret_t model_packet = pp_array_new_model_packet(packets);
    owned_release(&scene_light);
    // The light is made from the main model's packet array and must exist before the low model and
    // the wheels are bound to it below.
    scene_light = owned_adopt<pp_scene_light_u>(pp_array_new_scene_light(packets));
    model->set_parameter_packets(packets, static_cast<owner_ptr_t<vek4pp_model_u>::ret_t&&>(model_packet));
    if (low_model) bind_wheel_packets(low_model, scene_light);
    model_desc_u* wheel_desc = own->rwheel_model.get();
    for (unsigned i = 0; i < own->rwheel_positions.count; ++i) {
        model_object_u* wheel =
            wheel_desc && wheel_desc->is_alive() ? owned_adopt_plain(wheel_desc->create_object(0, 0, nullptr, false)) : nullptr;
        // A wheel model that cannot be made does not fail the set-up; the trailer is then drawn
        // without it, and the physics wheels do not depend on it.
        if (!wheel) continue;
        wheel_models.append(wheel);
        bind_wheel_packets(wheel, scene_light);
    }
    return true;
}

bool trailer_u::create_physics(physics_scene_t* into, trailer_vehicle_data_u* own)
{
    delete_physics();
    scene = into;
    // Turns lengths from game units into scene units. Calls whose names end in "world" take game
    // units; plain sizes and positions have to be converted first.
    const float inverse = into->get_inverse_scale();
    body = into->create_dynamic_actor();
    if (!body) return false;
    body->set_mass_offset(MASS_OFFSET);
    for (unsigned i = 0; i < 2; ++i) {
        wheels[i] = into->create_dynamic_actor();
        wheel_shapes[i] = into->create_shape();
        wheel_joints[i] = into->create_joint();
        if (!wheels[i] || !wheel_shapes[i] || !wheel_joints[i]) return false;
        // This makes wheel_step run after the physics steps of the wheel. The body gets no
        // listener.
        wheels[i]->set_owner(&wheel_listener_);
    }
    phys_create_collision_shapes(own->collision.get(), 0, 0, into, body, &collision_shapes);
    for (physics_shape_t* shape : collision_shapes) {
        shape->set_material(collision_material);
        shape->set_surface_index(1);
    }
    body->set_mass_box(TRAILER_MASS, MASS_BOX * inverse);
    const vec3_t at = body->get_world_placement().position;
    // Axis 1 the body's up (the suspension), axis 2 the axle: ODE refuses two parallel axes.
    const vec3_t axle = normal_rotate(vec3_t(1, 0, 0), body->get_current_rotation());
    for (unsigned i = 0; i < 2; ++i) {
        physics_dynamic_actor_t* wheel = wheels[i];
        wheel->set_mass_sphere(own->wheel_mass, own->wheel_radius * inverse);
        wheel_shapes[i]->set_material(TRAILER_WHEEL_MATERIAL);
        wheel_shapes[i]->set_sphere(wheel, own->wheel_radius * inverse, nullptr);
        // Each wheel is put at its place before its joint is made, and the joint is anchored at
        // that same point, so the suspension starts without an offset between the two.
        const vec3_t position = at + own->rwheel_positions.data[physics_entry(i)];
        wheel->set_position(into->to_scene_point(position));
        wheel_joints[i]->create_hinge2_world(body, wheel, position, vec3_t(0, 1, 0), axle);
        wheel_joints[i]->set_suspension_erp(SUSPENSION_ERP);
        wheel_joints[i]->set_suspension_cfm(SUSPENSION_CFM);
    }
    kingpin = own->hook_position;
    support_shape = into->create_shape();
    if (!support_shape) return false;
    // The sphere has the wheels' radius and the height of the first wheel position, so it touches
    // the ground at the same level as that wheel and the free trailer stands level. Its z is the
    // kingpin's, which puts it at the front end.
    const placement_t local(vec3_t(0.0f, own->rwheel_positions.data[0].y, kingpin.z), quat_t::zero);
    support_shape->set_sphere_world(body, own->wheel_radius, &local);
    support_shape->set_material(TRAILER_SUPPORT_MATERIAL);
    support_shape->set_surface_index(2);
    return true;
}

// Picks the last two entries: with n = 6, wheel 0 gives 0 + 4 = 4 and wheel 1 gives 1 + 4 = 5.
// With fewer than two entries the unsigned n - 2 would wrap round, hence the 0.
unsigned trailer_u::physics_entry(unsigned i) const
{
    const trailer_vehicle_data_u* own = get_data();
    const unsigned n = own ? own->rwheel_positions.count : 0;
    return n < 2 ? 0 : (i & 1) + n - 2;
}

// --- placement ---

void trailer_u::set_placement(const placement_t& placement)
{
    const trailer_vehicle_data_u* own = get_data();
    if (!body || !own) return;
    // The wheels are separate actors and do not follow the body by themselves. Each is set to its
    // rest position from the data, which also drops any suspension travel it had.
    body->set_world_placement(placement);
    for (unsigned i = 0; i < 2; ++i) {
        if (!wheels[i]) continue;
        const vec3_t offset = own->rwheel_positions.data[physics_entry(i)];
        wheels[i]->set_world_placement({placement.position + normal_rotate(offset, placement.rotation), placement.rotation});
    }
}

void trailer_u::set_position(const vec3_t& position)
{
    const trailer_vehicle_data_u* own = get_data();
    if (!body || !own) return;
    // The scene point conversion is needed here because set_position works in scene units, unlike
    // set_world_placement.
    body->set_position(scene->to_scene_point(position));
    const quat_t rotation = body->get_current_rotation();
    for (unsigned i = 0; i < 2; ++i) {
        if (!wheels[i]) continue;
        const vec3_t offset = own->rwheel_positions.data[physics_entry(i)];
        wheels[i]->set_position(scene->to_scene_point(position + normal_rotate(offset, rotation)));
    }
}

placement_t trailer_u::get_world_placement() const
{
    return body ? body->get_world_placement() : placement_t(vec3_t(0, 0, 0), quat_t::zero);
}

placement_t trailer_u::get_axle_placement() const
{
    placement_t at = get_world_placement();
    if (!wheels[0] || !wheels[1]) return at;
    // Taken from the actual wheels rather than the data, so suspension travel is included.
    at.position = (wheels[0]->get_world_placement().position + wheels[1]->get_world_placement().position) * 0.5f;
    return at;
}

vec3_t trailer_u::get_kingpin_position() const
{
    const placement_t at = get_world_placement();
    return at.position + normal_rotate(kingpin, at.rotation);
}

vec3_t trailer_u::get_rear_hook_position() const
{
    const placement_t at = get_world_placement();
    const trailer_vehicle_data_u* own = get_data();
    return at.position + normal_rotate(own ? own->thook_position : vec3_t(0, 0, 0), at.rotation);
}

vec3_t trailer_u::get_up() const { return normal_rotate(vec3_t(0, 1, 0), get_world_placement().rotation); }

vec3_t trailer_u::get_forward() const { return normal_rotate(vec3_t(0, 0, -1), get_world_placement().rotation); }

vec3_t trailer_u::get_size() const
{
    // Each axis is maximised on its own, so the result may match no single shape: sizes 2 x 1 x 4
    // and 1 x 3 x 2 give 2 x 3 x 4. Where the shapes sit on the body does not count.
    vec3_t size(0, 0, 0);
    for (const physics_shape_t* shape : collision_shapes) {
        const float* s = shape->get_size();
        size.x = std::max(size.x, s[0]);
        size.y = std::max(size.y, s[1]);
        size.z = std::max(size.z, s[2]);
    }
    return size;
}

void trailer_u::drop_to_ground()
{
    if (!body || !scene) return;
    set_ray_row(scene, {TRAILER_BODY_MATERIAL});
    const vec3_t start = get_world_placement().position + vec3_t(0, DROP_RAISE, 0);
    // Has to come before the ray, which can only hit items that already have shapes in the scene.
    if (base_ctrl_u* controller = world()) controller->query_box(start, DROP_QUERY_HALF);
    physics_ray_hit_t hit;
    // The hit point becomes the body's position. With the body at y = 5 the ray runs from 15 down
    // to -15, so the trailer can also be lifted onto higher ground.
    if (scene->raycast_closest_world(0, start, vec3_t(0, -1, 0), DROP_LENGTH, &hit)) set_position(hit.position);
}

// --- hitching ---

void trailer_u::set_model_part(const char* name, bool is_visible)
{
    model_geom_u* geom = model ? model->get_geom() : nullptr;
    // No model, no geometry and no part of that name all give -1 and end without an effect.
    const int part = geom ? geom->find_part(string(name)) : -1;
    if (part >= 0) model->set_part_visible(uint32_t(part), is_visible);
}

void trailer_u::hitch(physics_actor_t* tractor, const vec3_t& hook)
{
    if (!body || !scene) return;
    if (support_shape) support_shape->disable();
    // Shifts the trailer by the gap between hook and kingpin without turning it: a kingpin at z =
    // -5 and a hook at z = -7 move it by -2. This must precede the joint, which ties body and
    // tractor together as they stand at that moment.
    set_position(get_world_placement().position + (hook - get_kingpin_position()));
    delete hitch_joint;
    hitch_joint = scene->create_joint();
    if (hitch_joint) hitch_joint->create_ball(body, tractor, scene->to_scene_point(hook));
    set_model_part("brace_on", false);
    set_model_part("brace_off", true);
}

void trailer_u::unhitch()
{
    // Harmless on a trailer that is not hitched. Once the pointer is null, wheel_step also holds
    // the wheels lengthways, so the trailer starts to brake itself.
    delete hitch_joint;
    hitch_joint = nullptr;
    set_model_part("brace_on", true);
    set_model_part("brace_off", false);
    if (support_shape) support_shape->enable();
}

// --- the physics step ---

void trailer_u::wheel_step(physics_actor_t* actor)
{
    physics_dynamic_actor_t* wheel = actor == wheels[0] ? wheels[0] : actor == wheels[1] ? wheels[1] : nullptr;
    if (!wheel || !body || !scene) return;
    // With the body's rotation the wheel's local axes are the trailer's own: x is sideways and z
    // lengthways, which the velocity and the force below rely on.
    wheel->set_rotation(body->get_current_rotation());
    if (wheel->is_sleeping()) wheel->set_sleeping(false);
    // The physics wheels never keep a spin, which is why update_wheel_angle works out the visible
    // roll from the body's speed.
    wheel->set_angular_velocity(vec3_t(0, 0, 0));
    vec3_t v;
    wheel->get_local_velocity(&v);
    v = v * scene->get_scale();
    // On material 16 the limit is 0.55 x 0.25 = 0.1375, so a wheel there slides sideways much
    // sooner than on a road with 0.55.
    const float m = lateral_limit * grip;
    // Up to the limit the full velocity is countered; beyond it only the limit is. With m = 0.55,
    // a sideways 0.2 gives -0.2, but 2.0 gives -0.55 and the wheel keeps sliding.
    vec3_t f(-std::clamp(v.x, -m, m), 0.0f, 0.0f);
    if (!is_hitched()) f.z = -std::clamp(v.z, -m, m);
    // The step rate turns a velocity change into the force that brings it about within one step,
    // for a tenth of the trailer's mass: 300 x 0.1 = 30. At 60 steps a second, a change of 0.2
    // takes 0.2 x 30 x 60 = 360.
    wheel->add_relative_force_world(f * (TRAILER_MASS * 0.1f * float(scene->get_step_rate())));
}

// --- the frame ---

void trailer_u::update() { update_frame(game_frame_seconds()); }

void trailer_u::update_frame(float dt)
{
    // The probe comes last, so the lighting works with the ground item of an earlier frame and a
    // newly found item shows from the next frame on.
    update_wheel_angle(dt);
    update_lighting(dt);
    if (is_hitched()) check_lost();
    update_probe(dt);
}

void trailer_u::update_wheel_angle(float dt)
{
    const trailer_vehicle_data_u* own = get_data();
    if (!body || !own || !(own->wheel_radius > 0.0f)) return;
    const vec3_t forward = normalized(get_forward());
    const vec3_t velocity = body->get_linear_velocity() * (scene ? scene->get_scale() : 1.0f);
    // Distance over radius is the angle in radians: 10 m/s for 0.1 s on a radius of 0.5 gives 2,
    // about 114.6 degrees. Moving backwards makes the angle fall.
    wheel_angle += dot(forward, velocity) / own->wheel_radius * dt * RADIANS_TO_DEGREES;
    // Keeps the angle small so that it does not lose precision over a long drive. fmod keeps the
    // sign, so reversing yields negative angles.
    wheel_angle = std::fmod(wheel_angle, 360.0f);
}

void trailer_u::update_lighting(float dt)
{
    if (!scene_light) return;
    kdop_item_u* ground = ground_item.get();
    const road_item_u* road =
        ground && ground->get_type() == ITEM_TYPE_ROAD ? dynamic_cast<const road_item_u*>(ground) : nullptr;
    if (road && road->has_railing_18()) {
        // A running blend is always carried on first; a change of target waits until it has ended.
        // The test of master below stops a finished blend from being started again each frame.
        if (scene_light->is_blending()) {
            scene_light->update_blend(dt);
        } else if (scene_light->master.get() != pp_global_tunnel_light.get()) {
            scene_light->start_blend(pp_global_tunnel_light.get(), 1.0f);
        }
        return;
    }
    // Before the first ground item is found, the world's light is used at full strength.
    const float factor = ground ? ground->get_segment_factor(get_world_placement().position) : 1.0f;
    if (scene_light->is_blending()) {
        scene_light->update_blend(dt);
    } else if (scene_light->master.get() != pp_global_scene_light.get()) {
        scene_light->start_blend(pp_global_scene_light.get(), factor);
    } else if (ground && std::fabs(factor - scene_light->intensity) >= INTENSITY_STEP) {
        // Small drifts are left out: from 0.80, a factor of 0.805 changes nothing, while 0.82 is
        // applied. Without a ground item the last intensity stays.
        scene_light->set_intensity(factor);
    }
}

void trailer_u::update_probe(float dt)
{
    probe_timer -= dt;
    // The timer starts at zero, so the first frame with a positive dt probes at once. It is then
    // set to a full period rather than increased by one, so a long frame causes one probe, not
    // several.
    if (!(probe_timer < 0.0f)) return;
    probe_timer = TRAILER_PROBE_PERIOD;
    probe_ground();
}

void trailer_u::probe_ground()
{
    if (!body || !scene) return;
    set_ray_row(scene, {TRAILER_BODY_MATERIAL, TRAILER_TRAFFIC_MATERIAL});
    const vec3_t start = get_world_placement().position + vec3_t(0, PROBE_RAISE, 0);
    physics_ray_hit_t hit;
    if (!scene->raycast_closest_world(0, start, vec3_t(0, -1, 0), PROBE_LENGTH, &hit) || !hit.shape) return;
    const uint32_t material = hit.shape->get_material();
    // The user data is cast unchecked, so shapes with materials 12 to 18 must carry a kdop_item_u
    // there. A hit on another material leaves the last ground item in place but still changes the
    // material and the grip.
    if (material >= FIRST_GROUND_MATERIAL && material <= LAST_GROUND_MATERIAL)
        ground_item.set(static_cast<kdop_item_u*>(hit.shape->get_user_data()));
    ground_material = material;
    update_grip();
}

void trailer_u::remove_decal_receiver(const void*) {}

// --- drawing ---

bool trailer_u::get_drawn_wheel_placement(placement_t* out, unsigned i) const
{
    const trailer_vehicle_data_u* own = get_data();
    if (!out || !own || !body) return false;
    const unsigned n = own->rwheel_positions.count;
    if (n < 2 || i >= n) return false;
    // Even entries follow physics wheel 0 and odd ones physics wheel 1, so all the wheels of one
    // side move up and down together.
    physics_dynamic_actor_t* wheel = wheels[i & 1];
    if (!wheel) return false;
    placement_t at = wheel->get_world_placement();
    // Entries before the last two have no physics wheel and borrow one, shifted along the trailer.
    // With n = 6, entry 1 at z = 4.0 and entry 5 at z = 6.6, dz is -2.6, which is forwards. Only z
    // is shifted; x and height stay those of the physics wheel.
    if (i < n - 2) {
        const float dz = own->rwheel_positions.data[i].z - own->rwheel_positions.data[physics_entry(i)].z;
        at.position += normal_rotate(vec3_t(0, 0, dz), body->get_world_placement().rotation);
    }
    // Negative because forward is -z: rolling ahead is a negative turn about the x axis.
    at.rotation = at.rotation * axis_rotation(vec3_t(1, 0, 0), -wheel_angle);
    // The half turn lets one model serve both sides. It has to stand to the right of the roll; the
    // other way round it would flip the axle and even wheels would roll backwards.
    if (i % 2 == 0) at.rotation = at.rotation * axis_rotation(vec3_t(0, 1, 0), 180.0f);
    *out = at;
    return true;
}

void trailer_u::render(bool full)
{
    // Without a low model the main one is drawn even when full is false, but then without wheels.
    model_object_u* drawn = !full && low_model ? low_model : model;
    if (!drawn || !body) return;
    drawn->get_node().set_relative(body->get_world_placement());
    // Visibility is tested only for this model; hiding it does not hide the wheels drawn below.
    if (drawn->is_visible()) drawn->queue_render();
    if (!full) return;
    placement_t at;
    for (unsigned i = 0; i < wheel_models.count; ++i) {
        if (!get_drawn_wheel_placement(&at, i)) continue;
        wheel_models.data[i]->get_node().set_relative(at);
        wheel_models.data[i]->queue_render();
    }
}

}  // namespace zelvo
