/*
 * Sets up, poses, draws and releases a simulated vehicle; its physics bodies are read, put to
 * sleep and deleted here, but a derived class has to build them. Setup clones the data, makes the
 * drawn models if there are none yet and resets the wheel state. One paint and one scene light are
 * made with the main model and then bound into the wiper and wheel models, so they must exist
 * before any binding. For drawing, placements run from the body and wheel actors through the wheel
 * placement methods into the model nodes. Cloning repeats the binding and hookup steps on the
 * copy, so that it shares no packet or flag word with its source.
 */
#include "game/vehicle/vehicle.h"

#include <algorithm>
#include <cmath>

#include "game/management/base_ctrl_unit.h"
#include "game/management/current_controller.h"
#include "game/model/model_desc.h"
#include "game/model/model_object.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_joint.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "game/render/flares/flares.h"
#include "game/render/packets/global_packets.h"
#include "game/render/packets/pp_array.h"
#include "game/vehicle/owned_units.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_particle.h"
#include "game/world/items/hookup_map.h"
#include "game/world/items/kdop_item.h"
#include "zxcore/log/message.h"
#include "zxcore/math/rotation.h"
#include "zxcore/text/name_token.h"

namespace zelvo {

namespace {

// The attribute table below keeps the addresses of these three records, so they need static
// storage.
const unit_attr_t<UNIT_ATTR_OWNED_UNIT> data_domain = {&driveable_vehicle_data_u::unit_descriptor, false};
const unit_attr_t<UNIT_ATTR_OWNED_UNIT> object_domain = {&model_object_u::unit_descriptor, false};
const unit_attr_t<UNIT_ATTR_OWNED_UNIT_ARRAY> objects_domain = {&model_object_u::unit_descriptor, false};

// The cosine of the largest tilt of an upright vehicle, 50 degrees.
const float UPRIGHT_COS = std::cos(50.0f * 3.14159265f / 180.0f);

quat_t axis_rotation(const vec3_t& axis, float degrees)
{
    quat_t q;
    q.set(axis, degrees);
    return q;
}

// Each slot is cleared before its unit is released, so the array never holds a pointer to a unit
// already let go. The array ends empty, which makes a second call do nothing.
void release_all(array_dyn_t<unit_base_t*>* units)
{
    for (unsigned i = units->count; i-- > 0;) {
        unit_base_t* unit = units->data[i];
        units->data[i] = nullptr;
        unit_base_t::release_owned(unit);
    }
    units->resize(0);
}

// Null, a dead unit and a unit of another class all give null. Callers therefore test this result
// instead of the raw attribute pointer, which may be set and still be unusable.
model_object_u* object_of(unit_base_t* unit)
{
    return unit && unit->is_alive() ? dynamic_cast<model_object_u*>(unit) : nullptr;
}

// A plain instance of the model (look and variant 0), owned; null when none comes of it.
model_object_u* plain_object(const resource_tie_t<model_desc_u>& model)
{
    model_desc_u* desc = model.get();
    if (!desc || !desc->is_alive()) return nullptr;
    return owned_adopt_plain(desc->create_object(0, 0, nullptr, false));
}

}  // namespace

// Paint, scene light, bodies, shapes and joints are not in this table, so the generic attribute
// copy and release do not reach them. That is why clone and destroy are written by hand below; a
// new owned member outside the table needs care in both.
ZX_UNIT_DEFINE_OWN_CLONE_AND_DESTROY(vehicle_u, ZX_UNIT_ATTR(vehicle_data, OWNED_UNIT, &data_domain),
                                     ZX_UNIT_ATTR(model_instance, OWNED_UNIT, &object_domain),
                                     ZX_UNIT_ATTR(wiper_model_instance, OWNED_UNIT, &object_domain),
                                     ZX_UNIT_ATTR(fwheel_model_instance, OWNED_UNIT_ARRAY, &objects_domain),
                                     ZX_UNIT_ATTR(rwheel_model_instance, OWNED_UNIT_ARRAY, &objects_domain),
                                     ZX_UNIT_ATTR(vehicle_placement, PLACEMENT), ZX_UNIT_ATTR(damage, REAL),
                                     ZX_UNIT_ATTR(use_truck_light, BOOL));

vehicle_u::~vehicle_u()
{
    destroy_members();
}

void vehicle_u::destroy()
{
    destroy_members();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

unit_base_t* vehicle_u::clone() const
{
    unit_base_t* copy = unit_clone<vehicle_u>(this);
    if (copy && !clone_packets_to(static_cast<vehicle_u*>(copy))) {
        unit_base_t::discard(copy);
        return nullptr;
    }
    return copy;
}

// The flag is set before the binding because bind_shared_packets reads it. The paint is cloned
// rather than shared, so a new colour on the copy leaves the source as it was. The hookups come
// last and hand out the addresses of the target's own flag words.
bool vehicle_u::clone_packets_to(vehicle_u* target) const
{
    target->use_truck_light = use_truck_light;
    if (paint) target->paint = owned_adopt_plain(static_cast<vek4pp_paint_u*>(paint->clone()));
    if (scene_light) {
        target->scene_light = owned_adopt_plain(static_cast<pp_scene_light_u*>(scene_light->clone()));
        if (target->scene_light) target->scene_light->set_master(pp_global_scene_light.get());
    }
    target->bind_all_packets();
    target->create_hookups();
    return true;
}

bool vehicle_u::_call_pre_save()
{
    // The live pose is kept by the body, not by the attribute, so it is copied across just before
    // saving. Without a body the identity is what gets saved.
    vehicle_placement = get_placement();
    return unit_t::_call_pre_save();
}

bool vehicle_u::_call_post_load()
{
    if (!unit_t::_call_post_load()) return false;
    if (!vehicle_data || !vehicle_data->is_alive()) return false;
    base_ctrl_u* controller = dynamic_cast<base_ctrl_u*>(current_controller());
    // Copied before setup runs, so the saved pose is what gets applied whatever setup does to the
    // vehicle in between.
    const placement_t stored = vehicle_placement;
    if (!setup(controller ? controller->physics_scene : nullptr,
               dynamic_cast<driveable_vehicle_data_u*>(vehicle_data)))
        return false;
    set_placement(stored);
    return true;
}

// --- set-up ---

bool vehicle_u::setup(physics_scene_t* into, driveable_vehicle_data_u* data)
{
    if (!data || !data->is_alive()) {
        error("[vehicle] A vehicle cannot be set up without drivable vehicle data.");
        return false;
    }
    // The clone is made before the old data is released because data may be the vehicle's own
    // vehicle_data, as it is after loading. Releasing first would leave nothing to copy.
    unit_base_t* copy = data->clone();
    if (!copy) {
        error("[vehicle] The vehicle data %s cannot be copied.", data->name.c_str());
        return false;
    }
    owned_adopt_plain(copy);
    owned_release(&vehicle_data);
    vehicle_data = copy;
    scene = into;
    driveable_vehicle_data_u* own = get_data();
    // An empty string means no fault, and each later check runs only while it is still empty, so
    // the first fault found is the one logged. Two front and two rear positions are the least that
    // wheel_offset can serve for four simulated wheels. The radius test is written as a negated
    // comparison so that a NaN radius is refused too.
    const char* fault = own->simulation_fault();
    if (!*fault && (own->fwheel_positions.count < 2 || own->rwheel_positions.count < 2))
        fault = "fewer than two front or rear wheel positions";
    if (!*fault && !(own->wheel_radius > 0.0f)) fault = "the wheel radius is not positive";
    if (*fault) {
        error("Vehicle %s cannot be simulated: %s", own->name.c_str(), fault);
        return false;
    }
    if (!load_visual_model()) return false;
    for (unsigned i = 0; i < VEHICLE_WHEELS; ++i) {
        contact[i] = false;
        omega[i] = 0.0f;
        slip[i] = 0.0f;
        spin[i] = 0.0f;
        driven[i] = false;
    }
    compute_static_limits();
    set_gear(1);
    return true;
}

bool vehicle_u::load_visual_model()
{
    // A model that is already there is kept, so a repeated setup makes no second set of wheel
    // models or packets. The answer then depends only on whether that model is still alive.
    if (model_instance) return object_of(model_instance) != nullptr;
    driveable_vehicle_data_u* data = get_data();
    if (!data) return false;
    model_desc_u* desc = data->model.get();
    model_object_u* object = nullptr;
    if (desc && desc->is_alive()) object = desc->create_object(data->look_name, data->variant_name, nullptr, false);
    if (!object) {
        error("Unable to load vehicle visual model with look: %s, variant: %s ...!", data->look_name.c_str(),
              data->variant_name.c_str());
        error("[vehicle] Wrong vehicle model! (%s:%d)", __FILE__, __LINE__);
        return false;
    }
    model_instance = owned_adopt_plain(object);
    if (data->wiper_model) wiper_model_instance = plain_object(data->wiper_model);
    create_hookups();
    create_model_packets();
    return true;
}

// The map carries addresses inside this object, not values. Changing a flag word later therefore
// needs no new call, but another vehicle object must make its own hookups.
void vehicle_u::create_hookups()
{
    model_object_u* model = get_model();
    if (!model) return;
    hookup_map_t states;
    states.insert(&flare_vehicle_u::unit_descriptor, &light_flags);
    states.insert(&vehicle_particle_u::unit_descriptor, &particle_flags);
    model->create_hookups(&states);
}

// The main model goes first because its packet array is where the shared paint and scene light are
// created; the wiper and wheels then receive those same two through bind_shared_packets.
void vehicle_u::create_model_packets()
{
    model_object_u* model = get_model();
    driveable_vehicle_data_u* data = get_data();
    if (!model || !data) return;
    pp_array_t* packets = new pp_array_t();
    owner_ptr_t<vek4pp_model_u>::ret_t model_packet = pp_array_new_model_packet(packets);
    owned_release(&paint);
    paint = owned_adopt<vek4pp_paint_u>(pp_array_new_paint_packet(packets));
    owned_release(&scene_light);
    scene_light = owned_adopt<pp_scene_light_u>(pp_array_new_scene_light(packets));
    if (!use_truck_light) packets->set_truck_light(pp_global_unlit_truck_light.get());
    model->set_parameter_packets(packets, static_cast<owner_ptr_t<vek4pp_model_u>::ret_t&&>(model_packet));

    if (model_object_u* wiper = object_of(wiper_model_instance)) bind_shared_packets(wiper);
    for (unsigned i = 0; i < data->fwheel_positions.count; ++i) {
        model_object_u* wheel = plain_object(data->fwheel_model);
        if (!wheel) continue;
        fwheel_model_instance.append(wheel);
        bind_shared_packets(wheel);
    }
    for (unsigned i = 0; i < data->rwheel_positions.count; ++i) {
        model_object_u* wheel = plain_object(data->rwheel_model);
        if (!wheel) continue;
        rwheel_model_instance.append(wheel);
        bind_shared_packets(wheel);
    }
}

// Stores the paint and scene light pointers as they are at this moment, so replacing either one
// later means binding every part again. The model packet is not shared: each object gets a new one
// and takes it over by move.
void vehicle_u::bind_shared_packets(model_object_u* object) const
{
    pp_array_t* packets = new pp_array_t();
    owner_ptr_t<vek4pp_model_u>::ret_t model_packet = pp_array_new_model_packet(packets);
    packets->set(PP_SLOT_PAINT, paint);
    packets->set_scene_light(scene_light);
    if (!use_truck_light) packets->set_truck_light(pp_global_unlit_truck_light.get());
    object->set_parameter_packets(packets, static_cast<owner_ptr_t<vek4pp_model_u>::ret_t&&>(model_packet));
}

// The unlit packet is only ever put into an array, never taken out of one. Giving every part a new
// array is what lets a change back to true drop it.
void vehicle_u::set_lit_by_truck_light(bool is_lit)
{
    use_truck_light = is_lit;
    bind_all_packets();
}

void vehicle_u::bind_all_packets() const
{
    if (model_object_u* model = object_of(model_instance)) bind_shared_packets(model);
    if (model_object_u* wiper = object_of(wiper_model_instance)) bind_shared_packets(wiper);
    for (unit_base_t* wheel : fwheel_model_instance)
        if (model_object_u* object = object_of(wheel)) bind_shared_packets(object);
    for (unit_base_t* wheel : rwheel_model_instance)
        if (model_object_u* object = object_of(wheel)) bind_shared_packets(object);
}

// --- release ---

void vehicle_u::destroy_members()
{
    ground_item.reset();
    for (unsigned i = 0; i < VEHICLE_WHEELS; ++i) {
        longitudinal_max[i] = lateral_max[i] = 0.0f;
        driven[i] = contact[i] = false;
        spin[i] = slip[i] = omega[i] = 0.0f;
    }
    owned_release(&vehicle_data);
    delete_bodies();
    owned_release(&paint);
    owned_release(&scene_light);
    release_all(&rwheel_model_instance);
    release_all(&fwheel_model_instance);
    owned_release(&wiper_model_instance);
    owned_release(&model_instance);
}

// The loops over joints, wheel shapes and wheels work on references, so each member pointer
// becomes null after its delete. Deleting null does nothing, so a vehicle that never had bodies
// passes through unchanged.
void vehicle_u::delete_bodies()
{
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
    for (physics_shape_t*& shape : body_shapes) delete shape;
    body_shapes.resize(0);
    delete body;
    body = nullptr;
}

// --- the plain vehicle's placement ---

placement_t vehicle_u::get_placement()
{
    if (!body) return placement_t();
    return body->get_world_placement();
}

void vehicle_u::set_placement(const placement_t&) {}

void vehicle_u::set_position(const vec3_t&) {}

// The rear pair is counted from the end. With four rear positions, wheel 2 takes index 4 - 2 + 0 =
// 2 and wheel 3 takes index 3, while positions 0 and 1 are only drawn. An index or position that
// does not exist gives a default vector.
vec3_t vehicle_u::wheel_offset(unsigned i) const
{
    const driveable_vehicle_data_u* data = get_data();
    if (!data || i >= VEHICLE_WHEELS) return vec3_t();
    if (i < 2) return i < data->fwheel_positions.count ? data->fwheel_positions.data[i] : vec3_t();
    const unsigned n = data->rwheel_positions.count;
    if (n < 2) return vec3_t();
    return data->rwheel_positions.data[n - 2 + (i % 2)];
}

// --- inputs and state ---

void vehicle_u::set_steering(float s)
{
    // These are factors, not angles; get_wheel_placement multiplies them by its steering limit in
    // degrees. With s = 0.5 wheel 0 gets 0.55 and wheel 1 gets 0.5; with s = -0.5 wheel 1 gets
    // -0.55 and wheel 0 gets -0.5.
    steering = s;
    if (s > 0.0f) {
        wheel_angle[0] = 1.1f * s;
        wheel_angle[1] = s;
    } else {
        wheel_angle[1] = 1.1f * s;
        wheel_angle[0] = s;
    }
}

kdop_item_u* vehicle_u::get_ground_item() const { return ground_item.get(); }

driveable_vehicle_data_u* vehicle_u::get_data() const
{
    return vehicle_data && vehicle_data->is_alive() ? dynamic_cast<driveable_vehicle_data_u*>(vehicle_data)
                                                    : nullptr;
}

model_object_u* vehicle_u::get_model() const { return object_of(model_instance); }

bool vehicle_u::get_wheel_placement(placement_t* out, unsigned i)
{
    if (!out || i >= VEHICLE_WHEELS || !wheels[i]) return false;
    placement_t placement = wheels[i]->get_world_placement();
    // The term of 20 degrees per index keeps wheels with equal spin from being drawn at the same
    // angle. Spin and half turn multiply from the right, steering from the left; quaternion
    // products do not commute, so swapping sides would change the axis of the turn.
    placement.rotation = placement.rotation * axis_rotation(vec3_t(1, 0, 0), float(i) * 20.0f + spin[i]);
    if (i % 2 == 0) placement.rotation = placement.rotation * axis_rotation(vec3_t(0, 1, 0), 180.0f);
    if (i < 2) {
        // The limit falls from 40 degrees at rest to 25 at 15 km/h and stays there. The factor
        // 0.24 is 3.6 / 15, so both branches meet without a jump: at 2 m/s the limit is (1 - 0.48)
        // * 15 + 25 = 32.8 degrees.
        const float limit = speed * 3.6f > 15.0f ? 25.0f : (1.0f - speed * 0.24f) * 15.0f + 25.0f;
        placement.rotation = axis_rotation(vec3_t(0, 1, 0), limit * wheel_angle[i]) * placement.rotation;
        // The tilt starts from nothing at half damage and grows evenly: damage 0.75 gives 7.5
        // degrees, damage 1 gives 15.
        if (damage > 0.5f)
            placement.rotation =
                placement.rotation * axis_rotation(vec3_t(0, 0, -1), (damage - 0.5f) * 2.0f * 15.0f);
    }
    *out = placement;
    return true;
}

vec3_t vehicle_u::get_shape_extent_max() const
{
    vec3_t extent;
    // Shapes of other types are passed over, so a body made only of those gives zero. A shape's
    // offset from the body is not counted either.
    for (const physics_shape_t* shape : body_shapes) {
        const physics_shape_type_t type = shape->get_type();
        if (type != PHYSICS_SHAPE_SPHERE && type != PHYSICS_SHAPE_BOX && type != PHYSICS_SHAPE_CAPSULE) continue;
        const float* size = shape->get_size();
        extent.x = std::max(extent.x, size[0]);
        extent.y = std::max(extent.y, size[1]);
        extent.z = std::max(extent.z, size[2]);
    }
    return extent;
}

bool vehicle_u::is_upright()
{
    if (!body) return false;
    // The y of the rotated unit vector is the cosine of the tilt, whatever the heading: 1 when
    // level, 0 on its side, -1 on the roof. The bound is about 0.643.
    const vec3_t up = normal_rotate(vec3_t(0, 1, 0), body->get_rotation());
    return up.y >= UPRIGHT_COS;
}

bool vehicle_u::set_paint(const vec4_t& colour)
{
    if (!paint) return false;
    // The colour is stored even when the look does not show it. Whether it shows is decided from
    // the look the model has now, so a later change of look needs another call.
    paint->color = colour;
    uint64_t token = 0;
    const model_object_u* model = get_model();
    paint->use_color = model && string_to_token(&token, string("default")) && model->look == token;
    return paint->use_color;
}

bool vehicle_u::set_paint_rgba(uint32_t packed)
{
    const float k = 1.0f / 255.0f;
    // For example 0xFF0000FF gives red 1, green 0, blue 0 and alpha 1.
    return set_paint(vec4_t(float(packed & 0xFF) * k, float((packed >> 8) & 0xFF) * k,
                            float((packed >> 16) & 0xFF) * k, float(packed >> 24) * k));
}

// --- missions ---

void vehicle_u::freeze()
{
    if (body) body->set_sleeping(true);
    for (physics_dynamic_actor_t* wheel : wheels)
        if (wheel) wheel->set_sleeping(true);
    // A wheel slot may be empty and is tested, but entries of body_shapes are used unchecked, so
    // no null may be put into that array.
    for (physics_shape_t* shape : wheel_shapes)
        if (shape) shape->enable();
    for (physics_shape_t* shape : body_shapes) shape->enable();
}

void vehicle_u::unfreeze()
{
    if (body) body->set_sleeping(false);
    for (physics_dynamic_actor_t* wheel : wheels)
        if (wheel) wheel->set_sleeping(false);
    for (physics_shape_t* shape : wheel_shapes)
        if (shape) shape->disable();
    for (physics_shape_t* shape : body_shapes) shape->disable();
}

void vehicle_u::drop_to_ground()
{
    // The ray starts at the body's own position, so ground above that point is not found. The move
    // goes through the virtual set_position, which does nothing in this class.
    if (!body || !scene) return;
    const vec3_t p = get_placement().position;
    if (base_ctrl_u* controller = dynamic_cast<base_ctrl_u*>(current_controller()))
        controller->query_box(p, vec3_t(1, 40, 1));
    physics_ray_hit_t hit;
    if (scene->raycast_closest_world(0, p, vec3_t(0, -1, 0), 20.0f, &hit)) set_position(hit.position);
}

// --- drawing ---

namespace {

void place_and_queue(model_object_u* object, const placement_t& placement)
{
    object->get_node().set_relative(placement);
    object->queue_render();
}

}  // namespace

bool vehicle_u::get_drawn_wheel_placement(placement_t* out, bool is_rear, unsigned j)
{
    const driveable_vehicle_data_u* data = get_data();
    if (!data || !out || !body) return false;
    const array_dyn_t<vec3_t>& positions = is_rear ? data->rwheel_positions : data->fwheel_positions;
    const unsigned n = positions.count;
    if (j >= n || n < 2) return false;
    if (is_rear) {
        // Index k is the position that the simulated wheel stands at. With four rear positions,
        // model 0 copies wheel 2 and is moved by z[0] - z[2]; for z values 3.0 and 4.2 that is
        // -1.2, which is forward. Models 2 and 3 need no shift.
        const unsigned k = n - 2 + (j % 2);
        if (!get_wheel_placement(out, 2 + (j % 2))) return false;
        if (j >= n - 2) return true;
        // The shift is turned by the body's rotation, not by the wheel's, because the wheel's also
        // contains spin and steering and would make the copy circle around.
        out->position += normal_rotate(vec3_t(0, 0, positions.data[j].z - positions.data[k].z),
                                       body->get_rotation());
        return true;
    }
    if (!get_wheel_placement(out, j % 2)) return false;
    if (j < 2) return true;
    out->position += normal_rotate(vec3_t(0, 0, positions.data[j].z - positions.data[j % 2].z), body->get_rotation());
    return true;
}

void vehicle_u::update_model_placement()
{
    model_object_u* model = get_model();
    if (!model) return;
    const placement_t placement = get_placement();
    model->prepare_render();
    model->get_node().set_relative(placement);
    model->update();
    // Visibility is asked after the model's update, and a hidden model ends the drawing of the
    // wiper and all wheels as well.
    if (!model->is_visible()) return;
    model->queue_render();
    if (model_object_u* wiper = object_of(wiper_model_instance)) {
        wiper->prepare_render();
        wiper->get_node().set_relative(placement);
        wiper->update();
        wiper->queue_render();
    }
    placement_t wheel;
    // Index j serves both as the place in the model array and as the wheel position to draw at, so
    // the two arrays must keep the same order. A dead wheel model, or one without a placement, is
    // left out of this frame alone.
    for (unsigned j = 0; j < rwheel_model_instance.count; ++j)
        if (model_object_u* object = object_of(rwheel_model_instance.data[j]))
            if (get_drawn_wheel_placement(&wheel, true, j)) place_and_queue(object, wheel);
    for (unsigned j = 0; j < fwheel_model_instance.count; ++j)
        if (model_object_u* object = object_of(fwheel_model_instance.data[j]))
            if (get_drawn_wheel_placement(&wheel, false, j)) place_and_queue(object, wheel);
}

}  // namespace zelvo
