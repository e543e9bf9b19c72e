/*
 * Adds a load of loose physics boxes to a cargo mission and pays by how many stay on. The cargo
 * start calls create_trailer, which builds the boxes on the new trailer and replaces the quest's
 * reward. From then on the physics scene reports contacts through contact_listener to
 * on_box_contact, which moves a fallen box from loaded_boxes to lost_boxes and lowers the reward.
 * update notices an empty load and fails the mission, and finish deletes the boxes of both lists.
 */
#include "game/management/missions/cargo_boxes_mission_ctrl.h"

#include "game/management/base_ctrl_unit.h"
#include "game/management/missions/mission_links.h"
#include "game/management/missions/mission_manager.h"
#include "game/model/model_coll.h"
#include "game/model/model_desc.h"
#include "game/model/model_object.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "zxcore/geometry/sphere.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(cargo_special_mission_ctrl_u);

namespace {

// The boxes of one row: spacing along the trailer, in units of the box's height.
constexpr float ROW_SPACING = 1.1f;
constexpr unsigned ROW_BOXES = 6;
constexpr unsigned TOP_ROW_BOXES = 5;
// The first box's lift above the trailer's reference point, metres.
constexpr float BOX_LIFT = 1.3f;

// The height of the centre of the box model's sphere over all pieces; 0 without it.
float box_height()
{
    model_desc_u* desc = model_desc_obtain(string(SPECIAL_BOX_MODEL));
    model_geom_u* geom = desc && desc->bind_geometry() ? desc->get_geometry() : nullptr;
    sphere_t sphere;
    if (!geom || !geom->get_bounding_sphere(PMG_WHOLE_MODEL, &sphere)) return 0.0f;
    // All offsets in create_boxes except the fixed lift are multiples of this value. With 0 the
    // boxes are all made at one point, 1.3 m above the trailer's reference point.
    return sphere.center.y;
}

// The mass distribution of a shape's kind and sizes (game space).
void set_box_mass(physics_dynamic_actor_t* body, const physics_shape_t* shape, float scale)
{
    const float* size = shape->get_size();
    body->set_mass_world(SPECIAL_BOX_MASS, int(shape->get_type()),
                         vec3_t(size[0] * scale, size[1] * scale, size[2] * scale));
}

}  // namespace

special_box_t::~special_box_t()
{
    for (physics_shape_t* shape : shapes) delete shape;
    shapes.clear();
    delete body;
    body = nullptr;
    model_object_u* object = model;
    // Cleared before the release, so the box no longer points at the model while that is being let
    // go.
    model = nullptr;
    unit_base_t::release_owned(object);
}

void special_box_listener_t::on_contact(physics_shape_t* shape, physics_shape_t* other, const vec3_t&, const vec3_t&)
{
    mission_->on_box_contact(shape, other);
}

// The listener only stores the pointer here, so passing this during construction is fine; it is
// first used when a contact arrives.
cargo_special_mission_ctrl_u::cargo_special_mission_ctrl_u(unit_system_t* system)
    : cargo_mission_ctrl_u(system), contact_listener(this)
{
}

cargo_special_mission_ctrl_u::~cargo_special_mission_ctrl_u()
{
    // The box shapes point at contact_listener, a member of this object. The destructor's body
    // runs before members are destroyed, so the shapes are gone before their listener.
    release_boxes();
}

