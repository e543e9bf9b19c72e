// Terrain slots of a road segment and the stamps painted over them.
//
// A road's terrain strips take the slots from 12 on. The right terrain takes number 0 (slot
// 12) when the right side has quads; on a road surface segment a left side with quads and
// a terrain shader of its own takes the next number (otherwise the left shares the right's,
// or takes 0 when the right has none). Then each stamp, in list order, takes the number of
// an earlier stamp of the same shader on the same side, or two new numbers: n for the
// cells it covers fully and n + 1 for those it covers partly. A terrain strip segment
// skips the stamps on its left side.
//
// The set-up gives every numbered slot its proto (packet set 1): the side's terrain
// material, the stamp's material, and for the partial cells a blend of the stamp's material
// over the side's, made once per pair in one set-up. Each quad of a side goes to the slot
// of its code, and the corners a partial cell leaves out lose their colour (the blend
// weight).
#pragma once

#include <cstdint>

#include "zxshared/resource/resource_tie.h"

// The module's own names stay inside it (see game_entry.h).
namespace zelvo {
class material_u;
}  // namespace zelvo

#pragma GCC visibility push(hidden)

namespace zelvo {

class resource_server_u;
class road_item_u;
class segment_t;

// A stamp that takes no number (its template is not in the world data, has no cells or its
// column is 0) keeps this render slot and paints nothing.
inline constexpr uint32_t STAMP_NO_SLOT = 0xFFFFFFFFu;
inline constexpr uint32_t TERRAIN_NO_NUMBER = 0xFFFFFFFFu;

// The numbers of one segment's terrain: the two sides' (TERRAIN_NO_NUMBER for a side
// without quads) and how many numbers, from slot 12 on, are used.
struct terrain_numbers_t {
    uint32_t sides[2] = {TERRAIN_NO_NUMBER, TERRAIN_NO_NUMBER};  // right, left
    uint32_t count = 0;
};

// Makes the blend material of a stamp's material over a side's terrain material.
typedef resource_tie_t<material_u> (*terrain_blend_fn)(material_u* stamp, material_u* terrain, bool is_terrain);

// Numbers the sides and the road's stamps (their render_slot) for the segment's kind.
// quads, when given, are the sides' quad counts in the segment instead of the road's.
terrain_numbers_t number_stamp_protos(const segment_t* segment, road_item_u* road, const resource_server_u* world,
                                      const uint32_t* quads = nullptr);
// Sets the numbered slots up over slot 12's vertices, which hold the right side's grid then
// the left one's (q + 1 vertices a row, as many rows as the vertex count gives): protos,
// index counts, index data laid out from *index_cursor (advanced past them) and the
// triangles. The cursor must have room for 6 indices a quad. False, with an error, when the
// segment has too few slots for the numbers or no terrain vertices.
bool setup_terrain_protos(segment_t* segment, const terrain_numbers_t& numbers, const resource_server_u* world,
                          road_item_u* road, uint8_t** index_cursor, terrain_blend_fn make_blend,
                          const uint32_t* quads = nullptr);

}  // namespace zelvo

#pragma GCC visibility pop
