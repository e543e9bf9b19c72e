/*
 * Keeps the placements of actors and translates between game space and the scene's own space.
 * Game-space calls convert through the scene, or pass values unchanged when there is none, and end
 * in the virtual scene-space methods. A static actor pushes each new placement on to the shapes
 * that name it, while a dynamic one only records it here and relies on the back end to move the
 * engine body. After a step, fetch_state must shift current into previous before interpolate and
 * sweep_test can use the pair.
 */
#include "game/physics/physics_actor.h"

#include "game/physics/physics_debug_lines.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "zxcore/math/rotation.h"
#include "zxshared/render/matrix_stack.h"

namespace zelvo {

namespace {

constexpr float AXIS_LENGTH = 0.5f;
constexpr uint32_t AXIS_X_COLOUR = 0xFF0000FF;
constexpr uint32_t AXIS_Y_COLOUR = 0xFF00FF00;
constexpr uint32_t AXIS_Z_COLOUR = 0xFFFF0000;
// Multiplies the motion of one step, a distance and not a velocity: a motion of (0.1, 0, 0) gives
// a velocity of (-1, 0, 0).
constexpr float SWEEP_BOUNCE = -10.0f;
// Applied per call, whatever the step length: after 100 calls about 37 % of the linear velocity is
// left and under 1 % of the angular.
constexpr float LINEAR_DAMPING = 0.99f;
constexpr float ANGULAR_DAMPING = 0.95f;

// The dynamic actor behind an actor, or null for a static one.
physics_dynamic_actor_t* as_dynamic(physics_actor_t* actor)
{
    // The cast has no run-time check, so every class whose is_static returns false must derive
    // from physics_dynamic_actor_t.
    return actor->is_static() ? nullptr : static_cast<physics_dynamic_actor_t*>(actor);
}

// Wakes a sleeping dynamic actor; null for a static one.
physics_dynamic_actor_t* woken(physics_actor_t* actor)
{
    physics_dynamic_actor_t* dynamic = as_dynamic(actor);
    // An actor that is already awake is not told again.
    if (dynamic && dynamic->is_sleeping()) dynamic->set_sleeping(false);
    return dynamic;
}

}  // namespace

// Does nothing, so a listener overrides it only when it wants contacts.
void physics_contact_listener_t::on_contact(physics_shape_t*, physics_shape_t*, const vec3_t&, const vec3_t&) {}

physics_actor_t::~physics_actor_t()
{
    // The derived parts are already gone here, so remove_actor must not call pure virtual methods
    // such as is_static on this actor. A scene that went first has cleared scene_, which skips the
    // call.
    if (scene_) scene_->remove_actor(this);
}

// Only stores the value; shapes already placed stay where they are.
void physics_actor_t::set_mass_offset(const vec3_t& offset) { mass_offset_ = offset; }

void physics_actor_t::draw(int mode)
{
    // Returning before the push keeps the matrix stack balanced.
    if (!wants_draw(debug_draw_flag_, mode)) return;
    const placement_t& world = get_world_placement();
    gfx_push();
    gfx_translate(world.position);
    gfx_qrotate(interpolated_.rotation);
    const vec3_t origin;
    physics_debug_line(origin, vec3_t(AXIS_LENGTH, 0, 0), AXIS_X_COLOUR);
    physics_debug_line(origin, vec3_t(0, AXIS_LENGTH, 0), AXIS_Y_COLOUR);
    physics_debug_line(origin, vec3_t(0, 0, AXIS_LENGTH), AXIS_Z_COLOUR);
    gfx_pop();
}

// Sets the link only; it does not enter the actor in the scene's list.
void physics_actor_t::attach(physics_scene_t* scene) { scene_ = scene; }

physics_scene_t* physics_actor_t::get_scene() { return scene_; }

void physics_actor_t::set_owner(physics_actor_listener_t* owner) { owner_ = owner; }

vec3_t physics_actor_t::get_position() { return interpolated_.position; }
quat_t physics_actor_t::get_rotation() { return interpolated_.rotation; }
vec3_t physics_actor_t::get_current_position() { return current_.position; }
quat_t physics_actor_t::get_current_rotation() { return current_.rotation; }
// Zero suits static actors. A dynamic back end must override both getters, or apply_damping would
// write zero velocities.
vec3_t physics_actor_t::get_linear_velocity() { return vec3_t(); }
vec3_t physics_actor_t::get_angular_velocity() { return vec3_t(); }

// Recomputed on every call into one cached placement, so a reference kept from an earlier call
// changes with the next one.
const placement_t& physics_actor_t::get_world_placement()
{
    to_world_placement(&world_, interpolated_);
    return world_;
}

void physics_actor_t::to_world_placement(placement_t* out, const placement_t& scene_placement) const
{
    *out = scene_ ? scene_->to_world_placement(scene_placement) : scene_placement;
}

void physics_actor_t::set_world_placement(const placement_t& placement)
{
    set_placement(scene_ ? scene_->to_scene_placement(placement) : placement);
}

// Lengths, velocities and forces given in game space are multiplied by this: with 0.5, a velocity
// of 10 becomes 5. An actor without a scene uses them as they are.
static float inverse_scale_of(const physics_scene_t* scene) { return scene ? scene->get_inverse_scale() : 1.0f; }

void physics_actor_t::set_linear_velocity_world(const vec3_t& velocity)
{
    // Static actors yield null and the call does nothing.
    if (physics_dynamic_actor_t* dynamic = woken(this))
        dynamic->set_linear_velocity(velocity * inverse_scale_of(scene_));
}

void physics_actor_t::add_relative_force_world(const vec3_t& force)
{
    if (physics_dynamic_actor_t* dynamic = woken(this)) dynamic->add_relative_force(force * inverse_scale_of(scene_));
}

void physics_actor_t::add_force_world(const vec3_t& force)
{
    if (physics_dynamic_actor_t* dynamic = woken(this)) dynamic->add_force(force * inverse_scale_of(scene_));
}

void physics_actor_t::set_force_world(const vec3_t& force)
{
    if (physics_dynamic_actor_t* dynamic = woken(this)) dynamic->set_force(force * inverse_scale_of(scene_));
}

// The result stays in scene units; unlike the setters for game space, no scale is applied. A null
// out is ignored.
void physics_actor_t::get_local_velocity(vec3_t* out)
{
    if (out) *out = normal_rotate_inv(get_linear_velocity(), interpolated_.rotation);
}

// Scales the dimensions but not the mass, and does not wake the actor.
void physics_actor_t::set_mass_world(float mass, int kind, const vec3_t& dimensions)
{
    physics_dynamic_actor_t* dynamic = as_dynamic(this);
    if (!dynamic) return;
    const float inverse = inverse_scale_of(scene_);
    switch (kind) {
    case PHYSICS_SHAPE_SPHERE: dynamic->set_mass_sphere(mass, dimensions.x * inverse); break;
    case PHYSICS_SHAPE_BOX: dynamic->set_mass_box(mass, dimensions * inverse); break;
    // The dimensions hold radius then length, while set_mass_capsule wants length first.
    // Dimensions (0.5, 2, 0) with an inverse scale of 0.5 give length 1 and radius 0.25.
    case PHYSICS_SHAPE_CAPSULE: dynamic->set_mass_capsule(mass, dimensions.y * inverse, dimensions.x * inverse); break;
    default: break;
    }
}

// --- static actors ---

void physics_static_actor_t::set_position(const vec3_t& position)
{
    // Interpolation does nothing for static actors, so the interpolated position that get_position
    // returns has to be written here.
    previous_.position = current_.position = interpolated_.position = position;
    if (!scene_) return;
    // The actor keeps no list of its shapes, so each move walks all shapes of the scene.
    for (physics_shape_t* shape : scene_->get_shapes()) {
        if (shape->get_actor() == this) shape->set_position(position + mass_offset_);
    }
}

void physics_static_actor_t::set_rotation(const quat_t& rotation)
{
    previous_.rotation = current_.rotation = interpolated_.rotation = rotation;
    if (!scene_) return;
    for (physics_shape_t* shape : scene_->get_shapes()) {
        // Each shape turns in place; its position is not changed.
        if (shape->get_actor() == this) shape->set_rotation(rotation);
    }
}

void physics_static_actor_t::set_placement(const placement_t& placement)
{
    previous_ = current_ = interpolated_ = placement;
    if (!scene_) return;
    const placement_t shape_placement(placement.position + mass_offset_, placement.rotation);
    // Converted once for all the shapes, since the result is the same for each.
    const placement_t world = scene_->to_world_placement(shape_placement);
    for (physics_shape_t* shape : scene_->get_shapes()) {
        if (shape->get_actor() == this) shape->set_world_placement(world);
    }
}

// --- dynamic actors ---

void physics_dynamic_actor_t::fetch_state() { previous_ = current_; }

// With t = 0.25, a move from x = 0 to x = 4 reads as x = 1.
void physics_dynamic_actor_t::interpolate(float t) { interpolated_.interpolate(previous_, current_, t); }

void physics_dynamic_actor_t::sweep_test()
{
    if (!scene_) return;
    // Must be a copy taken now: set_placement below makes previous and current equal, and the
    // bounce still needs the motion.
    const vec3_t motion = current_.position - previous_.position;
    const float distance = length(motion);
    // Written as a negation so that a NaN distance also leaves, along with an actor that did not
    // move.
    if (!(distance > 0.0f)) return;
    physics_hit_array_t hits;
    scene_->set_ray_material(ray_material_);
    scene_->raycast_all(static_cast<int>(ray_material_), previous_.position, motion, distance, &hits);
    for (const physics_ray_hit_t& hit : hits) {
        // A hit without a shape is not skipped and counts as an obstacle.
        if (hit.shape && hit.shape->get_actor() == this) continue;
        // The call is virtual, so a back end can move its engine body too. The argument is one of
        // the fields being assigned, which works because it is read first and ends up with its own
        // value.
        set_placement(previous_);
        set_linear_velocity(motion * SWEEP_BOUNCE);
        return;
    }
}

void physics_dynamic_actor_t::apply_damping()
{
    set_linear_velocity(get_linear_velocity() * LINEAR_DAMPING);
    set_angular_velocity(get_angular_velocity() * ANGULAR_DAMPING);
}

void physics_dynamic_actor_t::set_position(const vec3_t& position)
{
    // Making all three equal turns the move into a jump: interpolation does not slide across the
    // gap, and a sweep before the next step sees no motion.
    previous_.position = current_.position = interpolated_.position = position;
}

void physics_dynamic_actor_t::set_rotation(const quat_t& rotation)
{
    previous_.rotation = current_.rotation = interpolated_.rotation = rotation;
}

void physics_dynamic_actor_t::set_placement(const placement_t& placement)
{
    previous_ = current_ = interpolated_ = placement;
}

// Empty defaults: unless the back end overrides them, set_mass_world has no effect.
void physics_dynamic_actor_t::set_mass_box(float, const vec3_t&) {}
void physics_dynamic_actor_t::set_mass_sphere(float, float) {}
void physics_dynamic_actor_t::set_mass_capsule(float, float, float) {}
// The force methods below are empty as well, so add_force_world and add_relative_force_world wake
// the actor but push it only when a back end supplies these.
void physics_dynamic_actor_t::add_force(const vec3_t&) {}
void physics_dynamic_actor_t::add_relative_force(const vec3_t&) {}
void physics_dynamic_actor_t::add_force_at(const vec3_t&, const vec3_t&) {}
void physics_dynamic_actor_t::add_force_at_relative(const vec3_t&, const vec3_t&) {}
void physics_dynamic_actor_t::add_relative_force_at(const vec3_t&, const vec3_t&) {}
void physics_dynamic_actor_t::add_relative_force_at_relative(const vec3_t&, const vec3_t&) {}

}  // namespace zelvo
