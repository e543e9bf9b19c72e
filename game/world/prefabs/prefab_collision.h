// The static collision of a prefab's segment.
//
// Made from the prefab's model and its built segment as static triangle meshes of the
// current world's physics scene (segment_shapes.h), each with the prefab as owner and
// surface 2: one per piece of the model's part "coll" moved through the prefab world
// matrix (material 12), one per terrain strip with triangles (the physics material of the
// strip's terrain material, 12 without one), and, unless the prefab has "No Boundary",
// one boundary wall over the whole band (material 12). Every triangle (a, b, c) of the
// model and the strips is read as (a, c, b).
#pragma once

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class prefab_item_u;
class segment_t;

// The shapes above, then the segment's built flag. False, the flag left clear, when the
// model gives no template or has no part "coll"; the caller tries again later.
bool build_prefab_collision(segment_t* segment, prefab_item_u* item);

}  // namespace zelvo

#pragma GCC visibility pop
