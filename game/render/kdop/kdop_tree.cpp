/*
 * Turns the caller's triangle meshes into two levels of hull trees. add_mesh checks its arguments,
 * builds the mesh's own tree at once and marks the set dirty; rebuild_top later builds a tree over
 * the mesh roots. Both hand the builder items with a box and a centre, plus a callback that fills
 * each leaf with ids and exact planes. The ids in mesh leaves lead back through get_triangle to
 * the caller's arrays, which are read again on each call.
 */
#include "game/render/kdop/kdop_tree.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

#include "game/engine_api.h"
#include "game/render/kdop/kdop_tree_builder.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

// Pool records per block of the builders of mesh and top trees.
constexpr unsigned ITEMS_PER_BLOCK = 512;
constexpr unsigned NODES_PER_BLOCK = 128;
// A mesh leaf covers the triangles of a 4-unit cube, or at most four.
constexpr float MESH_MIN_EXTENT = 4.0f;
constexpr uint16_t MESH_LEAF_LIMIT = 4;

// Copies the bytes because a stride need not keep the floats aligned, and widens k first so that
// the byte offset is not cut to 32 bits.
vec3_t vertex_of(const kdop_mesh_t& mesh, uint32_t k)
{
    vec3_t v;
    std::memcpy(&v, static_cast<const char*>(mesh.vertices) + size_t(k) * mesh.stride, sizeof(v));
    return v;
}

// Eight indices give 2 triangles, the last two being ignored; a strip of five vertices gives 3.
// The test for three vertices keeps the unsigned subtraction from wrapping.
uint32_t triangle_count(const kdop_mesh_t& mesh)
{
    if (mesh.indices) return mesh.index_count / 3;
    return mesh.vertex_count >= 3 ? mesh.vertex_count - 2 : 0;
}

// The corners of triangle number in mesh (a valid number).
void corners_of(const kdop_mesh_t& mesh, uint32_t number, vec3_t out[3])
{
    for (uint32_t i = 0; i < 3; ++i) {
        // For an indexed mesh number is a position in the index array, so number 6 reads indices
        // 6, 7 and 8; for a strip it is the first vertex itself.
        const uint32_t k = mesh.indices ? mesh.indices[number + i] : number + i;
        out[i] = vertex_of(mesh, k);
    }
}

// Leaf callback of the mesh trees; user is the mesh being built. The planes come from the
// triangles' corners, not from the items' boxes, which would give looser bounds on the two
// diagonal axes.
kdop_t* emit_mesh_leaf(const kdop_build_node_t* node, void* user, kdop_tree_builder_t* builder)
{
    const kdop_mesh_t& mesh = *static_cast<const kdop_mesh_t*>(user);
    kdop_t* leaf = builder->take_leaf_node();
    if (!leaf) return nullptr;
    kdop_set_leaf_count(leaf, static_cast<uint16_t>(node->count));
    uint32_t* ids = kdop_leaf_ids(leaf);
    for (const kdop_item_t* item = builder->first_item(); item; item = builder->next_item(item)) {
        vec3_t corners[3];
        corners_of(mesh, kdop_triangle_number(item->id), corners);
        for (const vec3_t& corner : corners) leaf->extend(corner);
        *ids++ = item->id;
    }
    return leaf;
}

// Leaf callback of the top tree; user is the set, and each item id is a mesh index.
kdop_t* emit_top_leaf(const kdop_build_node_t* node, void* user, kdop_tree_builder_t* builder)
{
    const kdop_tree_t& set = *static_cast<const kdop_tree_t*>(user);
    kdop_t* leaf = builder->take_leaf_node();
    if (!leaf) return nullptr;
    kdop_set_leaf_count(leaf, static_cast<uint16_t>(node->count));
    uint32_t* ids = kdop_leaf_ids(leaf);
    for (const kdop_item_t* item = builder->first_item(); item; item = builder->next_item(item)) {
        // The root is never null here, since rebuild_top adds no item for a mesh without one. Only
        // the planes are merged, so the leaf's child offsets stay 0.
        leaf->extend(*set.get_mesh(item->id).root);
        *ids++ = item->id;
    }
    return leaf;
}

