/*
 * Builds a vehicle from five rigid bodies in a physics scene, a hull and four wheels, and turns
 * their contacts into ground, damage and police state. The set-up runs the base's part first, then
 * the hull, then the wheels, whose joints need the hull to exist; a failure in building deletes
 * what was made so far. Shapes report to listeners held by the vehicle, which forward to virtual
 * handlers, so the police car reuses the physics and replaces only the reaction to a hull contact.
 * A clone gets its bodies by running the set-up again.
 */
#include "game/vehicle/vehicle_4wheel.h"

#include <algorithm>

#include "game/actors/game_actor.h"
#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/police/police_ctrl.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_joint.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "game/render/collision/collision_shapes.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_parts.h"
#include "game/world/items/kdop_item.h"
#include "zxcore/log/message.h"
#include "zxcore/math/rotation.h"

namespace zelvo {

namespace {

// The body's centre of mass above its reference point, and its box of inertia.
const vec3_t MASS_OFFSET(0.0f, 1.0f, 0.0f);
const vec3_t MASS_BOX(4.0f, 2.0f, 8.0f);
// Both ends are inclusive: on_wheel_contact takes materials 12 and 18 as ground items, 11 and 19
// not.
constexpr uint32_t FIRST_GROUND_MATERIAL = 12;
constexpr uint32_t LAST_GROUND_MATERIAL = 18;

// A null shape, or one without an actor, yields a default vector instead of a null dereference, so
// on_body_contact can call this before it checks its shapes.
vec3_t velocity_of(physics_shape_t* shape)
{
    physics_actor_t* actor = shape ? shape->get_actor() : nullptr;
    return actor ? actor->get_linear_velocity() : vec3_t();
}

}  // namespace

ZX_UNIT_DEFINE_OWN_CLONE(vehicle_4wheel_u);
ZX_UNIT_DEFINE_OWN_CLONE(vehicle_police_u);

unit_base_t* vehicle_4wheel_u::clone() const
{
    // A copy that misses its packets or its physics is discarded, so callers get either a fully
    // set-up vehicle or null.
    unit_base_t* copy = unit_clone<vehicle_4wheel_u>(this);
    vehicle_4wheel_u* target = static_cast<vehicle_4wheel_u*>(copy);
    if (copy && !(clone_packets_to(target) && setup_clone(target))) {
        unit_base_t::discard(copy);
        return nullptr;
    }
    return copy;
}

unit_base_t* vehicle_police_u::clone() const
{
    unit_base_t* copy = unit_clone<vehicle_police_u>(this);
    vehicle_police_u* target = static_cast<vehicle_police_u*>(copy);
    if (copy && !(clone_packets_to(target) && setup_clone(target))) {
        unit_base_t::discard(copy);
        return nullptr;
    }
    return copy;
}

// Without vehicle data this fails, and so does the clone. The copy goes into the scene the body is
// in now; the stored scene serves only when there is no body.
bool vehicle_4wheel_u::setup_clone(vehicle_4wheel_u* target) const
{
    driveable_vehicle_data_u* data = get_data();
    physics_scene_t* into = body ? body->get_scene() : scene;
    return data && target->setup(into, data);
}

vehicle_4wheel_u::~vehicle_4wheel_u()
{
    destroy_members();
}

// --- set-up ---

bool vehicle_4wheel_u::setup(physics_scene_t* into, driveable_vehicle_data_u* data)
{
    // Bodies of an earlier set-up go first, so a repeated call starts afresh, and a refused one
    // leaves no old bodies behind.
    delete_bodies();
    if (!into) {
        error("[vehicle] A vehicle cannot be set up without a physics scene.");
        return false;
    }
    if (!vehicle_u::setup(into, data)) return false;
    // Read back through get_data, not from the parameter, because the vehicle keeps its own clone
    // of the data. The engine link is used unchecked below and must be present by now.
    const driveable_vehicle_data_u* own = get_data();
    drive_share = 0.5f;
    const bool is_front = static_cast<const engine_data_u*>(own->engine_data)->front_wheel_engine;
    // Wheels 0 and 1 are the front pair, 2 and 3 the rear: a front engine gives driven = {true,
    // true, false, false}, any other the reverse.
    for (unsigned i = 0; i < VEHICLE_WHEELS; ++i) driven[i] = is_front ? i < 2 : i >= 2;
    if (!build_body() || !build_wheels()) {
        delete_bodies();
        return false;
    }
    return true;
}

bool vehicle_4wheel_u::build_body()
{
    const driveable_vehicle_data_u* data = get_data();
    body = scene->create_dynamic_actor();
    if (!body) return false;
    body->set_mass_offset(MASS_OFFSET);
    body->set_auto_sleep(false);
    body->set_sleeping(false);
    // The shapes made here are collected in body_shapes; a count of zero means a hull that could
    // touch nothing, so the build fails.
    phys_create_collision_shapes(data->collision.get(), 0, 0, scene, body, &body_shapes);
    if (body_shapes.count == 0) {
        error("[vehicle] The collision model of vehicle %s makes no shape.", data->name.c_str());
        return false;
    }
    // The listener is a member of this vehicle, so the shapes must not outlive it. The material
    // comes from body_material, which has to be set before this runs.
    for (physics_shape_t* shape : body_shapes) {
        shape->set_material(body_material);
        shape->set_surface_index(1);
        shape->set_listener(&body_contact_listener);
    }
    // The box is given in game units and goes to the physics in scene units, hence the inverse
    // scale; the wheel radius below is converted the same way.
    body->set_mass_box(mass, MASS_BOX * scene->get_inverse_scale());
    body->set_owner(&step_listener);
    return true;
}

bool vehicle_4wheel_u::build_wheels()
{
    const driveable_vehicle_data_u* data = get_data();
    const float inverse = scene->get_inverse_scale();
    for (unsigned i = 0; i < VEHICLE_WHEELS; ++i) {
        physics_dynamic_actor_t* wheel = scene->create_dynamic_actor();
        if (!wheel) return false;
        // Stored at once, as shapes and joints are below, so that a later failure leaves it where
        // delete_bodies can find it.
        wheels[i] = wheel;
        wheel->set_mass_sphere(data->wheel_mass, data->wheel_radius * inverse);
        wheel->set_auto_sleep(false);
        wheel->set_sleeping(false);
        physics_shape_t* shape = scene->create_shape();
        if (!shape) return false;
        wheel_shapes[i] = shape;
        shape->set_material(VEHICLE_WHEEL_MATERIAL);
        shape->set_sphere(wheel, data->wheel_radius * inverse, nullptr);
        shape->set_listener(&wheel_contact_listener);
        shape->set_surface_index(0);
        // At the wheel's position relative to the body's reference point, where
        // set_placement puts it, so that the suspension starts at rest.
        wheel->set_position(scene->to_scene_point(wheel_offset(i)));
    }
    // Axis 1 the body's up, axis 2 the axle: ODE refuses two parallel axes. The wheels
    // never turn, so the joints act as the suspension only.
    const chasis_data_u* chasis = static_cast<const chasis_data_u*>(data->chasis_data);
    for (unsigned i = 0; i < VEHICLE_WHEELS; ++i) {
        physics_joint_t* joint = scene->create_joint();
        if (!joint) return false;
        wheel_joints[i] = joint;
        const placement_t& anchor = wheels[i]->get_world_placement();
        wheels[i]->set_current_world_placement(anchor);
        const vec3_t axle = normal_rotate(vec3_t(1, 0, 0), body->get_current_rotation());
        joint->create_hinge2_world(wheels[i], body, anchor.position, vec3_t(0, 1, 0), axle);
        joint->set_suspension_cfm(chasis->cfm);
        joint->set_suspension_erp(chasis->erp);
    }
    return true;
}

// --- placement ---

void vehicle_4wheel_u::set_placement(const placement_t& placement)
{
    if (!body) return;
    body->set_world_placement(placement);
    for (unsigned i = 0; i < VEHICLE_WHEELS; ++i) {
        if (!wheels[i]) continue;
        // The offset is turned with the body before it is added: after a half turn about the
        // vertical axis, an offset of (1, 0, 2) lands at (-1, 0, -2).
        wheels[i]->set_world_placement(
            {placement.position + normal_rotate(wheel_offset(i), placement.rotation), placement.rotation});
    }
}

void vehicle_4wheel_u::set_position(const vec3_t& position)
{
    if (!body) return;
    body->set_position(scene->to_scene_point(position));
    // The move leaves the body's rotation alone, so the offsets are turned by the current one. The
    // wheels likewise get a new position only.
    const quat_t rotation = body->get_current_rotation();
    for (unsigned i = 0; i < VEHICLE_WHEELS; ++i)
        if (wheels[i]) wheels[i]->set_position(scene->to_scene_point(position + normal_rotate(wheel_offset(i), rotation)));
}

// --- contacts ---

void vehicle_4wheel_u::on_wheel_contact(physics_shape_t* a, physics_shape_t* b)
{
    if (!a || !b) return;
    // The two shapes may come in either order, so the wheel is told by its material; if both are
    // wheels, the first is taken.
    physics_shape_t* ours = a->get_material() == VEHICLE_WHEEL_MATERIAL ? a : b;
    physics_shape_t* other = ours == a ? b : a;
    const uint32_t material = other->get_material();
    ground_material = material;
    for (unsigned i = 0; i < VEHICLE_WHEELS; ++i) {
        if (wheel_shapes[i] != ours) continue;
        contact[i] = true;
        // Counts reports, not wheels: two reports for one wheel add 2 here but set a single
        // contact flag.
        ++grounded_count;
    }
    // The cast is unchecked, so a shape with a material of 12 to 18 must carry a kdop_item_u as
    // its user data. Other materials leave the last ground item in place.
    if (material >= FIRST_GROUND_MATERIAL && material <= LAST_GROUND_MATERIAL)
        ground_item.set(static_cast<kdop_item_u*>(other->get_user_data()));
}

void vehicle_4wheel_u::on_body_contact(physics_shape_t* a, physics_shape_t* b, const vec3_t& position)
{
    // Added per report and capped at 1: a velocity difference of length 20 adds 20 * 0.0001 =
    // 0.002, so 500 such reports wreck an undamaged vehicle.
    damage = std::min(1.0f, damage + length(velocity_of(b) - velocity_of(a)) * VEHICLE_DAMAGE_PER_SPEED);
    // The player's truck hears the crash (an upward reach: the truck owns this vehicle).
    base_ctrl_u* controller = dynamic_cast<base_ctrl_u*>(current_controller());
    game_actor_u* truck = controller ? controller->get_game_actor() : nullptr;
    // Only the truck's own vehicle: the police car's and the showroom's contacts are not its.
    if (!truck || truck->get_vehicle() != this || !a || !b) return;
    const physics_shape_t* other = a->get_actor() == body ? b : a;
    truck->play_crash_sound(other, position);
}

// --- the police car ---

vehicle_police_u::vehicle_police_u(unit_system_t* system) : vehicle_4wheel_u(system)
{
    // Set in the constructor, since build_body stamps it on the shapes during set-up and a later
    // change would not reach them.
    body_material = VEHICLE_POLICE_MATERIAL;
}

void vehicle_police_u::on_body_contact(physics_shape_t* a, physics_shape_t* b, const vec3_t&)
{
    if (!a || !b) return;
    // The car's own hull is material 2, so a material 1 on either side means another vehicle's
    // hull. Scenery and wheels (3) are ignored.
    if (a->get_material() != VEHICLE_BODY_MATERIAL && b->get_material() != VEHICLE_BODY_MATERIAL) return;
    game_ctrl_u* game = current_game();
    // Each report counts, so a touch that lasts ten reports adds 1000. Without a game or its
    // police, nothing is counted.
    if (police_ctrl_u* police = game ? game->get_police() : nullptr)
        police->add_offence(POLICE_RAMMED, VEHICLE_POLICE_RAM_AMOUNT);
}

void vehicle_police_u::setup(physics_scene_t* into, unit_base_t* vehicle_data_unit)
{
    // A unit of another type becomes null data. The result of the set-up is not passed on, because
    // the police interface returns nothing; after a failure there is no body, and the getters
    // below return defaults.
    driveable_vehicle_data_u* data =
        vehicle_data_unit ? dynamic_cast<driveable_vehicle_data_u*>(vehicle_data_unit) : nullptr;
    vehicle_4wheel_u::setup(into, data);
}

placement_t vehicle_police_u::get_placement() const
{
    return body ? body->get_world_placement() : placement_t();
}

vec3_t vehicle_police_u::get_linear_velocity() const
{
    // The physics works in scene units; the scale turns the velocity back into game units,
    // opposite to the inverse scale used in building.
    return body ? body->get_linear_velocity() * (scene ? scene->get_scale() : 1.0f) : vec3_t();
}

}  // namespace zelvo
