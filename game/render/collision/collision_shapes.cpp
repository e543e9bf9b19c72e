/*
 * Turns the primitives that a collision source enumerates into physics shapes. The source calls
 * the sink once per primitive; each call checks its sizes where it has such a check, creates a
 * shape in the scene, sets its geometry and passes it to finish, which tags it and adds it to the
 * caller's array. Boxes, capped cylinders and spheres take one of two paths: with a body they are
 * attached to it by a local placement, without one they are scaled and placed in the world. Shapes
 * gathered in the array can be released with phys_delete_shapes.
 */
#include "game/render/collision/collision_shapes.h"

#include <cmath>
#include <vector>

#include "game/model/model_coll.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

bool is_size(float value)
{
    // The finite test is needed because infinity would pass the comparison; NaN fails as well.
    return std::isfinite(value) && value > 0.0f;
}

vec3_t vector_of(const float* v)
{
    return vec3_t(v[0], v[1], v[2]);
}

// Rotations are stored w, x, y, z.
quat_t rotation_of(const float* q)
{
    return quat_t(q[0], q[1], q[2], q[3]);
}

// A model's collision resource as a source.
class model_coll_source_t : public collision_source_t {
public:
    explicit model_coll_source_t(model_coll_u* coll) : coll_(coll) {}
    bool enumerate(model_coll_sink_t* sink, uint32_t a, uint32_t b) override { return coll_->enumerate(sink, a, b); }

private:
    // Borrowed: the adapter never deletes it.
    model_coll_u* coll_;
};

}  // namespace

collision_shape_sink_t::collision_shape_sink_t(physics_scene_t* scene, physics_actor_t* body,
                                               physics_shape_array_t* shapes)
    : scene_(scene), body_(body), shapes_(shapes)
{
}

physics_shape_t* collision_shape_sink_t::create()
{
    // A null scene ends in a null shape, so callers return false before they use scene_
    // themselves.
    return scene_ ? scene_->create_shape() : nullptr;
}

placement_t collision_shape_sink_t::place(const vec3_t& position, const quat_t& rotation) const
{
    // The offset is scaled before the placement is applied: with scale 2, a local (1, 0, 0) enters
    // as (2, 0, 0). The rotation is composed, not scaled.
    return placement_t(placement_.from_local_space(position * scale_), placement_.rotation * rotation);
}

bool collision_shape_sink_t::finish(physics_shape_t* shape, uint32_t surface, uint32_t user)
{
    shape->set_surface_index(surface);
    shape->set_user_word(user);
    // The array is optional; without one the shape is still set up, but no pointer to it is kept
    // here.
    if (shapes_) shapes_->append(shape);
    return true;
}

bool collision_shape_sink_t::box(const uint8_t*, uint32_t surface, uint32_t user, const float* position,
                                 const float* rotation, const float* size)
{
    if (!is_size(size[0]) || !is_size(size[1]) || !is_size(size[2])) {
        error("[phys] A collision box of size %g x %g x %g is refused.", size[0], size[1], size[2]);
        return false;
    }
    physics_shape_t* shape = create();
    if (!shape) return false;
    const placement_t local(vector_of(position), rotation_of(rotation));
    if (body_) {
        // The body path passes the size and local placement as they come; scale_ and placement_
        // play no part.
        shape->set_box_world(body_, vector_of(size), &local);
    } else {
        // Sizes go from model units to the scene's own: size 5 with scale 2 and inverse scene
        // scale 0.1 becomes 5 * 0.2 = 1. The placement below stays in world units.
        shape->set_box(nullptr, vector_of(size) * (scale_ * scene_->get_inverse_scale()), nullptr);
        shape->set_world_placement(place(local.position, local.rotation));
    }
    return finish(shape, surface, user);
}

bool collision_shape_sink_t::capped_cylinder(const uint8_t*, uint32_t surface, uint32_t user, const float* position,
                                             const float* rotation, float radius, float length)
{
    // Length 0 is accepted, unlike radius 0, since the caps alone still have volume.
    if (!is_size(radius) || !std::isfinite(length) || length < 0.0f) {
        error("[phys] A collision capped cylinder of radius %g and length %g is refused.", radius, length);
        return false;
    }
    physics_shape_t* shape = create();
    if (!shape) return false;
    const placement_t local(vector_of(position), rotation_of(rotation));
    if (body_) {
        // The setters take length before radius, the reverse of this callback; both are floats, so
        // a swap would compile silently.
        shape->set_ccylinder_world(body_, length, radius, &local);
    } else {
        const float factor = scale_ * scene_->get_inverse_scale();
        shape->set_capsule(nullptr, length * factor, radius * factor, nullptr);
        shape->set_world_placement(place(local.position, local.rotation));
    }
    return finish(shape, surface, user);
}

