// Physics shapes from a model's collision primitives.
//
// A collision source (the model collision resource, model_coll.h) reports its boxes,
// capped cylinders, spheres, planes and triangle meshes into a collision_shape_sink_t, which
// creates one shape for each in a physics scene: on a body, placed relative to it by the
// primitive's own placement, or free in the world under the sink's placement and scale.
// Vehicles, trailers, traffic, mission objects, signs and traffic lights make their shapes
// this way and own them from then on (they delete them before their body and scene).
#pragma once

#include <cstdint>

#include "game/model/model_view.h"
#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/math/placement.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class model_coll_u;
class physics_actor_t;
class physics_scene_t;
class physics_shape_t;

typedef array_dyn_t<physics_shape_t*> physics_shape_array_t;

// Anything that reports collision primitives into a sink, given two values (every caller
// passes 0 and 0); true when every report was accepted.
class collision_source_t {
public:
    virtual ~collision_source_t() = default;
    virtual bool enumerate(model_coll_sink_t* sink, uint32_t a, uint32_t b) = 0;
};

// Makes the shapes of the primitives it is told of in scene and appends each to shapes.
// Made on the stack by whoever builds shapes; scene, body and shapes must outlive it.
//
// With a body, sizes and the primitive's placement go to the shape's game-space set-ups
// (set_box_world, set_ccylinder_world, set_sphere_world) as the local placement on the
// body. Without one, sizes are multiplied by the sink's scale and the scene's inverse
// scale, and the shape is placed at the sink's placement applied to the primitive's:
// position = sink position + sink rotation x (primitive position x scale), rotation = sink
// rotation x primitive rotation (a sphere keeps the sink's rotation, a mesh takes the sink's
// placement). A plane is always a free shape with its four floats as they are (the physics
// layer moves no plane). A mesh's u16 indices are widened to u32 for the shape, which keeps
// its own copies. Each shape gets the surface index and the user word of its primitive.
//
// Every operation answers false, logged, when it makes no shape: a box size, radius or
// capped-cylinder radius that is not finite and positive, a capped-cylinder length that is
// not finite or negative, a mesh the shape refuses, or no shape from the scene.
class collision_shape_sink_t : public model_coll_sink_t {
public:
    collision_shape_sink_t(physics_scene_t* scene, physics_actor_t* body, physics_shape_array_t* shapes);

    // The placement (game space) and the scale of free shapes; identity and 1 by default.
    void set_placement(const placement_t& placement) { placement_ = placement; }
    void set_scale(float scale) { scale_ = scale; }

    bool box(const uint8_t* unread, uint32_t surface, uint32_t user, const float* position, const float* rotation,
             const float* size) override;
    bool capped_cylinder(const uint8_t* unread, uint32_t surface, uint32_t user, const float* position,
                         const float* rotation, float radius, float length) override;
    bool sphere(const uint8_t* unread, uint32_t surface, uint32_t user, const float* position, float radius) override;
    bool plane(const uint8_t* unread, uint32_t surface, uint32_t user, const float* plane) override;
    bool mesh(uint32_t surface, uint32_t user, uint32_t vertex_count, uint32_t index_count, const float* vertices,
              const uint16_t* indices) override;

private:
    // A new shape of the scene, or null (logged by the scene).
    physics_shape_t* create();
    // The primitive's placement under the sink's (free shapes).
    placement_t place(const vec3_t& position, const quat_t& rotation) const;
    // Surface index and user word, then the shape goes to the array.
    bool finish(physics_shape_t* shape, uint32_t surface, uint32_t user);

    physics_scene_t* scene_;
    physics_actor_t* body_;
    physics_shape_array_t* shapes_;
    placement_t placement_;
    float scale_ = 1.0f;
};

// Lets source enumerate its primitives (with a and b) into a new sink bound to scene and
// body (null: free shapes) and appends every shape made to shapes. What the source answered.
bool phys_create_collision_shapes(collision_source_t* source, uint32_t a, uint32_t b, physics_scene_t* scene,
                                  physics_actor_t* body, physics_shape_array_t* shapes);
// The same over a model's collision resource (row a, set b); false for a null resource.
bool phys_create_collision_shapes(model_coll_u* source, uint32_t a, uint32_t b, physics_scene_t* scene,
                                  physics_actor_t* body, physics_shape_array_t* shapes);
// Deletes every shape of the array and empties it.
void phys_delete_shapes(physics_shape_array_t* shapes);
// The second size of the first shape the resource makes (a standing box's height), made
// once on a probe body of the scene and deleted again; false when it makes no shape.
bool phys_first_shape_height(model_coll_u* source, physics_scene_t* scene, float* height);

}  // namespace zelvo

#pragma GCC visibility pop
