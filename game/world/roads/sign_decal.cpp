/*
 * Hands each request for a ground decal to one replaceable function pointer, and answers null
 * while there is none.
 */
#include "game/world/roads/sign_decal.h"

#include "zxcore/log/message.h"

namespace zelvo {

namespace {

sign_decal_projector_t installed = nullptr;
bool unavailable_reported = false;

}  // namespace

void sign_decal_set_projector(sign_decal_projector_t projector)
{
    installed = projector;
}

sign_decal_t* project_decal(kdop_tree_t* tree, const vec3_t& centre, const vec3_t& half_extents,
                            const quat_t& rotation)
{
    // A missing tree returns before the projector test, so it neither logs nor uses up the single
    // warning.
    if (!tree) return nullptr;
    if (!installed) {
        if (!unavailable_reported) warning("[sign] ground decals are not available: signs are drawn without them");
        unavailable_reported = true;
        return nullptr;
    }
    return installed(tree, centre, half_extents, rotation);
}

}  // namespace zelvo
