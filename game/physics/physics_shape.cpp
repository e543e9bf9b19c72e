/*
 * Stores what a collision shape is (kind, sizes, local placement, actor, material) and draws it as
 * debug lines; enabling it, moving it and handing out engine geometry are empty virtuals here. A
 * shape gets its kind through one of the virtual set-up calls, which all pass through set_up. The
 * game-space variants multiply by the scene's inverse scale and then call those same virtuals, so
 * an override receives scene-space values. Drawing goes the other way and multiplies the stored
 * sizes by the scene's scale. The world placement comes from the actor if there is one, otherwise
 * from cache_.
 */
#include "game/physics/physics_shape.h"

#include <cmath>
#include <cstring>

#include "game/engine_api.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_debug_lines.h"
#include "game/physics/physics_scene.h"
#include "zxcore/log/message.h"
#include "zxcore/math/rotation.h"
#include "zxshared/render/matrix_stack.h"

namespace zelvo {

namespace {

constexpr unsigned CIRCLE_POINTS = 20;
// Twenty steps make 6.283, just about a full turn, so point 20 falls on point 0 and the circle
// closes.
constexpr float CIRCLE_STEP = 0.31415f;  // radians between two points of a circle
// Eleven points give ten segments. The two halves share point 10, and without the extra point a
// gap would show between them.
constexpr unsigned HALF_CIRCLE_POINTS = CIRCLE_POINTS / 2 + 1;
// Anded with a colour, this keeps the top byte and dims the rest: 0xFFFF0000 becomes 0xFF600000.
constexpr uint32_t ASLEEP_MASK = 0xFF606060;
constexpr uint32_t SPHERE_COLOURS[3][2] = {
    {0xFFFF0000, 0xFF500000}, {0xFF0000FF, 0xFF000050}, {0xFF00FF00, 0xFF005000}};
constexpr uint32_t BOX_COLOUR = 0xFF00FF00;
constexpr uint32_t BOX_ASLEEP_COLOUR = 0xFF006000;

// A flag of 2 hides the shape in every mode, 0 follows the mode, and any other value draws it even
// in mode 0.
bool wants_draw(int flag, int mode) { return flag != 2 && (mode != 0 || flag != 0); }

float scale_of(const physics_scene_t* scene) { return scene ? scene->get_scale() : 1.0f; }
float inverse_scale_of(const physics_scene_t* scene) { return scene ? scene->get_inverse_scale() : 1.0f; }

// A circle point of the sphere's three circles: 0 in the x-y plane, 1 that circle turned
// 90 degrees about y, 2 turned 90 degrees about x.
vec3_t circle_point(unsigned circle, float radius, unsigned i)
{
    const float c = radius * std::cos(static_cast<float>(i) * CIRCLE_STEP);
    const float s = radius * std::sin(static_cast<float>(i) * CIRCLE_STEP);
    if (circle == 0) return vec3_t(c, s, 0);
    if (circle == 1) return vec3_t(0, s, -c);
    return vec3_t(c, 0, s);
}

void draw_sphere(float radius, bool asleep)
{
    for (unsigned circle = 0; circle < 3; ++circle) {
        vec3_t points[CIRCLE_POINTS + 1];
        for (unsigned i = 0; i <= CIRCLE_POINTS; ++i) points[i] = circle_point(circle, radius, i);
        for (unsigned half = 0; half < 2; ++half) {
            const uint32_t colour = SPHERE_COLOURS[circle][half] & (asleep ? ASLEEP_MASK : 0xFFFFFFFF);
            physics_debug_strip(points + half * (HALF_CIRCLE_POINTS - 1), HALF_CIRCLE_POINTS, colour);
        }
    }
}

// The twelve edges of a box of half extents h: the bottom, one upright and the top as one
// strip, the other three uprights as segments.
void draw_box(const vec3_t& h, uint32_t colour)
{
    // The corners run round the rectangle, so neighbours differ in one axis and a strip through
    // them follows edges, not diagonals.
    const vec3_t bottom[4] = {{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {-h.x, -h.y, h.z}};
    vec3_t top[4];
    for (unsigned i = 0; i < 4; ++i) top[i] = vec3_t(bottom[i].x, h.y, bottom[i].z);
    const vec3_t strip[10] = {bottom[0], bottom[1], bottom[2], bottom[3], bottom[0],
                              top[0],    top[1],    top[2],    top[3],    top[0]};
    physics_debug_strip(strip, 10, colour);
    // Starts at 1 because the strip already climbed from bottom[0] to top[0]: nine edges there and
    // three here make twelve.
    for (unsigned i = 1; i < 4; ++i) physics_debug_line(bottom[i], top[i], colour);
}

// A capsule along z: the cylinder as a box-like frame of radius r between +-half length,
// and each end cap as a closed quad at the tip.
void draw_capsule(float r, float half_length, uint32_t colour)
{
    draw_box(vec3_t(r, r, half_length), colour);
    for (float side : {-1.0f, 1.0f}) {
        // The tip lies one radius beyond the cylinder's end: with half length 1 and radius 0.5 the
        // caps are at z = -1.5 and 1.5, each quad reaching 0.25 from the axis.
        const float z = side * (half_length + r);
        const float q = r * 0.5f;
        const vec3_t cap[5] = {{-q, -q, z}, {q, -q, z}, {q, q, z}, {-q, q, z}, {-q, -q, z}};
        physics_debug_strip(cap, 5, colour);
    }
}

}  // namespace

bool physics_mesh_is_valid(const uint32_t* indices, unsigned index_count, unsigned vertex_count)
{
    // A null array passes only with a count of 0, so an empty mesh is valid and the loop never
    // reads through null.
    if (index_count % 3 != 0 || (index_count && !indices)) return false;
    for (unsigned i = 0; i < index_count; ++i) {
        if (indices[i] >= vertex_count) return false;
    }
    return true;
}

physics_shape_t::~physics_shape_t()
{
    if (mesh_vertices_) engine_api_table.mem_sys_free(mesh_vertices_);
    if (mesh_indices_) engine_api_table.mem_sys_free(mesh_indices_);
    // scene_ is null if the scene went first, because detach_from_scene cleared it; the shape then
    // unlinks from nothing.
    if (scene_) scene_->remove_shape(this);
}

void physics_shape_t::enable() {}
void physics_shape_t::disable() {}
bool physics_shape_t::is_enabled() { return true; }
void* physics_shape_t::get_geom() { return nullptr; }
physics_actor_t* physics_shape_t::get_actor() { return actor_; }

// Leaves before the matrix push when there is nothing to draw, so each push meets its pop. Asking
// for the world position also refreshes cache_ for a shape with an actor.
void physics_shape_t::draw(int mode)
{
    if (!wants_draw(debug_draw_flag_, mode) || type_ == PHYSICS_SHAPE_PLANE || type_ == PHYSICS_SHAPE_NONE) return;
    const vec3_t position = get_world_position();
    const quat_t rotation = get_world_rotation();
    const float scale = scale_of(scene_);
    const bool asleep = is_actor_sleeping();
    const uint32_t box_colour = asleep ? BOX_ASLEEP_COLOUR : BOX_COLOUR;
    gfx_push();
    gfx_translate(position);
    gfx_qrotate(rotation);
    switch (type_) {
    case PHYSICS_SHAPE_SPHERE: draw_sphere(size_[0] * scale, asleep); break;
    // The stored box sizes are full edges while draw_box takes half extents, hence the 0.5: an
    // edge of 2 at scale 3 gives a half extent of 3.
    case PHYSICS_SHAPE_BOX: draw_box(vec3_t(size_[0], size_[1], size_[2]) * (0.5f * scale), box_colour); break;
    case PHYSICS_SHAPE_CAPSULE: draw_capsule(size_[0] * scale, size_[1] * 0.5f * scale, box_colour); break;
    case PHYSICS_SHAPE_MESH: draw_mesh(); break;
    default: break;
    }
    gfx_pop();
}

void physics_shape_t::set_listener(physics_contact_listener_t* listener) { listener_ = listener; }

void physics_shape_t::set_surface_index(unsigned index)
{
    // The argument is unsigned, so a negative number passed in arrives as a huge one and is
    // refused too. The previous index stays in force.
    if (index >= PHYSICS_SURFACE_COUNT) {
        error("[phys2](scene) Surface index %u out of range 0..31!", index);
        return;
    }
    surface_index_ = index;
}

void physics_shape_t::set_material(unsigned material)
{
    if (material >= PHYSICS_MATERIAL_COUNT) {
        error("[phys2](scene) Material %u out of range 0..31!", material);
        return;
    }
    material_ = material;
}

void physics_shape_t::set_position(const vec3_t&) {}

// Shows in get_world_rotation only for a free shape; with an actor the rotation is worked out from
// the actor and the cache is not read.
void physics_shape_t::set_rotation(const quat_t& rotation) { cache_.rotation = rotation; }

void physics_shape_t::set_world_placement(const placement_t& placement) { cache_ = placement; }

// has_local_ keeps a null local apart from an identity one, since both store the same placement.
// The sizes are left to the caller, and elements a kind does not use keep their values.
void physics_shape_t::set_up(physics_actor_t* actor, physics_shape_type_t type, const placement_t* local)
{
    actor_ = actor;
    type_ = type;
    has_local_ = local != nullptr;
    local_ = local ? *local : placement_t();
}

void physics_shape_t::set_sphere(physics_actor_t* actor, float radius, const placement_t* local)
{
    set_up(actor, PHYSICS_SHAPE_SPHERE, local);
    size_[0] = radius;
}

void physics_shape_t::set_box(physics_actor_t* actor, const vec3_t& sizes, const placement_t* local)
{
    set_up(actor, PHYSICS_SHAPE_BOX, local);
    size_[0] = sizes.x;
    size_[1] = sizes.y;
    size_[2] = sizes.z;
}

void physics_shape_t::set_plane(physics_actor_t* actor, float a, float b, float c, float d, const placement_t* local)
{
    set_up(actor, PHYSICS_SHAPE_PLANE, local);
    size_[0] = a;
    size_[1] = b;
    size_[2] = c;
    size_[3] = d;
}

void physics_shape_t::set_capsule(physics_actor_t* actor, float length, float radius, const placement_t* local)
{
    set_up(actor, PHYSICS_SHAPE_CAPSULE, local);
    // The radius goes first although the length is the first argument; draw reads the sizes in
    // this order.
    size_[0] = radius;
    size_[1] = length;
}

void physics_shape_t::set_mesh(physics_actor_t* actor, const float*, unsigned, const uint32_t*, unsigned, uint32_t,
                               const placement_t* local)
{
    set_up(actor, PHYSICS_SHAPE_MESH, local);
}

void physics_shape_t::draw_mesh() {}

bool physics_shape_t::is_actor_sleeping() { return actor_ && actor_->is_sleeping(); }

// The local offset is in scene space and is scaled before it is added: an unturned actor at (5, 0,
// 0), offset (0, 1, 0) and scale 2 give (5, 2, 0). As a side effect cache_ takes the actor's own
// placement, without that offset.
vec3_t physics_shape_t::get_world_position()
{
    if (!actor_) return cache_.position;
    cache_ = actor_->get_world_placement();
    return cache_.position + normal_rotate(local_.position * scale_of(scene_), actor_->get_interpolated_placement().rotation);
}

quat_t physics_shape_t::get_world_rotation()
{
    if (!actor_) return cache_.rotation;
    return actor_->get_interpolated_placement().rotation * local_.rotation;
}

bool physics_shape_t::set_trimesh(physics_actor_t* actor, const float* vertices, unsigned vertex_count,
                                  const uint32_t* indices, unsigned index_count, uint32_t word,
                                  const placement_t* local)
{
    if (!physics_mesh_is_valid(indices, index_count, vertex_count) || (vertex_count && !vertices)) {
        error("[phys2](scene) Refused a mesh of %u indices over %u vertices: whole triangles of indices below the "
              "vertex count are needed!",
              index_count, vertex_count);
        return false;
    }
    // Both pointers are set after any success, even for an empty mesh, so this test also stops a
    // second set-up from leaking the first copies.
    if (mesh_vertices_ || mesh_indices_) {
        error("[phys2](scene) Shape already holds a mesh!");
        return false;
    }
    // Widened before multiplying, so that where size_t has 64 bits a large count does not wrap:
    // 400 million vertices need 4.8 billion bytes, more than 32 bits hold.
    const size_t vertex_bytes = size_t(vertex_count) * 3 * sizeof(float);
    const size_t index_bytes = size_t(index_count) * sizeof(uint32_t);
    // Asks for at least one byte, so that a null result means failure and not an empty array.
    float* vertex_copy = static_cast<float*>(engine_api_table.mem_sys_alloc(vertex_bytes ? vertex_bytes : 1));
    uint32_t* index_copy = static_cast<uint32_t*>(engine_api_table.mem_sys_alloc(index_bytes ? index_bytes : 1));
    if (!vertex_copy || !index_copy) {
        if (vertex_copy) engine_api_table.mem_sys_free(vertex_copy);
        if (index_copy) engine_api_table.mem_sys_free(index_copy);
        error("[phys2](scene) No memory for a mesh of %u vertices!", vertex_count);
        return false;
    }
    if (vertex_bytes) std::memcpy(vertex_copy, vertices, vertex_bytes);
    if (index_bytes) std::memcpy(index_copy, indices, index_bytes);
    mesh_vertices_ = vertex_copy;
    mesh_vertex_count_ = vertex_count;
    mesh_indices_ = index_copy;
    mesh_index_count_ = index_count;
    // Called after the members are set and with the copies, so an override may keep these pointers
    // for the shape's life; the caller's arrays can go once this returns.
    set_mesh(actor, mesh_vertices_, vertex_count, mesh_indices_, index_count, word, local);
    return true;
}

static placement_t scaled_local(const placement_t& local, float inverse)
{
    return placement_t(local.position * inverse, local.rotation);
}

// A null local is passed on as null, not as an identity, so has_local_placement stays false. With
// an inverse scale of 0.5 a radius of 3 is stored as 1.5, and the local position is halved as
// well.
void physics_shape_t::set_sphere_world(physics_actor_t* actor, float radius, const placement_t* local)
{
    const float inverse = inverse_scale_of(scene_);
    const placement_t scaled = local ? scaled_local(*local, inverse) : placement_t();
    set_sphere(actor, radius * inverse, local ? &scaled : nullptr);
}

void physics_shape_t::set_ccylinder_world(physics_actor_t* actor, float length, float radius, const placement_t* local)
{
    const float inverse = inverse_scale_of(scene_);
    const placement_t scaled = local ? scaled_local(*local, inverse) : placement_t();
    set_capsule(actor, length * inverse, radius * inverse, local ? &scaled : nullptr);
}

void physics_shape_t::set_box_world(physics_actor_t* actor, const vec3_t& sizes, const placement_t* local)
{
    const float inverse = inverse_scale_of(scene_);
    const placement_t scaled = local ? scaled_local(*local, inverse) : placement_t();
    set_box(actor, sizes * inverse, local ? &scaled : nullptr);
}

}  // namespace zelvo
