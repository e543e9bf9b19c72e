/*
 * Runs an ODE world with its collision spaces, and answers ray and triangle queries against the
 * same geometry. A step sends candidate pairs through near_callback to collide_pair, which makes
 * contact joints that live for that one step. Queries pass their output through members (closest_,
 * hits_, triangles_) that are set just before the space is searched and cleared after it, so
 * queries on one scene must not overlap or nest. Shapes are found again from the engine's geometry
 * through its user data.
 */
#include "game/physics/ode_scene.h"

#include <algorithm>

#include "game/physics/ode_actor.h"
#include "game/physics/ode_joint.h"
#include "game/physics/ode_runtime.h"
#include "game/physics/ode_shape.h"
#include "zxcore/log/message.h"
#include "zxcore/timing/profiler.h"

namespace zelvo {

namespace {

constexpr int MAX_CONTACTS = 10;
constexpr int MAX_TRIANGLE_CONTACTS = 5;

// Null when the geometry carries no user data; the callers test for that.
physics_shape_t* shape_of(dGeomID geom) { return static_cast<physics_shape_t*>(dGeomGetData(geom)); }

}  // namespace

ode_physics_scene_t::ode_physics_scene_t()
{
    world_ = dWorldCreate();
    dWorldSetAutoDisableFlag(world_, 1);
    dWorldSetAutoDisableLinearThreshold(world_, 0.1);
    dWorldSetAutoDisableAngularThreshold(world_, 0.1);
    dWorldSetAutoDisableSteps(world_, 5);
    // ODE asks for both the idle steps and the idle time before it disables a body. A time of 0 is
    // met at once, so the five steps alone decide.
    dWorldSetAutoDisableTime(world_, 0);
    // Neither space has a parent, so they meet only where the code collides one with the other.
    actor_space_ = dHashSpaceCreate(nullptr);
    free_space_ = dHashSpaceCreate(nullptr);
    contacts_ = dJointGroupCreate(0);
    // The ray belongs to no space, so stepping never finds it. aim_ray replaces the length of 1
    // before each cast.
    ray_ = dCreateRay(nullptr, 1.0);
}

// Leftover objects let go of their engine parts before the spaces and the world are destroyed, so
// their own destructors do not later touch freed handles.
ode_physics_scene_t::~ode_physics_scene_t()
{
    report_leftovers();
    for (physics_shape_t* shape : get_shapes()) static_cast<ode_shape_t*>(shape)->release_engine();
    for (physics_actor_t* actor : get_actors()) {
        // Static actors are not ode_dynamic_actor_t, so the cast would be wrong for them.
        if (!actor->is_static()) static_cast<ode_dynamic_actor_t*>(actor)->release_engine();
    }
    for (physics_joint_t* joint : get_joints()) static_cast<ode_joint_t*>(joint)->release_engine();
    dGeomDestroy(ray_);
    dJointGroupDestroy(contacts_);
    dSpaceDestroy(free_space_);
    dSpaceDestroy(actor_space_);
    dWorldDestroy(world_);
}

void ode_physics_scene_t::set_gravity(const vec3_t& gravity)
{
    if (!physics_is_finite(gravity)) {
        error("[phys2](scene) Refused a gravity that is not finite!");
        return;
    }
    dWorldSetGravity(world_, gravity.x, gravity.y, gravity.z);
}

physics_dynamic_actor_t* ode_physics_scene_t::new_dynamic_actor() { return new ode_dynamic_actor_t(); }
physics_shape_t* ode_physics_scene_t::new_shape() { return new ode_shape_t(); }
physics_joint_t* ode_physics_scene_t::new_joint() { return new ode_joint_t(); }

// Factors 0.8 and 0.5 give 0.4. A shape without a surface entry makes the contact frictionless.
float ode_physics_scene_t::contact_friction(const physics_shape_t* a, const physics_shape_t* b)
{
    const float* sa = get_surface(a->get_surface_index());
    const float* sb = get_surface(b->get_surface_index());
    return sa && sb ? sa[1] * sb[1] : 0.0f;
}

void ode_physics_scene_t::step_engine(float step)
{
    profiler_sample_t sample("physics_server_t::step_engine");
    dSpaceCollide(actor_space_, this, near_callback);
    // An ODE space is itself a geometry, which is what makes these casts valid.
    dSpaceCollide2(reinterpret_cast<dGeomID>(free_space_), reinterpret_cast<dGeomID>(actor_space_), this,
                   near_callback);
    dWorldQuickStep(world_, step);
    // Contacts must last through the step that solves them and go before the next, or old touching
    // points would keep acting on the bodies.
    dJointGroupEmpty(contacts_);
}

// ODE may hand over a nested space in place of a single geometry; colliding it again opens it
// until both sides are plain geometries.
void ode_physics_scene_t::near_callback(void* data, dGeomID o1, dGeomID o2)
{
    if (dGeomIsSpace(o1) || dGeomIsSpace(o2)) {
        dSpaceCollide2(o1, o2, data, near_callback);
        return;
    }
    static_cast<ode_physics_scene_t*>(data)->collide_pair(o1, o2);
}

void ode_physics_scene_t::collide_pair(dGeomID o1, dGeomID o2)
{
    dBodyID b1 = dGeomGetBody(o1);
    dBodyID b2 = dGeomGetBody(o2);
    if (!b1 && !b2) return;
    // Contact joints are left out of this test, since those made earlier in the same step would
    // otherwise stop a second pair of shapes on the same two bodies from colliding.
    if (b1 && b2 && dAreConnectedExcluding(b1, b2, dJointTypeContact)) return;
    physics_shape_t* s1 = shape_of(o1);
    physics_shape_t* s2 = shape_of(o2);
    if (!s1 || !s2 || !collides_unchecked(s1->get_material(), s2->get_material())) return;
    if (!s1->is_enabled() || !s2->is_enabled()) return;

    const dReal mu = contact_friction(s1, s2);
    dContact contacts[MAX_CONTACTS];
    for (dContact& contact : contacts) {
        contact = dContact();
        // With no mode flags set, ODE uses only mu: no bounce, softness or slip.
        contact.surface.mode = 0;
        contact.surface.mu = mu;
    }
    // The stride is a whole dContact, so dCollide fills just the geom part of each entry and
    // leaves the surface values set above.
    const int count = dCollide(o1, o2, MAX_CONTACTS, &contacts[0].geom, sizeof(dContact));
    for (int i = 0; i < count; ++i) {
        dJointID joint = dJointCreateContact(world_, contacts_, &contacts[i]);
        dJointAttach(joint, b1, b2);
        const vec3_t position = ode_to_vec(contacts[i].geom.pos);
        const vec3_t normal = ode_to_vec(contacts[i].geom.normal);
        // ODE's normal points into the first geometry, so negating it for s2 gives each listener a
        // normal pointing into its own shape. Listeners run while the spaces are locked for
        // collision and must not add or remove geometry.
        if (physics_contact_listener_t* listener = s1->get_listener()) listener->on_contact(s1, s2, position, normal);
        if (physics_contact_listener_t* listener = s2->get_listener()) listener->on_contact(s2, s1, position, -normal);
    }
}

bool ode_physics_scene_t::aim_ray(const vec3_t& origin, const vec3_t& direction, float length)
{
    // Written as a negated comparison so that a length that is not a number fails too.
    if (!physics_is_finite(origin) || !physics_is_direction(direction) || !(length >= 0.0f) ||
        !physics_is_finite(length)) {
        error("[phys2](scene) Refused a ray with a direction of zero length or values that are not finite!");
        return false;
    }
    // dGeomRaySet normalises the direction and keeps the length, so the direction may have any
    // non-zero size.
    dGeomRaySetLength(ray_, length);
    dGeomRaySet(ray_, origin.x, origin.y, origin.z, direction.x, direction.y, direction.z);
    return true;
}

void ode_physics_scene_t::ray_callback(void* data, dGeomID o1, dGeomID o2)
{
    ode_physics_scene_t* scene = static_cast<ode_physics_scene_t*>(data);
    scene->test_ray(o1 == scene->ray_ ? o2 : o1);
}

void ode_physics_scene_t::test_ray(dGeomID other)
{
    if (dGeomIsSpace(other)) {
        dSpaceCollide2(ray_, other, this, ray_callback);
        return;
    }
    physics_shape_t* shape = shape_of(other);
    if (!shape || !shape->is_enabled() || !collides_unchecked(get_ray_material(), shape->get_material())) return;
    dContactGeom contact;
    if (dCollide(ray_, other, 1, &contact, sizeof contact) < 1) return;
    physics_ray_hit_t hit;
    hit.position = ode_to_vec(contact.pos);
    hit.normal = ode_to_vec(contact.normal);
    // For a ray, ODE's contact depth is the distance from the ray's origin to the hit.
    hit.distance = static_cast<float>(contact.depth);
    hit.shape = shape;
    if (hits_) {
        // A set hits_ means collect everything; otherwise only a strictly nearer hit replaces the
        // stored one. With 3 stored, a hit at 5 is dropped and one at 2 is kept.
        hits_->append(hit);
    } else if (closest_ && hit.distance < closest_->distance) {
        *closest_ = hit;
    }
}

bool ode_physics_scene_t::raycast_closest(int, const vec3_t& origin, const vec3_t& direction, float length,
                                          physics_ray_hit_t* out)
{
    if (!out) return false;
    *out = physics_ray_hit_t();
    // The result was reset first, so a refused ray does not leave an old hit in it.
    if (!aim_ray(origin, direction, length)) return false;
    closest_ = out;
    dSpaceCollide2(ray_, reinterpret_cast<dGeomID>(free_space_), this, ray_callback);
    dSpaceCollide2(ray_, reinterpret_cast<dGeomID>(actor_space_), this, ray_callback);
    closest_ = nullptr;
    return out->shape != nullptr;
}

// The array is not cleared: hits it already held are sorted in with the new ones and counted in
// the result. Equal distances keep their order.
unsigned ode_physics_scene_t::raycast_all(int, const vec3_t& origin, const vec3_t& direction, float length,
                                          physics_hit_array_t* hits)
{
    if (!hits) return 0;
    if (!aim_ray(origin, direction, length)) return hits->count;
    hits_ = hits;
    dSpaceCollide2(ray_, reinterpret_cast<dGeomID>(free_space_), this, ray_callback);
    dSpaceCollide2(ray_, reinterpret_cast<dGeomID>(actor_space_), this, ray_callback);
    hits_ = nullptr;
    std::stable_sort(hits->begin(), hits->end(), [](const physics_ray_hit_t& a, const physics_ray_hit_t& b) {
        return a.distance < b.distance;
    });
    return hits->count;
}

// The contacts in scratch are thrown away. dCollide is called for its side effect, the mesh's
// triangle callback, which appends to get_triangle_sink. Materials are not compared here, unlike
// in collide_pair and test_ray.
void ode_physics_scene_t::triangle_callback(void*, dGeomID o1, dGeomID o2)
{
    physics_shape_t* s1 = shape_of(o1);
    physics_shape_t* s2 = shape_of(o2);
    if (!s1 || !s2 || !s1->is_enabled() || !s2->is_enabled()) return;
    dContactGeom scratch[MAX_TRIANGLE_CONTACTS];
    dCollide(o1, o2, MAX_TRIANGLE_CONTACTS, scratch, sizeof(dContactGeom));
}

// Searches the free space only, so shapes that belong to actors add nothing. The count returned
// includes triangles already in the array.
unsigned ode_physics_scene_t::collect_triangles(physics_triangle_array_t* out, physics_shape_t* shape)
{
    if (!out || !shape || !shape->get_geom()) return out ? out->count : 0;
    triangles_ = out;
    dSpaceCollide2(static_cast<dGeomID>(shape->get_geom()), reinterpret_cast<dGeomID>(free_space_), this,
                   triangle_callback);
    triangles_ = nullptr;
    return out->count;
}

}  // namespace zelvo
