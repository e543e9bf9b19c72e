/*
 * Creates, places and frees the ODE geometry behind a shape. Each set-up runs the checks in
 * may_set_up, lets the base class record its arguments, then gives build a small factory that
 * makes the geometry from the recorded values, so that order is fixed. Later moves come in scene
 * space, or in game space and are converted through the scene. The data pointer of a geometry
 * leads back to its shape, which is how the mesh callback finds the scene's triangle array.
 */
#include "game/physics/ode_shape.h"

#include <cmath>

#include "game/physics/ode_runtime.h"
#include "game/physics/ode_scene.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_debug_lines.h"
#include "zxcore/log/message.h"
#include "zxcore/math/rotation.h"

namespace zelvo {

namespace {

constexpr float WRAP_THRESHOLD = 0.0001f;  // squared offset / squared size below which no wrapper is made
constexpr uint32_t MESH_EDGE_COLOUR = 0xFF00FF00;
constexpr uint32_t MESH_NORMAL_COLOUR = 0xFF0000FF;
constexpr float NORMAL_LENGTH = 1.5f;
constexpr float BARB_LENGTH = 0.3f;

// Zero is accepted; NaN fails the first comparison and infinity the second.
bool is_size(float value) { return value >= 0.0f && physics_is_finite(value); }

// The engine's mesh callback: while the scene collects triangles, appends the mesh's
// candidate triangles to its array.
void collect_mesh_triangles(dGeomID mesh, dGeomID, const int* indices, int count)
{
    // For a wrapped mesh ODE passes the inner geometry here, so build sets the data pointer on
    // that one too.
    physics_shape_t* shape = static_cast<physics_shape_t*>(dGeomGetData(mesh));
    if (!shape || !shape->get_scene()) return;
    physics_triangle_array_t* sink = static_cast<ode_physics_scene_t*>(shape->get_scene())->get_triangle_sink();
    // No array means that nobody is collecting, and the callback leaves ordinary collisions alone.
    if (!sink) return;
    for (int i = 0; i < count; ++i) {
        dVector3 v[3];
        dGeomTriMeshGetTriangle(mesh, indices[i], &v[0], &v[1], &v[2]);
        physics_triangle_t triangle;
        for (int k = 0; k < 3; ++k) triangle.vertices[k] = ode_to_vec(v[k]);
        sink->append(triangle);
    }
}

// Two unit vectors that make a right-handed frame with the unit vector n.
void perpendiculars(const vec3_t& n, vec3_t* u, vec3_t* w)
{
    // The helper must not be nearly parallel to n, or the cross product would shrink towards zero.
    // X serves until n comes within about 26 degrees of it, then Y takes over. For n = (0, 0, 1)
    // the results are u = (0, 1, 0) and w = (-1, 0, 0).
    const vec3_t helper = std::fabs(n.x) < 0.9f ? vec3_t(1, 0, 0) : vec3_t(0, 1, 0);
    *u = normalized(cross(n, helper));
    *w = cross(n, *u);
}

}  // namespace

ode_shape_t::~ode_shape_t() { free_engine(); }

// Geometries go before the mesh data they refer to. Clearing the pointers makes a second call
// harmless, as when the destructor runs after release_engine.
void ode_shape_t::free_engine()
{
    if (outer_) dGeomDestroy(outer_);
    if (inner_) dGeomDestroy(inner_);
    if (mesh_data_) dGeomTriMeshDataDestroy(mesh_data_);
    outer_ = inner_ = nullptr;
    mesh_data_ = nullptr;
}

// Afterwards the shape is an empty shell: enabling and moving it no longer reach ODE, and
// may_set_up refuses a new set-up because there is no scene.
void ode_shape_t::release_engine()
{
    free_engine();
    detach_from_scene();
}

void ode_shape_t::enable()
{
    if (outer_) dGeomEnable(outer_);
}

void ode_shape_t::disable()
{
    if (outer_) dGeomDisable(outer_);
}

// A shape without a geometry counts as enabled.
bool ode_shape_t::is_enabled() { return !outer_ || dGeomIsEnabled(outer_) != 0; }

void ode_shape_t::set_position(const vec3_t& position)
{
    // An ODE plane has no position or rotation, and ODE rejects attempts to give it one.
    if (!outer_ || type_ == PHYSICS_SHAPE_PLANE) return;
    if (!physics_is_finite(position)) {
        // Passing false for the sizes uses may_set_up purely as the error reporter, which keeps
        // the report to one per shape.
        may_set_up(nullptr, false, nullptr, "set_position");
        return;
    }
    // When the geometry is attached to a body, ODE moves that body as well.
    dGeomSetPosition(outer_, position.x, position.y, position.z);
}

void ode_shape_t::set_rotation(const quat_t& rotation)
{
    if (type_ == PHYSICS_SHAPE_PLANE) return;
    if (!physics_is_rotation(rotation)) {
        may_set_up(nullptr, false, nullptr, "set_rotation");
        return;
    }
    // The base call comes before the geometry check, so it also runs for a shape that has not been
    // set up.
    physics_shape_t::set_rotation(rotation);
    if (!outer_) return;
    dQuaternion q;
    ode_quaternion(q, rotation);
    dGeomSetQuaternion(outer_, q);
}

void ode_shape_t::set_world_placement(const placement_t& placement)
{
    if (type_ == PHYSICS_SHAPE_PLANE) return;
    if (!physics_is_placement(placement)) {
        may_set_up(nullptr, false, nullptr, "set_world_placement");
        return;
    }
    physics_shape_t::set_world_placement(placement);
    // Only the position needs converting; the rotation is the same in both spaces. Without a scene
    // the position is used unchanged.
    set_position(scene_ ? scene_->to_scene_point(placement.position) : placement.position);
    set_rotation(placement.rotation);
}

// The actor is not examined. Bad values are reported once per shape, whereas a repeated set-up or
// a lacking scene is reported every time. A refusal leaves the type untouched, so a later valid
// set-up can still succeed.
bool ode_shape_t::may_set_up(physics_actor_t*, bool sizes_valid, const placement_t* local, const char* operation)
{
    const bool is_valid = sizes_valid && (!local || physics_is_placement(*local));
    if (is_valid && type_ == PHYSICS_SHAPE_NONE && !outer_ && scene_) return true;
    if (is_valid && scene_) {
        error("[phys2](scene) Refused %s: the shape is already set up!", operation);
    } else if (is_valid) {
        error("[phys2](scene) Refused %s: the shape has no scene!", operation);
    } else if (!has_reported_) {
        has_reported_ = true;
        error("[phys2](shape) Refused %s: a value is not finite or out of range!", operation);
    }
    return false;
}

// Reads actor_, local_ and the sizes from the shape, so the base set-up must have run. The factory
// is called once, with either the real space or null.
void ode_shape_t::build(dGeomID (*make)(ode_shape_t* shape, dSpaceID space), float size_squared)
{
    ode_physics_scene_t* scene = static_cast<ode_physics_scene_t*>(scene_);
    // An offset that is already set is kept. For a first shape at (0, 1, 0) the offset becomes (0,
    // 1, 0) and the shape lands on the body; a second at (0, 3, 0) is then held 2 units above it.
    if (actor_ && has_local_ && actor_->get_mass_offset() == vec3_t() && scene->count_shapes_of(actor_) < 2)
        actor_->set_mass_offset(local_.position);

    vec3_t offset = local_.position;
    if (actor_) offset -= actor_->get_mass_offset();
    dSpaceID space = actor_ ? scene->get_ode_actor_space() : scene->get_ode_free_space();

    // The comparison is strict, so a shape of size zero is wrapped even at offset zero.
    if (length_squared(offset) < WRAP_THRESHOLD * size_squared && local_.rotation == quat_t()) {
        outer_ = make(this, space);
    } else {
        // ODE requires a geometry held in a transform to be in no space of its own; only the
        // wrapper is entered in the space.
        inner_ = make(this, nullptr);
        outer_ = ode_geom_transform_create(space, inner_);
        dQuaternion q;
        ode_quaternion(q, local_.rotation);
        dGeomSetQuaternion(inner_, q);
        dGeomSetPosition(inner_, offset.x, offset.y, offset.z);
        dGeomSetData(inner_, this);
    }
    // Collisions report the outer geometry, so it needs the pointer whether or not there is a
    // wrapper.
    dGeomSetData(outer_, this);

    if (!actor_) return;
    if (actor_->is_static()) {
        // A static actor at (10, 0, 0) with mass offset (0, 1, 0) puts the geometry at (10, 1, 0).
        // The placement goes through game space because set_world_placement takes it so and
        // converts it back.
        const placement_t& current = actor_->get_current_placement();
        const placement_t world =
            scene->to_world_placement(placement_t(current.position + actor_->get_mass_offset(), current.rotation));
        actor_->set_current_world_placement(world);
        set_world_placement(world);
    } else if (dBodyID body = static_cast<dBodyID>(actor_->get_body())) {
        // From here the geometry takes its position and rotation from the body.
        dGeomSetBody(outer_, body);
    }
}

void ode_shape_t::set_sphere(physics_actor_t* actor, float radius, const placement_t* local)
{
    if (!may_set_up(actor, is_size(radius), local, "set_sphere")) return;
    physics_shape_t::set_sphere(actor, radius, local);
    // The lambda captures nothing, so it converts to a plain function pointer and must read the
    // radius from the shape.
    build([](ode_shape_t* s, dSpaceID space) { return dCreateSphere(space, s->size_[0]); }, radius * radius);
}

void ode_shape_t::set_box(physics_actor_t* actor, const vec3_t& sizes, const placement_t* local)
{
    if (!may_set_up(actor, is_size(sizes.x) && is_size(sizes.y) && is_size(sizes.z), local, "set_box")) return;
    physics_shape_t::set_box(actor, sizes, local);
    build([](ode_shape_t* s, dSpaceID space) { return dCreateBox(space, s->size_[0], s->size_[1], s->size_[2]); },
          length_squared(sizes));
}

void ode_shape_t::set_plane(physics_actor_t* actor, float a, float b, float c, float d, const placement_t* local)
{
    // A zero normal gives no plane, so it is refused like a value that is not finite.
    const bool finite = physics_is_finite(vec3_t(a, b, c)) && physics_is_finite(d) && length_squared(vec3_t(a, b, c)) > 0;
    if (!may_set_up(actor, finite, nullptr, "set_plane")) return;
    if (actor || local) {
        error("[phys2](scene) A plane must be a free shape without a local placement!");
        return;
    }
    physics_shape_t::set_plane(actor, a, b, c, d, local);
    build([](ode_shape_t* s, dSpaceID space) { return dCreatePlane(space, s->size_[0], s->size_[1], s->size_[2], s->size_[3]); },
          1.0f);
}

void ode_shape_t::set_capsule(physics_actor_t* actor, float length, float radius, const placement_t* local)
{
    if (!may_set_up(actor, is_size(length) && is_size(radius), local, "set_capsule")) return;
    physics_shape_t::set_capsule(actor, length, radius, local);
    // ODE takes the radius first and the length second, the reverse of this method's parameters.
    // The wrapper test uses the length alone: for length 2 the limit is an offset of 0.02.
    build([](ode_shape_t* s, dSpaceID space) { return dCreateCapsule(space, s->size_[0], s->size_[1]); },
          length * length);
}

void ode_shape_t::set_mesh(physics_actor_t* actor, const float* vertices, unsigned vertex_count,
                           const uint32_t* indices, unsigned index_count, uint32_t word, const placement_t* local)
{
    if (!may_set_up(actor, true, local, "set_mesh")) return;
    // Only the arrays the shape already holds are accepted, compared by pointer.
    if (vertices != mesh_vertices_ || indices != mesh_indices_ ||
        !physics_mesh_is_valid(indices, index_count, vertex_count)) {
        error("[phys2](scene) A mesh is set up through set_trimesh, from valid arrays!");
        return;
    }
    physics_shape_t::set_mesh(actor, vertices, vertex_count, indices, index_count, word, local);
    mesh_data_ = dGeomTriMeshDataCreate();
    // ODE keeps pointers to these arrays instead of copying them, so they must stay in place and
    // unchanged in size until the mesh data is destroyed.
    dGeomTriMeshDataBuildSingle(mesh_data_, mesh_vertices_, 3 * sizeof(float), static_cast<int>(vertex_count),
                                mesh_indices_, static_cast<int>(index_count), 3 * sizeof(uint32_t));
    // The callback sits in the array slot, so ODE hands over candidate triangles in batches. With
    // 1.0 as the size, the wrapper limit is a fixed offset of 0.01.
    build([](ode_shape_t* s, dSpaceID space) {
        return dCreateTriMesh(space, s->mesh_data_, nullptr, collect_mesh_triangles, nullptr);
    }, 1.0f);
}

void ode_shape_t::draw_mesh()
{
    if (!mesh_vertices_ || !mesh_indices_) return;
    // Relies on vec3_t being exactly three packed floats.
    const vec3_t* vertices = reinterpret_cast<const vec3_t*>(mesh_vertices_);
    for (unsigned i = 0; i + 2 < mesh_index_count_; i += 3) {
        const vec3_t& a = vertices[mesh_indices_[i]];
        const vec3_t& b = vertices[mesh_indices_[i + 1]];
        const vec3_t& c = vertices[mesh_indices_[i + 2]];
        // Repeating the first corner closes the outline.
        const vec3_t edges[4] = {a, b, c, a};
        physics_debug_strip(edges, 4, MESH_EDGE_COLOUR);
        vec3_t normal = cross(b - a, c - a);
        // A triangle without area has no normal; its edges are drawn but no arrow.
        if (!normalize(&normal)) continue;
        const vec3_t centre = (a + b + c) * (1.0f / 3.0f);
        const vec3_t tip = centre + normal * NORMAL_LENGTH;
        physics_debug_line(centre, tip, MESH_NORMAL_COLOUR);
        vec3_t u, w;
        perpendiculars(normal, &u, &w);
        for (int k = 0; k < 3; ++k) {
            const float angle = static_cast<float>(k) * 2.0943951f;  // 120 degrees
            const vec3_t out = u * std::cos(angle) + w * std::sin(angle);
            // Sideways and backwards parts are equal, so each barb leans back 45 degrees from the
            // tip.
            physics_debug_line(tip, tip + normalized(out - normal) * BARB_LENGTH, MESH_NORMAL_COLOUR);
        }
    }
}

}  // namespace zelvo