void cargo_special_mission_ctrl_u::destroy()
{
    release_boxes();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

void cargo_special_mission_ctrl_u::release_boxes()
{
    // Called from finish, destroy and the destructor. Clearing both lists means a later call finds
    // nothing to delete twice.
    for (special_box_t* box : loaded_boxes) delete box;
    loaded_boxes.clear();
    for (special_box_t* box : lost_boxes) delete box;
    lost_boxes.clear();
}

bool cargo_special_mission_ctrl_u::create_trailer(quest_data_u* played)
{
    // The trailer must come first, because the boxes are placed from its world placement.
    if (!cargo_mission_ctrl_u::create_trailer(played)) return false;
    create_boxes();
    // Overwrites the quest's own reward, which start has already set: 17 boxes give 17 x 3500 =
    // 59500.
    money_reward = float(loaded_boxes.count) * SPECIAL_BOX_REWARD;
    return true;
}

void cargo_special_mission_ctrl_u::create_boxes()
{
    mission_trailer_link_t* trailer = get_trailer();
    if (!trailer) return;
    const float s = box_height();
    const placement_t on = trailer->get_world_placement();
    // Offsets along the trailer's axes; the lifts are straight up.
    placement_t base = on;
    base.position.y += BOX_LIFT;
    // Worked with s = 1: the first row stands at x = -0.5, from z = -3 to 2.5 in steps of 1.1. The
    // second row is at x = 0.5. The top row is centred at x = 0, one unit higher, from z = -2.5 to
    // 1.9, so it rests across both lower rows.
    base.translate_local(vec3_t(-0.5f * s, 0.0f, -3.0f * s));
    const auto row = [&](unsigned boxes) {
        for (unsigned i = 0; i < boxes; ++i) {
            placement_t box = base;
            box.translate_local(vec3_t(0.0f, 0.0f, float(i) * ROW_SPACING * s));
            create_box(box);
        }
    };
    row(ROW_BOXES);
    base.translate_local(vec3_t(s, 0.0f, 0.0f));
    row(ROW_BOXES);
    base.translate_local(vec3_t(-0.5f * s, 0.0f, 0.5f * s));
    base.position.y += s;
    row(TOP_ROW_BOXES);
}

void cargo_special_mission_ctrl_u::create_box(const placement_t& placement)
{
    special_box_t* box = new special_box_t();
    // Appended before its model and body are made, so a box that gets neither is still owned,
    // counted and paid for. Without shapes it can never be reported as lost.
    loaded_boxes.append(box);
    box->placement = placement;
    if (model_desc_u* desc = model_desc_obtain(string(SPECIAL_BOX_MODEL))) {
        if (model_object_u* object = desc->create_object(0, 0, nullptr, false)) {
            // This reference belongs to the box, whose destructor lets it go through
            // release_owned.
            object->add_ref();
            object->set_owned(true);
            box->model = object;
            create_model_packet_array(object);
            object->get_node().set_absolute(placement);
        }
    }
    model_coll_u* collision = model_coll_obtain(string(SPECIAL_BOX_COLLISION));
    base_ctrl_u* world = mission_world();
    physics_scene_t* scene = world ? world->physics_scene : nullptr;
    // A box left without a body keeps its model, which render draws at the stored placement.
    if (!collision || !scene) return;
    box->body = scene->create_dynamic_actor();
    if (!box->body) return;
    phys_create_collision_shapes(collision, 0, 0, scene, box->body, &box->shapes);
    for (physics_shape_t* shape : box->shapes) {
        shape->set_material(SPECIAL_BOX_MATERIAL);
        shape->set_surface_index(SPECIAL_BOX_SURFACE);
        shape->set_listener(&contact_listener);
    }
    if (box->shapes.count > 0) set_box_mass(box->body, box->shapes[0], scene->get_scale());
    box->body->set_world_placement(placement);
    box->body->set_sleeping(false);
    // Loaded boxes stay awake for as long as they count; on_box_contact allows sleep again once a
    // box is lost.
    box->body->set_auto_sleep(false);
}

void cargo_special_mission_ctrl_u::on_box_contact(physics_shape_t* a, physics_shape_t* b)
{
    if (!a || !b) return;
    // The box may be either of the two shapes. When both are boxes, a is taken, and the material
    // test below then returns because b is a box as well.
    physics_shape_t* box_shape = a->get_material() == SPECIAL_BOX_MATERIAL ? a : b;
    physics_shape_t* other = box_shape == a ? b : a;
    const unsigned material = other->get_material();
    if (material == SPECIAL_TRAFFIC_TRAILER_MATERIAL || material == SPECIAL_BOX_MATERIAL) return;
    for (unsigned i = 0; i < loaded_boxes.count; ++i) {
        special_box_t* box = loaded_boxes[i];
        if (box->shapes.count == 0 || box->shapes[0] != box_shape) continue;
        // It may come to rest where it fell.
        if (box->body) box->body->set_auto_sleep(true);
        // The list shifts here, so the loop must not go on with i; the return below ends it.
        // Nothing is deleted during the contact call, and an empty load waits for the next update.
        // Losing the first of 17 boxes brings the reward to 16 x 3500 = 56000.
        loaded_boxes.remove(i);
        lost_boxes.append(box);
        money_reward = float(loaded_boxes.count) * SPECIAL_BOX_REWARD;
        return;
    }
}

void cargo_special_mission_ctrl_u::update()
{
    cargo_mission_ctrl_u::update();
    if (!is_alive()) return;  // the mission ended and destroyed itself
    // finish itself empties loaded_boxes, so without the finished flag a delivered load would look
    // like a lost one in the next frame.
    if (!finished && loaded_boxes.count == 0) {
        finish(false, true);
        running = false;
    }
    if (mission_trailer_link_t* trailer = get_trailer()) trailer->set_damage(0.0f);
}

void cargo_special_mission_ctrl_u::render()
{
    cargo_mission_ctrl_u::render();
    const auto draw = [](special_box_t* box) {
        if (!box->model) return;
        box->model->get_node().set_absolute(box->body ? box->body->get_world_placement() : box->placement);
        box->model->queue_render();
    };
    for (special_box_t* box : loaded_boxes) draw(box);
    for (special_box_t* box : lost_boxes) draw(box);
}

void cargo_special_mission_ctrl_u::finish(bool is_success, bool stop_truck)
{
    // The cargo finish pays money_reward on success, so it runs while the reward still stands for
    // the boxes delivered. Releasing the boxes afterwards does not change the reward.
    cargo_mission_ctrl_u::finish(is_success, stop_truck);
    release_boxes();
    finished = true;
}

}  // namespace zelvo
