// The physics layer's shared types: shape and joint kinds, ray hits, triangles, the
// listeners through which owners take part in a step, and the checks that keep values
// which are not finite away from the dynamics engine.
//
// Every value here is in the space of the scene it belongs to (physics_scene.h) unless a
// name ends in _world.
#pragma once

#include <cmath>
#include <cstdint>

#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/math/placement.h"
#include "zxcore/math/quat.h"
#include "zxcore/math/vec.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class physics_actor_t;
class physics_shape_t;

// Material numbers and surface indices run from 0 to 31.
constexpr unsigned PHYSICS_MATERIAL_COUNT = 32;
constexpr unsigned PHYSICS_SURFACE_COUNT = 32;
// The distance of a ray hit that found nothing (the largest distance the layer uses).
constexpr float PHYSICS_NO_HIT_DISTANCE = 3.37e38f;

enum physics_shape_type_t : int {
    PHYSICS_SHAPE_NONE = 0,     // before set-up
    PHYSICS_SHAPE_SPHERE = 1,
    PHYSICS_SHAPE_BOX = 2,
    PHYSICS_SHAPE_PLANE = 3,
    PHYSICS_SHAPE_CAPSULE = 4,  // capped cylinder, long axis z
    PHYSICS_SHAPE_MESH = 5,     // triangle mesh
};

enum physics_joint_type_t : int {
    PHYSICS_JOINT_NONE = 0,       // before creation
    PHYSICS_JOINT_BALL = 1,
    PHYSICS_JOINT_SLIDER = 2,
    PHYSICS_JOINT_HINGE = 3,
    PHYSICS_JOINT_HINGE2 = 4,
    PHYSICS_JOINT_UNIVERSAL = 5,
    PHYSICS_JOINT_LMOTOR = 6,     // linear motor
};

// One hit of a ray cast. A cast that found nothing leaves shape null and distance at
// PHYSICS_NO_HIT_DISTANCE.
struct physics_ray_hit_t {
    vec3_t position;
    vec3_t normal;
    float distance = PHYSICS_NO_HIT_DISTANCE;  // along the ray from its start
    physics_shape_t* shape = nullptr;
};

// Three vertices of a mesh triangle, in the mesh's own frame.
struct physics_triangle_t {
    vec3_t vertices[3];
};

typedef array_dyn_t<physics_ray_hit_t> physics_hit_array_t;
typedef array_dyn_t<physics_triangle_t> physics_triangle_array_t;

// Told after every engine step of the scene that holds the actor (the owner of a vehicle
// runs its driving model here). Owned by whoever set it; it must outlive the actor.
class physics_actor_listener_t {
public:
    virtual void on_step(physics_actor_t* actor) = 0;
    virtual ~physics_actor_listener_t() = default;
};

// Told of every contact point of a shape during collision, up to 10 a touching pair and
// step. Position and normal are in scene space; the normal points as the engine reports it
// for this shape as the first of the pair.
class physics_contact_listener_t {
public:
    virtual void on_contact(physics_shape_t* shape, physics_shape_t* other, const vec3_t& position,
                            const vec3_t& normal);
    virtual ~physics_contact_listener_t() = default;
};

inline bool physics_is_finite(float value) { return std::isfinite(value); }
inline bool physics_is_finite(const vec3_t& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
// A rotation the engine can take: four finite components, not all zero.
inline bool physics_is_rotation(const quat_t& q)
{
    if (!(std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z))) return false;
    return q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z > 1e-12f;
}
inline bool physics_is_placement(const placement_t& p)
{
    return physics_is_finite(p.position) && physics_is_rotation(p.rotation);
}
// A direction the engine can normalise: finite and not of zero length.
inline bool physics_is_direction(const vec3_t& v)
{
    return physics_is_finite(v) && length_squared(v) > 1e-12f;
}

}  // namespace zelvo

#pragma GCC visibility pop