// Whether every index of the mesh's triangles names one of its vertices; logs the first
// that does not.
bool indices_are_valid(const kdop_mesh_t& mesh, unsigned mesh_index)
{
    // Counts only indices that belong to whole triangles: of 8 indices the first 6 are checked.
    const uint32_t used = triangle_count(mesh) * 3;
    for (uint32_t i = 0; i < used; ++i) {
        if (mesh.indices[i] >= mesh.vertex_count) {
            error("[kdop] mesh %u refused: index %u at position %u is beyond its %u vertices", mesh_index,
                  unsigned(mesh.indices[i]), i, mesh.vertex_count);
            return false;
        }
    }
    return true;
}

// Builds the tree of the mesh's triangles into mesh.root and mesh.block; false when it
// cannot be built (logged by the builder).
bool build_mesh_tree(kdop_mesh_t& mesh, unsigned mesh_index)
{
    const uint32_t count = triangle_count(mesh);
    if (count == 0) return true;
    kdop_tree_builder_t builder(ITEMS_PER_BLOCK, NODES_PER_BLOCK);
    builder.set_params(&mesh, MESH_MIN_EXTENT, MESH_LEAF_LIMIT, emit_mesh_leaf, nullptr, nullptr);
    // Makes the numbers run 0, 3, 6 for indexed meshes and 0, 1, 2 for strips, the form that
    // corners_of and get_triangle expect.
    const uint32_t step = mesh.indices ? 3 : 1;
    for (uint32_t t = 0; t < count; ++t) {
        kdop_item_t* item = builder.add_item();
        if (!item) return false;
        const uint32_t number = t * step;
        vec3_t corners[3];
        corners_of(mesh, number, corners);
        // The id already carries the index the mesh will have in the set, which holds because
        // add_mesh takes the current count and appends nothing in between.
        item->id = kdop_triangle_id(mesh_index, number);
        item->min = vec3_t(FLT_MAX, FLT_MAX, FLT_MAX);
        item->max = vec3_t(-FLT_MAX, -FLT_MAX, -FLT_MAX);
        for (const vec3_t& corner : corners) {
            for (unsigned i = 0; i < 3; ++i) {
                item->min[i] = std::min(item->min[i], corner[i]);
                item->max[i] = std::max(item->max[i], corner[i]);
            }
        }
        // The middle of the box, not the mean of the corners: x values 0, 1 and 6 give 3.
        for (unsigned i = 0; i < 3; ++i) item->centre[i] = (item->min[i] + item->max[i]) * 0.5f;
    }
    size_t size = 0;
    mesh.root = builder.build(&size, &mesh.block);
    return mesh.root != nullptr;
}

}  // namespace

kdop_tree_t::~kdop_tree_t()
{
    if (top_block_) engine_api_table.mem_sys_free(top_block_);
    for (unsigned i = 0; i < meshes_.get_count(); ++i) {
        if (meshes_[i].block) engine_api_table.mem_sys_free(meshes_[i].block);
    }
}

