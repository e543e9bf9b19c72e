// Decals clipped onto mesh trees.
//
// Signs and traffic lights lay a flat decal onto the road geometry beneath them. They give
// the decal as a box (centre, half extents, rotation) to the mesh set of the ground around
// them; kdop_tree_t::project_decal (kdop_tree.h) finds the triangles the box touches, cuts
// each to the box and builds a `decal_mesh_t` of the pieces: world positions, texture
// coordinates that span the box's top face from 0 to 1, one constant vertex colour and
// 16-bit triangles, drawn through one render proto.
//
// The decal always projects along the vertical: of the box's rotation only its heading
// (the turn of its forward axis, (0, 0, -1), about y) is used. In the box's own space x runs
// across (half size hx), y along (hz) and z up (hy); u = (x / hx + 1) / 2 and
// v = (y / hz + 1) / 2. A point within 0.001 of a side of the box counts as on it.
#pragma once

#include <cstdint>

#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/math/vec.h"

namespace zelvo {
class r_proto_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The most vertices a decal mesh holds: its indices are 16-bit. Pieces that would pass it
// are left out (warned once a mesh).
inline constexpr uint32_t DECAL_MAX_VERTICES = 65535;
// The distance within which a point lies on a side of the box.
inline constexpr float DECAL_PLANE_TOLERANCE = 0.001f;

// Made by kdop_tree_t::project_decal, owned by its caller and deleted through the
// destructor. The caller sets the proto's material and queues the proto when drawing; the
// proto's packets read the arrays below in place, so they stay as they are once made.
class decal_mesh_t {
public:
    decal_mesh_t() = default;
    // Lets the proto's packets forget the mesh (a proto still queued reads nothing) and
    // releases it.
    virtual ~decal_mesh_t();
    // The mesh's proto: vertex packet 0 (positions, the constant colour, texture
    // coordinates) and the index packet, the parameter packets pp_array_default; null only
    // while the mesh is being built.
    virtual r_proto_t* get_proto() { return proto; }
    // Queues the three edges of every triangle as white debug lines (in the current world
    // matrix, debug_lines.h).
    virtual void debug_draw() const;

    // Gives the mesh its proto and packets; false, logged, when the host has none to give.
    bool make_proto();
    // The number of triangles.
    uint32_t get_triangle_count() const { return indices.count / 3; }

    r_proto_t* proto = nullptr;  // counted
    array_dyn_t<vec3_t> positions;  // world positions
    array_dyn_t<vec2_t> tex_coords;  // one per position
    array_dyn_t<uint16_t> indices;   // three per triangle
    uint32_t color = 0xFFFFFFFF;     // the vertex colour of every vertex, 0xAABBGGRR
    bool is_full_reported = false;   // the vertex limit was warned about

    decal_mesh_t(const decal_mesh_t&) = delete;
    decal_mesh_t& operator=(const decal_mesh_t&) = delete;
};

}  // namespace zelvo

#pragma GCC visibility pop
