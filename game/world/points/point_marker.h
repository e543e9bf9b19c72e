// The animated markers of mission, quest and service points.
//
// A point shows where it stands with a small model turning on its node: a model object of
// its own, lit by a scene light packet of the point's colour, sharing the module's truck
// light, and playing its animation in a loop without end.
#pragma once

#include <cstdint>

#include "game/render/packets/scene_light.h"
#include "zxcore/collections/owner_ptr.h"
#include "zxcore/math/vec.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class model_desc_u;
class model_object_u;

// A new marker object of desc, owned by the caller (owned flag and one reference;
// unit_base_t::release_owned lets go of it): its own parameter packets with a model packet,
// a scene light coloured colour (0xAABBGGRR) that replaces *light, the module's truck
// light; the animation at animation_path from frame 0 in a loop when it can be had; placed
// at position without rotation. Null, *light untouched, for a null desc or when desc
// makes no object.
model_object_u* point_marker_create(model_desc_u* desc, const char* animation_path, uint32_t colour,
                                    const vec3_t& position, owner_ptr_t<pp_scene_light_u>* light);

}  // namespace zelvo

#pragma GCC visibility pop
