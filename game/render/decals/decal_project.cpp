// kdop_tree_t::project_decal: the walk of a mesh set against a decal's box and the
// clipping of the triangles it reaches.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/render/decals/decal_mesh.h"
#include "game/render/kdop/kdop_tree.h"
#include "zxcore/geometry/axial.h"
#include "zxcore/log/message.h"
#include "zxcore/math/rotation.h"

namespace zelvo {

namespace {

constexpr float DEGREES_PER_RADIAN = 57.295776f;
// The most corners a clipped piece may have: a triangle gains at most one a side of the box.
constexpr unsigned MAX_POLYGON = 32;

// The pair that swaps y and z: the box's up axis becomes the projector's z.
axial_t make_swap_yz()
{
    axial_t swap;
    swap.set(vec3_t(1.0f, 0.0f, 0.0f), vec3_t(0.0f, 0.0f, 1.0f), vec3_t(0.0f, 1.0f, 0.0f));
    return swap;
}
const axial_t swap_yz = make_swap_yz();

vec3_t transform_point(const mat4_t& m, const vec3_t& p)
{
    return vec3_t(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                  m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]);
}

// The heading of the rotation in degrees: the angle between (0, 0, -1) and the rotated
// forward axis laid flat, negative when that axis points to -x (or straight along z). A
// forward axis straight up or down has no heading: 0.
float heading_degrees(const quat_t& rotation)
{
    vec3_t d = rotation.get_cartes();
    d.y = 0.0f;
    const float len = length(d);
    if (!(len > 1e-6f) || !std::isfinite(len)) return 0.0f;
    const float cosine = std::clamp(-d.z / len, -1.0f, 1.0f);
    const float theta = std::acos(cosine) * DEGREES_PER_RADIAN;
    return d.x <= 0.0f ? -theta : theta;
}

// The temporary of one projection: the frame from the box's space to the world, the box's
// half sizes in its space and their reciprocals, and the mesh being built.
struct decal_projector_t {
    axial_t frame;
    vec3_t half;
    vec3_t inverse_half;
    decal_mesh_t* mesh = nullptr;
};

enum side_t { SIDE_INSIDE, SIDE_ON, SIDE_OUTSIDE };

struct polygon_t {
    vec3_t points[MAX_POLYGON];
    unsigned count = 0;
};

// Clips the polygon to one side of the box: the points whose coordinate on axis, times
// sign, is at most half. The crossing of an edge is interpolated from its end with the
// smaller coordinate, so an edge gives the same point in either direction.
void clip_to_plane(polygon_t* polygon, unsigned axis, float sign, float half)
{
    const unsigned n = polygon->count;
    side_t sides[MAX_POLYGON];
    for (unsigned i = 0; i < n; ++i) {
        const float beyond = half - sign * polygon->points[i][axis];
        sides[i] = beyond > DECAL_PLANE_TOLERANCE    ? SIDE_INSIDE
                   : beyond < -DECAL_PLANE_TOLERANCE ? SIDE_OUTSIDE
                                                     : SIDE_ON;
    }
    polygon_t out;
    const float plane = sign * half;
    const auto emit = [&out](const vec3_t& point) {
        if (out.count < MAX_POLYGON) out.points[out.count] = point;
        ++out.count;
    };
    for (unsigned i = 0; i < n; ++i) {
        const unsigned j = i + 1 < n ? i + 1 : 0;
        const vec3_t& p = polygon->points[i];
        const vec3_t& q = polygon->points[j];
        if (sides[i] != SIDE_OUTSIDE && sides[j] != SIDE_OUTSIDE) {
            emit(p);
        } else if ((sides[i] == SIDE_INSIDE && sides[j] == SIDE_OUTSIDE) ||
                   (sides[i] == SIDE_OUTSIDE && sides[j] == SIDE_INSIDE)) {
            if (sides[i] == SIDE_INSIDE) emit(p);
            const vec3_t& a = p[axis] < q[axis] ? p : q;
            const vec3_t& b = p[axis] < q[axis] ? q : p;
            const float t = (plane - a[axis]) / (b[axis] - a[axis]);
            emit(a + (b - a) * t);
        } else if (sides[i] == SIDE_ON && sides[j] == SIDE_OUTSIDE) {
            emit(p);
        }
    }
    polygon->count = out.count < 3 || out.count > MAX_POLYGON ? 0 : out.count;
    std::memcpy(polygon->points, out.points, sizeof(vec3_t) * polygon->count);
}

// Whether the array can take n more elements, growing it by doubling when it must.
template <class T>
bool has_room(array_dyn_t<T>* array, unsigned n)
{
    const unsigned needed = array->count + n;
    if (array->get_capacity() < needed) array->reserve(std::max(needed, 2 * array->get_capacity()));
    return array->get_capacity() >= needed;
}

// Appends the piece's corners (box space) with their world positions and texture
// coordinates, and its fan of triangles.
void append_polygon(decal_projector_t& projector, const polygon_t& polygon)
{
    decal_mesh_t& mesh = *projector.mesh;
    const uint32_t first = mesh.positions.count;
    if (first + polygon.count > DECAL_MAX_VERTICES) {
        if (!mesh.is_full_reported)
            warning("[decal] A decal reached %u vertices; the rest of its pieces are left out.", first);
        mesh.is_full_reported = true;
        return;
    }
    const unsigned triangles = polygon.count - 2;
    if (!has_room(&mesh.positions, polygon.count) || !has_room(&mesh.tex_coords, polygon.count) ||
        !has_room(&mesh.indices, 3 * triangles)) {
        error("[decal] No memory for a piece of a decal; it is left out.");
        return;
    }
    for (unsigned i = 0; i < polygon.count; ++i) {
        const vec3_t& local = polygon.points[i];
        mesh.positions.append(transform_point(projector.frame.m, local));
        mesh.tex_coords.append(vec2_t((local.x * projector.inverse_half.x + 1.0f) * 0.5f,
                                      (local.y * projector.inverse_half.y + 1.0f) * 0.5f));
    }
    for (unsigned i = 0; i < triangles; ++i) {
        mesh.indices.append(uint16_t(first));
        mesh.indices.append(uint16_t(first + i + 1));
        mesh.indices.append(uint16_t(first + i + 2));
    }
}

vec3_t vertex_of(const kdop_mesh_t& mesh, uint32_t k)
{
    vec3_t v;
    std::memcpy(&v, static_cast<const char*>(mesh.vertices) + size_t(k) * mesh.stride, sizeof(v));
    return v;
}

// Clips triangle number t of the mesh to the box and appends what is left.
void clip_triangle(decal_projector_t& projector, const kdop_mesh_t& mesh, uint32_t t)
{
    uint32_t k[3];
    if (mesh.indices) {
        if (uint64_t(t) + 2 >= mesh.index_count) return;
        for (unsigned i = 0; i < 3; ++i) k[i] = mesh.indices[t + i];
    } else {
        // Strips turn every other triangle round, so that all face the same way.
        k[0] = t;
        k[1] = t % 2 ? t + 2 : t + 1;
        k[2] = t % 2 ? t + 1 : t + 2;
    }
    polygon_t polygon;
    polygon.count = 3;
    for (unsigned i = 0; i < 3; ++i) {
        if (k[i] >= mesh.vertex_count) return;
        polygon.points[i] = transform_point(projector.frame.mi, vertex_of(mesh, k[i]));
    }
    for (unsigned axis = 0; axis < 3 && polygon.count; ++axis) {
        clip_to_plane(&polygon, axis, -1.0f, projector.half[axis]);
        if (polygon.count) clip_to_plane(&polygon, axis, 1.0f, projector.half[axis]);
    }
    if (polygon.count >= 3) append_polygon(projector, polygon);
}

// A node still to walk, in the block its child offsets count from.
struct walk_entry_t {
    const kdop_t* node;
    const void* block;
    bool is_top;
};

}  // namespace

