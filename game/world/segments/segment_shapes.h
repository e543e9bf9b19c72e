// The static collision shapes segment builders make from their geometry.
//
// A builder gathers a triangle mesh (positions and 32-bit indices) and hands it to the
// current world's physics scene as one static triangle-mesh shape: owned by the segment
// (its shapes array), carrying the item as user data, the physics material asked for and
// surface 2. Road, terrain and prefab collision all go through here.
#pragma once

#include <cstdint>
#include <vector>

#include "zxcore/math/vec.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class kdop_item_u;
class segment_t;

// The surface index every segment shape takes.
inline constexpr uint32_t SEGMENT_SHAPE_SURFACE = 2;

// One mesh in the making: 12-byte positions and 32-bit indices.
struct segment_mesh_t {
    std::vector<float> positions;
    std::vector<uint32_t> indices;

    void add(const vec3_t& p)
    {
        positions.push_back(p.x);
        positions.push_back(p.y);
        positions.push_back(p.z);
    }
    uint32_t count() const { return uint32_t(positions.size() / 3); }
};

// Makes the mesh a static shape of the current world's scene and appends it to the
// segment's shapes (a shape the array cannot take is destroyed). Nothing for a mesh
// without triangles or without a scene; false then, and when the scene refuses the mesh.
bool segment_add_mesh_shape(segment_t* segment, kdop_item_u* owner, const segment_mesh_t& mesh, uint32_t material);

}  // namespace zelvo

#pragma GCC visibility pop