bool kdop_tree_t::add_mesh(uint32_t vertex_count, const void* vertices, uint32_t index_count,
                           const uint16_t* indices, int32_t user, uint32_t stride, int32_t user2)
{
    const unsigned index = meshes_.get_count();
    if (index >= KDOP_MAX_MESHES) {
        error("[kdop] a mesh set holds at most %u meshes; mesh %u refused", KDOP_MAX_MESHES, index);
        return false;
    }
    kdop_mesh_t mesh;
    mesh.vertex_count = vertex_count;
    mesh.index_count = indices ? index_count : 0;
    mesh.vertices = vertices;
    mesh.indices = indices;
    mesh.user = user;
    mesh.stride = stride;
    mesh.user2 = user2;

    const uint32_t count = triangle_count(mesh);
    // Zero triangles are handled apart because count - 1 would wrap. Ten indexed triangles end at
    // number 27. A number above 24 bits would spill into the mesh index held in the id's top byte.
    const uint64_t last_number = count == 0 ? 0 : uint64_t(count - 1) * (indices ? 3 : 1);
    if (last_number > KDOP_TRIANGLE_NUMBER_MASK) {
        error("[kdop] mesh %u refused: its last triangle number %llu does not fit in 24 bits", index,
              static_cast<unsigned long long>(last_number));
        return false;
    }
    // Null vertices are accepted for a mesh without triangles, whose vertices are never read and
    // whose root stays null.
    if (count > 0 && !vertices) {
        error("[kdop] mesh %u refused: %u triangles without vertices", index, count);
        return false;
    }
    // Must come before the build, which reads vertices through the indices without testing them.
    if (indices && !indices_are_valid(mesh, index)) return false;
    if (!build_mesh_tree(mesh, index)) {
        error("[kdop] mesh %u refused: its tree of %u triangles could not be built", index, count);
        return false;
    }
    if (!meshes_.append(mesh)) {
        error("[kdop] no memory for mesh %u of a mesh set", index);
        // The set does not hold this mesh, so its destructor would never free the tree.
        if (mesh.block) engine_api_table.mem_sys_free(mesh.block);
        return false;
    }
    is_dirty_ = true;
    return true;
}

void kdop_tree_t::rebuild_top()
{
    // The old tree goes first and both pointers are cleared, so an early return below leaves no
    // pointer to freed memory.
    if (top_block_) engine_api_table.mem_sys_free(top_block_);
    top_block_ = nullptr;
    top_root_ = nullptr;

    kdop_tree_builder_t builder(ITEMS_PER_BLOCK, NODES_PER_BLOCK);
    builder.set_params(this, 0.0f, 1, emit_top_leaf, nullptr, nullptr);
    for (unsigned i = 0; i < meshes_.get_count(); ++i) {
        const kdop_t* root = meshes_[i].root;
        // Skipping a mesh does not renumber the others: if only meshes 0 and 2 have triangles, the
        // item ids are 0 and 2, as get_mesh needs.
        if (!root) continue;
        kdop_item_t* item = builder.add_item();
        // Leaves the top root null and the dirty flag as it was.
        if (!item) return;
        item->id = i;
        for (unsigned a = 0; a < 3; ++a) {
            item->min[a] = root->min[a];
            item->max[a] = root->max[a];
            item->centre[a] = (root->min[a] + root->max[a]) * 0.5f;
        }
    }
    // Tells a set with nothing to bound, where a null root is the proper result and the flag may
    // clear, from a build that failed.
    const bool has_meshes = builder.get_item_count() > 0;
    size_t size = 0;
    top_root_ = builder.build(&size, &top_block_);
    // A top tree that could not be built leaves the flag set, so that the next walk tries
    // again.
    if (top_root_ || !has_meshes) is_dirty_ = false;
}

bool kdop_tree_t::get_triangle(uint32_t id, vec3_t out[3]) const
{
    const unsigned index = kdop_triangle_mesh(id);
    if (index >= meshes_.get_count()) return false;
    const kdop_mesh_t& mesh = meshes_[index];
    const uint32_t number = kdop_triangle_number(id);
    const uint32_t count = triangle_count(mesh);
    // An indexed mesh of 2 triangles accepts numbers 0 and 3 only: 1 is not a multiple of three,
    // and 6 / 3 reaches the count. A strip of 5 vertices accepts 0 to 2.
    if (mesh.indices ? (number % 3 != 0 || number / 3 >= count) : number >= count) return false;
    corners_of(mesh, number, out);
    return true;
}

}  // namespace zelvo