decal_mesh_t* kdop_tree_t::project_decal(const vec3_t& centre, const vec3_t& half_extents, const quat_t& rotation)
{
    for (unsigned i = 0; i < 3; ++i) {
        if (!(half_extents[i] > 0.0f) || !std::isfinite(half_extents[i]) || !std::isfinite(centre[i])) {
            warning("[decal] A decal box of half extents (%g, %g, %g) at (%g, %g, %g) is refused.",
                    double(half_extents.x), double(half_extents.y), double(half_extents.z), double(centre.x),
                    double(centre.y), double(centre.z));
            return nullptr;
        }
    }
    kdop_t box;
    for (unsigned corner = 0; corner < 8; ++corner) {
        const vec3_t offset(corner & 1 ? -half_extents.x : half_extents.x, corner & 2 ? -half_extents.y : half_extents.y,
                            corner & 4 ? -half_extents.z : half_extents.z);
        box.extend(centre + normal_rotate(offset, rotation));
    }

    decal_projector_t projector;
    projector.frame.translate(centre);
    projector.frame.mult(swap_yz.m, swap_yz.mi);
    projector.frame.rotate(vec3_t(0.0f, 0.0f, heading_degrees(rotation)));
    projector.half = vec3_t(half_extents.x, half_extents.z, half_extents.y);
    projector.inverse_half = vec3_t(1.0f / projector.half.x, 1.0f / projector.half.y, 1.0f / projector.half.z);

    if (!top_root_ || is_dirty_) rebuild_top();
    if (!top_root_) return nullptr;

    decal_mesh_t* mesh = new decal_mesh_t();
    projector.mesh = mesh;
    std::vector<walk_entry_t> stack{{top_root_, top_block_, true}};
    std::vector<uint32_t> ids;
    while (!stack.empty()) {
        const walk_entry_t entry = stack.back();
        stack.pop_back();
        if (!kdop_overlaps(*entry.node, box)) continue;
        if (!entry.node->is_leaf()) {
            // Children are walked a first, then b.
            if (const kdop_t* b = kdop_node_at(entry.block, entry.node->child_b)) stack.push_back({b, entry.block, entry.is_top});
            if (const kdop_t* a = kdop_node_at(entry.block, entry.node->child_a)) stack.push_back({a, entry.block, entry.is_top});
            continue;
        }
        const uint32_t* leaf_ids = kdop_leaf_ids(entry.node);
        const uint16_t count = kdop_leaf_count(entry.node);
        if (entry.is_top) {
            // The named meshes in their order: pushed last first.
            for (unsigned i = count; i-- > 0;) {
                if (leaf_ids[i] >= meshes_.get_count()) continue;
                const kdop_mesh_t& named = meshes_[leaf_ids[i]];
                if (named.root) stack.push_back({named.root, named.block, false});
            }
            continue;
        }
        ids.assign(leaf_ids, leaf_ids + count);
        std::sort(ids.begin(), ids.end());
        for (const uint32_t id : ids) {
            const unsigned m = kdop_triangle_mesh(id);
            if (m < meshes_.get_count()) clip_triangle(projector, meshes_[m], kdop_triangle_number(id));
        }
    }
    if (mesh->positions.count == 0 || !mesh->make_proto()) {
        delete mesh;
        return nullptr;
    }
    return mesh;
}

}  // namespace zelvo
