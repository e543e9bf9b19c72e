/*
 * Runs the engine-independent half of a simulated world: it lists actors, shapes and joints, cuts
 * frame time into fixed engine steps, keeps the material tables and converts rays between game and
 * scene space. Objects are made, listed and then attached or bound, and they leave through the
 * remove functions. Each engine step hands control to step_engine and then to the actors one by
 * one, and the frame ends with interpolation. Ray casts share one stored ray material, which the
 * game-space versions set before calling the back end.
 */
#include "game/physics/physics_scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/physics/physics_actor.h"
#include "game/physics/physics_joint.h"
#include "game/physics/physics_server.h"
#include "game/physics/physics_shape.h"
#include "zxcore/log/message.h"
#include "zxcore/timing/profiler.h"

namespace zelvo {

namespace {

constexpr unsigned LIST_BLOCK_NODES = 1024;

// Removes value from the list, searching from the end (objects go in the opposite order of
// their creation). False when it is not listed.
template <class T>
bool unlink(list_t<T*>& list, const T* value)
{
    // Stepping back before the comparison keeps end() from being dereferenced, and an empty list
    // skips the loop. The function returns right after erase, so the invalidated iterator is not
    // used again.
    for (auto it = list.end(); it != list.begin();) {
        if (*--it == value) {
            list.erase(it);
            return true;
        }
    }
    return false;
}

bool is_closer(const vec3_t& a, const vec3_t& b, float radius)
{
    // Comparing squares avoids a square root. The test is strict: at distance 3 with radius 3, 9 <
    // 9 is false and the object counts as outside.
    return length_squared(a - b) < radius * radius;
}

void sort_by_distance(physics_hit_array_t* hits)
{
    // A stable sort keeps hits at equal distance in the order the back end delivered them.
    std::stable_sort(hits->begin(), hits->end(), [](const physics_ray_hit_t& a, const physics_ray_hit_t& b) {
        return a.distance < b.distance;
    });
}

}  // namespace

physics_scene_t::physics_scene_t()
    : actors_(LIST_BLOCK_NODES), shapes_(LIST_BLOCK_NODES), joints_(LIST_BLOCK_NODES)
{
    // The entries are single bytes, so filling with 1 makes every material pair collide until it
    // is switched off.
    std::memset(pairs_, 1, sizeof pairs_);
}

physics_scene_t::~physics_scene_t()
{
    // The counts must be logged while the lists are still filled, because detaching empties them.
    // The server link is null if the server went first, and then there is nothing to unlink from.
    report_leftovers();
    detach_leftovers();
    if (server_) server_->remove_scene(this);
}

void physics_scene_t::report_leftovers()
{
    // A back end's destructor may already have reported before this base destructor runs; the flag
    // stops a second set of messages.
    if (leftovers_reported_) return;
    leftovers_reported_ = true;
    if (shapes_.get_count()) error("[phys] There are %zu unremoved shapes!", static_cast<size_t>(shapes_.get_count()));
    if (actors_.get_count()) error("[phys] There are %zu unremoved actors!", static_cast<size_t>(actors_.get_count()));
    if (joints_.get_count()) error("[phys] There are %zu unremoved joints!", static_cast<size_t>(joints_.get_count()));
}

void physics_scene_t::detach_leftovers()
{
    // The lists hold plain pointers, so clearing them frees no object. Every object must be told
    // first, since afterwards the scene can no longer reach it, and its destructor would call back
    // into a scene that is gone.
    for (physics_shape_t* shape : shapes_) shape->detach_from_scene();
    for (physics_actor_t* actor : actors_) actor->detach_from_scene();
    for (physics_joint_t* joint : joints_) joint->detach_from_scene();
    shapes_.clear();
    actors_.clear();
    joints_.clear();
}

void physics_scene_t::init(physics_server_t* server, float scale)
{
    server_ = server;
    scale_ = scale;
    // The scale must not be zero, because every conversion into scene space multiplies by this
    // inverse. Scale 4 gives 0.25, so a length of 10 becomes 2.5.
    inverse_scale_ = 1.0f / scale;
}

void physics_scene_t::set_step_rate(unsigned rate)
{
    if (rate == 0) {
        error("[phys2](scene) Step rate must not be 0!");
        return;
    }
    step_rate_ = rate;
    step_length_ = 1.0f / static_cast<float>(rate);
}

void physics_scene_t::set_step(float seconds)
{
    // The negated comparison also refuses NaN, for which any ordering test is false; isfinite then
    // catches infinity.
    if (!(seconds > 0.0f) || !std::isfinite(seconds)) {
        error("[phys2](scene) Step length must be a positive number, not %g!", static_cast<double>(seconds));
        return;
    }
    step_length_ = seconds;
    // The rate is only a rounded report of the length: 0.03 seconds gives 33.3 and is stored as
    // 33. The step loop reads step_length_ alone.
    step_rate_ = static_cast<unsigned>(std::lround(1.0 / static_cast<double>(seconds)));
}

void physics_scene_t::draw()
{
    if (debug_draw_mode_ == 2) return;
    for (physics_shape_t* shape : shapes_) shape->draw(debug_draw_mode_);
    for (physics_actor_t* actor : actors_) actor->draw(debug_draw_mode_);
    for (physics_joint_t* joint : joints_) joint->draw(debug_draw_mode_);
}

void physics_scene_t::draw_near(const vec3_t& point, float radius)
{
    if (debug_draw_mode_ == 2) return;
    for (physics_shape_t* shape : shapes_) {
        // Only the shape's position is tested, in game space like point, so a large shape that
        // reaches into the radius from outside is not drawn.
        if (is_closer(shape->get_world_position(), point, radius)) shape->draw(debug_draw_mode_);
    }
    for (physics_actor_t* actor : actors_) {
        if (is_closer(actor->get_world_placement().position, point, radius)) actor->draw(debug_draw_mode_);
    }
    for (physics_joint_t* joint : joints_) joint->draw(debug_draw_mode_);
}

void physics_scene_t::set_surface(unsigned index, const float values[3])
{
    float* entry = get_surface(index);
    // A bad index has already been logged by get_surface, whereas null values are ignored
    // silently.
    if (entry && values) std::memcpy(entry, values, 3 * sizeof(float));
}

float* physics_scene_t::get_surface(unsigned index)
{
    if (index >= PHYSICS_SURFACE_COUNT) {
        error("[phys2](scene) Surface index %u out of range 0..31!", index);
        return nullptr;
    }
    // The pointer leads into the scene's own table, so writing through it changes the surface, and
    // it must not outlive the scene.
    return surfaces_[index];
}

unsigned physics_scene_t::collect_triangles(physics_triangle_array_t*, physics_shape_t*) { return 0; }

void physics_scene_t::set_gravity(const vec3_t&) {}

void physics_scene_t::step_engine(float)
{
    profiler_sample_t sample("physics_server_t::step_engine");
}

void physics_scene_t::step(float dt)
{
    profiler_sample_t sample("physics_scene_t::step");
    // Time left over from earlier frames counts towards this one. With a step length of 0.25 and
    // an empty accumulator, a dt of 0.6 runs two steps and leaves 0.1. A dt of exactly 0.25 runs
    // none, because the comparison is strict.
    accumulator_ += dt;
    while (accumulator_ > step_length_) {
        accumulator_ -= step_length_;
        step_engine(step_length_);
        for (physics_actor_t* actor : actors_) {
            // Fetching comes first so that the sweep, the owner and the damping work with the
            // result of this engine step. Actors are completed one at a time, so an owner called
            // for an early actor finds later ones not yet fetched.
            actor->fetch_state();
            if (actor->get_sweep()) actor->sweep_test();
            if (physics_actor_listener_t* owner = actor->get_owner()) owner->on_step(actor);
            if (actor->get_damping()) actor->apply_damping();
        }
    }
    // For a non-negative dt this lies between 0 and 1, as the loop leaves at most one step length
    // behind: 0.1 left of 0.25 gives 0.4.
    const float t = accumulator_ / step_length_;
    for (physics_actor_t* actor : actors_) actor->interpolate(t);
}

void physics_scene_t::set_collision_pair(unsigned a, unsigned b, bool on)
{
    if (a >= PHYSICS_MATERIAL_COUNT || b >= PHYSICS_MATERIAL_COUNT) {
        error("[phys2](scene) Material pair (%u, %u) out of range 0..31!", a, b);
        return;
    }
    // Both halves are written because collides reads only [a][b], so the answer must not depend on
    // the order of the arguments.
    pairs_[a][b] = pairs_[b][a] = on ? 1 : 0;
}

void physics_scene_t::set_collision_row(unsigned m, bool on)
{
    if (m >= PHYSICS_MATERIAL_COUNT) {
        error("[phys2](scene) Material %u out of range 0..31!", m);
        return;
    }
    // This overwrites earlier pair settings for m, so exceptions must follow it: switching row 3
    // off and then pair (3, 5) on leaves 5 as the only material that 3 meets.
    for (unsigned i = 0; i < PHYSICS_MATERIAL_COUNT; ++i) pairs_[m][i] = pairs_[i][m] = on ? 1 : 0;
}

bool physics_scene_t::collides(unsigned a, unsigned b) const
{
    if (a >= PHYSICS_MATERIAL_COUNT || b >= PHYSICS_MATERIAL_COUNT) {
        error("[phys2](scene) Material pair (%u, %u) out of range 0..31!", a, b);
        return false;
    }
    return pairs_[a][b] != 0;
}

void physics_scene_t::set_ray_material(unsigned material)
{
    if (material >= PHYSICS_MATERIAL_COUNT) {
        error("[phys2](scene) Material %u out of range 0..31!", material);
        return;
    }
    // The value stays in force for later rays until it is set again; a refused number leaves the
    // previous one in place.
    ray_material_ = material;
}

physics_dynamic_actor_t* physics_scene_t::create_dynamic_actor()
{
    physics_dynamic_actor_t* actor = new_dynamic_actor();
    if (!actor) {
        error("[phys2](scene) Unable to create dynamic actor!");
        return nullptr;
    }
    // The actor is listed before attach runs, so code reached from there already finds it in the
    // scene. All four create functions keep this order.
    actors_.push_back(actor);
    actor->attach(this);
    return actor;
}

physics_static_actor_t* physics_scene_t::create_static_actor()
{
    physics_static_actor_t* actor = new physics_static_actor_t();
    actors_.push_back(actor);
    actor->attach(this);
    return actor;
}

physics_shape_t* physics_scene_t::create_shape()
{
    physics_shape_t* shape = new_shape();
    if (!shape) {
        error("[phys2](scene) Unable to create shape!");
        return nullptr;
    }
    shapes_.push_back(shape);
    shape->bind(this);
    return shape;
}

physics_joint_t* physics_scene_t::create_joint()
{
    physics_joint_t* joint = new_joint();
    if (!joint) {
        error("[phys2](scene) Unable to create joint!");
        return nullptr;
    }
    joints_.push_back(joint);
    joint->bind(this);
    return joint;
}

void physics_scene_t::remove_actor(physics_actor_t* actor)
{
    if (!unlink(actors_, actor)) error("[phys2](scene) Deleting actor that is not in actor list!");
}

void physics_scene_t::remove_shape(physics_shape_t* shape)
{
    if (!unlink(shapes_, shape)) error("[phys2](scene) Deleting shape that is not in shape list!");
}

void physics_scene_t::remove_joint(physics_joint_t* joint)
{
    // Only the list entry goes. The joint's destructor makes this call, so the joint is compared
    // by address and must not be used or deleted here.
    if (!unlink(joints_, joint)) error("[phys2](scene) Deleting joint that is not in joint list!");
}

unsigned physics_scene_t::count_shapes_of(const physics_actor_t* actor)
{
    unsigned count = 0;
    // Each comparison adds 0 or 1. A null actor counts the shapes whose get_actor is null.
    for (physics_shape_t* shape : shapes_) count += shape->get_actor() == actor;
    return count;
}

unsigned physics_scene_t::raycast_world(unsigned material, const vec3_t& origin, const vec3_t& direction,
                                        float length, physics_hit_array_t* hits)
{
    if (!hits) return 0;
    // Emptying comes before the material check, so a refused ray does not leave the caller with
    // hits from an earlier cast.
    hits->clear();
    if (material >= PHYSICS_MATERIAL_COUNT) {
        set_ray_material(material);  // reports the number
        return 0;
    }
    set_ray_material(material);
    // The direction passes through unchanged; only the start and the length are converted. With
    // scale 2, a length of 10 is cast as 5, and a hit found at distance 3 comes back as 6.
    raycast_all(static_cast<int>(material), to_scene_point(origin), direction, length * inverse_scale_, hits);
    for (physics_ray_hit_t& hit : *hits) {
        hit.position = to_world_point(hit.position);
        hit.distance *= scale_;
    }
    if (hits->count > 1) sort_by_distance(hits);
    return hits->count;
}

bool physics_scene_t::raycast_closest_world(unsigned material, const vec3_t& origin, const vec3_t& direction,
                                            float length, physics_ray_hit_t* out)
{
    if (!out) return false;
    *out = physics_ray_hit_t();
    if (material >= PHYSICS_MATERIAL_COUNT) {
        set_ray_material(material);  // reports the number
        return false;
    }
    set_ray_material(material);
    const bool hit = raycast_closest(static_cast<int>(material), to_scene_point(origin), direction,
                                     length * inverse_scale_, out);
    // On a miss nothing is converted, so the caller must check the result before reading a
    // position or distance as game space.
    if (hit) {
        out->position = to_world_point(out->position);
        out->distance *= scale_;
    }
    return hit;
}

void physics_scene_t::print_info()
{
    size_t dynamic = 0, awake = 0, enabled = 0;
    for (physics_actor_t* actor : actors_) {
        dynamic += !actor->is_static();
        // Static actors are asked too, so any that do not report sleeping are included in this
        // count.
        awake += !actor->is_sleeping();
    }
    for (physics_shape_t* shape : shapes_) enabled += shape->is_enabled();
    message("Physics scene info :");
    message("Actors count %zu .", static_cast<size_t>(actors_.get_count()));
    message("Actors dynamic count %zu .", dynamic);
    message("Actors not sleeping count %zu .", awake);
    message("Shapes count %zu .", static_cast<size_t>(shapes_.get_count()));
    message("Shapes enabled count %zu .", enabled);
}

}  // namespace zelvo
