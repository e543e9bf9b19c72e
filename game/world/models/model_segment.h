// The model segment: a model item's model baked into world space.
//
// A model item's segment (kind 4) holds one proto per piece of its model's part "vis", in
// piece order: the piece's vertices through the item's point matrix (normals through its
// rotation), each shaded opaque with the noise grey of its world position, the piece's
// indices as they are, its sphere moved and its radius times the scale's length. The list
// entry's flag keeps projected decals off the protos. The model's locators that name a
// hook-up unit get a clone of it at the locator's position through the point matrix, with
// the locator's own rotation: lamp flares follow the controller's lamps-lit byte, blinking
// flares the segment. Unless previewing, the segment holds the item and the nearest
// city's shade map, and the item goes to the segment cache. The model template lives for
// the build only: the segment keeps flat arrays in one block.
//
// The collision: every piece of the parts "coll" and "wcoll" becomes one static triangle
// mesh (segment_shapes.h) through the point matrix, material 12, each triangle (a, b, c)
// read as (a, c, b).
//
// Faults: a model index outside the world's list builds nothing (model_item_u reports it);
// a model without the part "vis" fails with "Part 'vis' not found in model %s" every time
// (the model may be fixed between builds); a descriptor that gives no template fails
// silently.
#pragma once

#include <cstdint>

#include "zxcore/math/mat_sq.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class model_item_u;
class model_template_u;
class segment_t;

// The physics material of model collision shapes.
inline constexpr uint32_t MODEL_COLLISION_MATERIAL = 12;

// The point matrix (scale, then rotation, then the move to the node) and, unless null, the
// normal matrix (the rotation, then the same move); answers the radius factor, the length
// of the scale vector.
float model_item_matrices(mat4_t* point, mat4_t* normal, const model_item_u& item);

// The build above. False when nothing was built: the caller gives the segment back.
bool build_model_segment(segment_t* segment, model_item_u* item, bool preview);
// The collision above, then the built flag. False, the flag clear, when no template can be
// made; a model without "coll" and "wcoll" succeeds with no shapes.
bool build_model_collision(segment_t* segment, model_item_u* item);

// The model template of the item's list entry with its look (one reference, the caller's,
// dropped with unit_base_t::release_owned), or null.
model_template_u* model_item_template(const model_item_u& item);

}  // namespace zelvo

#pragma GCC visibility pop
