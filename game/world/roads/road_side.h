// One side of a road: what stands beside the surface on the right or on the left.
//
// A road has two sides, the right one first (looking from its start node to its end node).
// Each names by index what the world data holds for it (a railing, a roadside model, a
// terrain material and profile, a vegetation set, a sidewalk material), with its offsets,
// the terrain strip's quad count and the height of the road's edge.
//
// The side's part of the road's map record, 28 bytes, little-endian, unpadded:
//   0   u16  railing          12  u16  quad_count        22  u16  sidewalk
//   2   i16  railing_offset   14  u16  terrain_profile   24  i32  height_offset
//   4   u16  model            16  f32  profile_coef
//   6   i16  model_offset     20  u16  vegetation
//   8   i16  model_distance
//   10  u16  terrain_shader
#pragma once

#include <cstdint>

namespace zelvo {
class file_t;
}

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The index that names nothing in a side's railing, model, vegetation and sidewalk.
inline constexpr uint16_t ROAD_SIDE_NONE = 0xFFFF;
// The most terrain quads across a side's strip.
inline constexpr uint16_t ROAD_SIDE_MAX_QUADS = 64;
// The size of a side's record.
inline constexpr unsigned ROAD_SIDE_RECORD_BYTES = 28;
// The number of fields of a side, one copy mask bit each.
inline constexpr unsigned ROAD_SIDE_FIELDS = 12;

// A plain record held by its road.
struct road_side_t {
    uint16_t railing = ROAD_SIDE_NONE;     // index of the world data's railings
    int16_t railing_offset = 0;            // cm
    uint16_t model = ROAD_SIDE_NONE;       // index of the world data's sign models, placed along the side
    int16_t model_offset = 0;              // cm, lateral, away from the road
    int16_t model_distance = 4000;         // cm between roadside models
    uint16_t terrain_shader = 0;           // index of the world data's terrain materials
    uint16_t quad_count = 8;               // terrain quads across the strip, at most 64
    uint16_t terrain_profile = 0;          // index of the world data's terrain profiles
    float profile_coef = 1.0f;             // scale of the profile's heights
    uint16_t vegetation = ROAD_SIDE_NONE;  // index of the world data's vegetation sets
    uint16_t sidewalk = ROAD_SIDE_NONE;    // index of the world data's sidewalk materials
    int32_t height_offset = 0;             // cm, the height of the road's edge on this side
};

// Writes the side's record; false when a write failed (the record then stops there).
bool road_side_write(file_t* file, const road_side_t& side);
// Reads the side's record field by field; each field is assigned only from a read that
// succeeded, and the first failed read ends it with false.
bool road_side_read(file_t* file, road_side_t* side);
// Copies from source the fields whose bits are set in mask: bit 0 railing, bit 1
// railing_offset ... bit 11 height_offset, in record order.
void road_side_copy_masked(road_side_t* target, const road_side_t& source, uint32_t mask);

}  // namespace zelvo

#pragma GCC visibility pop