bool collision_shape_sink_t::sphere(const uint8_t*, uint32_t surface, uint32_t user, const float* position,
                                    float radius)
{
    if (!is_size(radius)) {
        error("[phys] A collision sphere of radius %g is refused.", radius);
        return false;
    }
    physics_shape_t* shape = create();
    if (!shape) return false;
    const placement_t local(vector_of(position), quat_t());
    if (body_) {
        shape->set_sphere_world(body_, radius, &local);
    } else {
        shape->set_sphere(nullptr, radius * scale_ * scene_->get_inverse_scale(), nullptr);
        // A sphere brings no rotation of its own, so the placement's is used directly instead of
        // going through place.
        shape->set_world_placement(placement_t(placement_.from_local_space(local.position * scale_),
                                               placement_.rotation));
    }
    return finish(shape, surface, user);
}

bool collision_shape_sink_t::plane(const uint8_t*, uint32_t surface, uint32_t user, const float* plane)
{
    physics_shape_t* shape = create();
    if (!shape) return false;
    shape->set_plane(nullptr, plane[0], plane[1], plane[2], plane[3], nullptr);
    return finish(shape, surface, user);
}

bool collision_shape_sink_t::mesh(uint32_t surface, uint32_t user, uint32_t vertex_count, uint32_t index_count,
                                  const float* vertices, const uint16_t* indices)
{
    // Widens the 16-bit indices to the 32-bit ones handed to set_trimesh; index_count counts
    // indices, not triangles.
    const std::vector<uint32_t> wide(indices, indices + index_count);
    physics_shape_t* shape = create();
    if (!shape) return false;
    if (!shape->set_trimesh(body_, vertices, vertex_count, wide.data(), index_count, user, nullptr)) {
        // The shape hasn't reached the array yet, so nothing else would free it.
        delete shape;
        return false;
    }
    if (!body_) shape->set_world_placement(placement_);
    return finish(shape, surface, user);
}

bool phys_create_collision_shapes(collision_source_t* source, uint32_t a, uint32_t b, physics_scene_t* scene,
                                  physics_actor_t* body, physics_shape_array_t* shapes)
{
    if (!source) return false;
    collision_shape_sink_t sink(scene, body, shapes);
    // Shapes are appended as the enumeration runs, so the array may already hold some when this
    // returns false; the caller still has to release them.
    return source->enumerate(&sink, a, b);
}

bool phys_create_collision_shapes(model_coll_u* source, uint32_t a, uint32_t b, physics_scene_t* scene,
                                  physics_actor_t* body, physics_shape_array_t* shapes)
{
    // Checked here because the adapter's address is never null, so the other overload's test
    // couldn't catch a null model.
    if (!source) return false;
    model_coll_source_t adapter(source);
    return phys_create_collision_shapes(&adapter, a, b, scene, body, shapes);
}

void phys_delete_shapes(physics_shape_array_t* shapes)
{
    for (physics_shape_t* shape : *shapes) delete shape;
    // Leaves no dangling pointers behind, so a second call does nothing.
    shapes->clear();
}

// Measures by building: the shapes are created on a temporary actor, the y size of the first is
// read, and everything is deleted again. When no shape is made, *height is left untouched.
bool phys_first_shape_height(model_coll_u* source, physics_scene_t* scene, float* height)
{
    physics_dynamic_actor_t* probe = scene->create_dynamic_actor();
    physics_shape_array_t shapes;
    phys_create_collision_shapes(source, 0, 0, scene, probe, &shapes);
    // The count decides, not the result of the call above, so a source that fails after its first
    // shape still yields a height.
    const bool made = shapes.count > 0;
    if (made) *height = shapes[0]->get_size()[1];
    // Shapes go before the actor they were built on.
    phys_delete_shapes(&shapes);
    delete probe;
    return made;
}

}  // namespace zelvo
