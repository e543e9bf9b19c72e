// Ground decals under signs.
//
// A sign can lay a flat decal onto the road geometry beneath it (a glow drawn while the
// street lamps are lit): the mesh tree of the surrounding collision geometry projects an
// oriented box onto its triangles and gives a decal with one render proto and a colour
// word. The projection belongs to the rendering layer's decals. The sign reaches it through
// project_decal, which calls the projector installed with sign_decal_set_projector; while
// none is installed there are no ground decals, and the first sign that asks for one logs
// that once.
#pragma once

#include <cstdint>

#include "zxcore/math/quat.h"
#include "zxcore/math/vec.h"

namespace zelvo {
class r_proto_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class kdop_tree_t;

// A projected decal, owned by whoever asked for it and deleted through the destructor.
class sign_decal_t {
public:
    virtual ~sign_decal_t() = default;
    // The decal mesh's proto; the owner sets its material and queues it.
    virtual r_proto_t* get_proto() = 0;

    uint32_t color = 0xFFFFFFFF;  // the mesh's vertex colour, 0xAABBGGRR
};

// Projects the box (centre, half extents in metres, rotation) onto the tree's triangles; a
// new decal, or null when the box meets none.
typedef sign_decal_t* (*sign_decal_projector_t)(kdop_tree_t* tree, const vec3_t& centre, const vec3_t& half_extents,
                                                const quat_t& rotation);

// Installs the projector (null: none); the one before is forgotten.
void sign_decal_set_projector(sign_decal_projector_t projector);
// The installed projector's decal for the box, or null: null without a tree, and null, with
// "[sign] ground decals are not available: signs are drawn without them" logged once, when
// no projector is installed.
sign_decal_t* project_decal(kdop_tree_t* tree, const vec3_t& centre, const vec3_t& half_extents,
                            const quat_t& rotation);

}  // namespace zelvo

#pragma GCC visibility pop
