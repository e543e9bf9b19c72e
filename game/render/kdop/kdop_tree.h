// The mesh set: triangle meshes, each with its own hull tree, under a top tree.
//
// `kdop_tree_t` holds up to 255 triangle meshes over the caller's vertices and u16 indices
// (neither is copied: they must outlive the set). Each mesh gets a hull tree of its
// triangles (minimum extent 4, at most 4 triangles a leaf; leaf bounds are the exact hull
// of the leaf's vertices); the top tree bounds the meshes. A mesh tree's leaf ids are
// triangle ids: the triangle's number in bits 0-23 (for an indexed mesh the position of its
// first index, 0, 3, 6, ...; for a strip its first vertex, 0, 1, 2, ...) and the mesh's
// index in bits 24-31. A top leaf's ids are mesh indices, and its planes the union of those
// meshes' roots: a walk that reaches a top leaf goes on at the root of each mesh it names.
// A mesh without triangles has no root; walks skip it.
//
// Adding a mesh sets the dirty flag; rebuild_top builds the top tree again and clears it.
// Meshes are never removed; the set is destroyed whole.
//
// project_decal cuts the triangles that an upright box touches to the box and makes a decal
// mesh of them (game/render/decals/decal_mesh.h, where it is defined).
#pragma once

#include <cstdint>

#include "game/render/kdop/kdop.h"
#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/math/quat.h"
#include "zxcore/math/vec.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class decal_mesh_t;

// One mesh of a set. Vertex k lies at vertices + k * stride (its first three floats).
struct kdop_mesh_t {
    uint32_t vertex_count = 0;
    uint32_t index_count = 0;        // 0 for a strip
    const void* vertices = nullptr;  // the caller's
    const uint16_t* indices = nullptr;  // the caller's; null for a strip
    kdop_t* root = nullptr;          // the first node of block; null without triangles
    void* block = nullptr;           // the mesh tree, owned by the set
    int32_t user = -1;
    uint32_t stride = 12;            // bytes
    int32_t user2 = 0;
};

// The largest number of meshes in a set, and of triangle numbers in a triangle id.
inline constexpr unsigned KDOP_MAX_MESHES = 255;
inline constexpr uint32_t KDOP_TRIANGLE_NUMBER_MASK = 0x00FFFFFF;

inline uint32_t kdop_triangle_id(unsigned mesh, uint32_t number) { return uint32_t(mesh) << 24 | number; }
inline unsigned kdop_triangle_mesh(uint32_t id) { return id >> 24; }
inline uint32_t kdop_triangle_number(uint32_t id) { return id & KDOP_TRIANGLE_NUMBER_MASK; }

// A set of meshes; owns every mesh tree and the top tree, never the vertex data.
class kdop_tree_t {
public:
    kdop_tree_t() = default;
    // Frees the top tree and every mesh tree.
    ~kdop_tree_t();

    // Adds a mesh and builds its tree. Without indices the mesh is a strip: triangle i has
    // the vertices i, i+1 and i+2 (no triangle for fewer than three vertices); with indices
    // every three indices form a triangle and indices past the last multiple of three are
    // ignored. False, logged, with the set unchanged: when 255 meshes are held, when the
    // last triangle's number does not fit in 24 bits, when an index is at or beyond the
    // vertex count, or when the tree cannot be built. Neither array is read in the first
    // two cases. Sets the dirty flag.
    bool add_mesh(uint32_t vertex_count, const void* vertices, uint32_t index_count, const uint16_t* indices,
                  int32_t user = -1, uint32_t stride = 12, int32_t user2 = 0);
    // Frees the top tree and builds it again over the meshes that have a root; clears the
    // dirty flag. Without such meshes the top root stays null.
    void rebuild_top();

    unsigned get_mesh_count() const { return meshes_.get_count(); }
    // The mesh at index (below get_mesh_count).
    const kdop_mesh_t& get_mesh(unsigned index) const { return meshes_[index]; }
    // The three corners of the triangle of id; false for an id of no triangle of the set.
    bool get_triangle(uint32_t id, vec3_t out[3]) const;
    // The decal of the box (centre, half extents, rotation; only the rotation's heading
    // turns it, the box always stands upright) over the meshes' triangles, the caller's; null
    // when the box touches none. Rebuilds the top tree first when it is missing or dirty.
    decal_mesh_t* project_decal(const vec3_t& centre, const vec3_t& half_extents, const quat_t& rotation);

    const kdop_t* get_top_root() const { return top_root_; }
    const void* get_top_block() const { return top_block_; }
    bool is_dirty() const { return is_dirty_; }

    kdop_tree_t(const kdop_tree_t&) = delete;
    kdop_tree_t& operator=(const kdop_tree_t&) = delete;

private:
    array_dyn_t<kdop_mesh_t> meshes_;
    kdop_t* top_root_ = nullptr;
    void* top_block_ = nullptr;
    bool is_dirty_ = false;
};

}  // namespace zelvo

#pragma GCC visibility pop
