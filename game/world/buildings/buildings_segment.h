// The buildings segment: a row of buildings bent along its edge's curve.
//
// A buildings item's segment (kind 2) holds one proto per distinct material of the row,
// in the order the row first meets them. Each building stands between two cross-sections
// of the curve (the curve with handles node direction x length / 3): the first at the
// distance the buildings before it take (width x stretch), the last at the end node. A
// vertex (x, y, z) of the model with bend factor f (building_model.h) lies at
// (1 - f) a + f b, a and b being the points x behind the curve (towards -right, right =
// tangent x up) on the two cross-sections; an ordinary building keeps the height of its
// start cross-section, a segmented one follows the curve, and so does every collision
// vertex. Normals turn with the end cross-section's tangent. The corner nodes (slots 2
// and 3) go one building depth behind the curve's two ends, facing right (or left, with
// their node flag bit 0).
//
// Parts: an ordinary building shows for each layer j the part of its variant byte j
// ("base0".."base3", "top0".."top3", nothing or "acc0".."acc3") under its look byte j + 1;
// a segmented row shows "start" at a free start, "end" at a free end and "center"
// elsewhere, with the template's own materials. Collision parts: "coll", or "startcol",
// "centercol" and "endcol" likewise, as one triangle mesh of the physics scene with each
// triangle (a, b, c) read as (a, c, b), material 9 for scheme 38 and 12 for the others.
//
// All the row's geometry lives in one block from mem_sys_alloc: the per-proto tables
// (segment_layout_block), then each material's vertices and indices. Faults: a building
// whose model is outside the world's list and a part its model lacks are skipped (an
// error once for the item); a material over 65,535 vertices fails the build with an error
// naming the item.
#pragma once

#include <cstdint>

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class buildings_item_u;
class segment_t;

// The scheme whose collision takes the other physics material, and the two materials.
inline constexpr uint32_t BUILDINGS_SPECIAL_SCHEME = 38;
inline constexpr uint32_t BUILDINGS_SPECIAL_MATERIAL = 9;
inline constexpr uint32_t BUILDINGS_COLLISION_MATERIAL = 12;

// The render build above into segment. Unless standalone (the preview segment), the
// segment first takes the item and the nearest city's shade map and the item goes to the
// segment cache at the end. Every build gives the materials the day look while the
// controller's lamps are off, else the night look. False when the item's length is
// below 2.5 m, the row has no geometry or the build cannot be made: the caller gives the
// segment back.
bool buildings_segment_build(segment_t* segment, buildings_item_u* item, bool standalone);
// The collision above for the item's segment, then its built flag. False when the item
// has no segment or its length is below 2.5 m.
bool buildings_collision_build(buildings_item_u* item);

}  // namespace zelvo

#pragma GCC visibility pop
