// The byte layouts of the four model files.
//
// A model lies in up to four little-endian files of one folder and base name: the geometry
// ".pmg", the descriptor ".pmd", one animation ".pma" per animation and the collision
// ".pmc". Every offset counts from the file's first byte; names are 8-byte name tokens
// (zxcore/text/name_token.h); strings end with a zero byte. The resource classes read the
// loaded file in place: single fields through model_read_u32 and its kin (memcpy), tables
// as pointers into the block, so every table of 4-byte fields lies on a 4-byte boundary and
// every u16 array on a 2-byte one (the model writer, tools/modelwrite, writes them so; a
// load refuses anything else). The constants below give each table's place and size; the
// checks of model_check.h hold a file to them before anything reads it.
//
// Element formats the files do not record, fixed for all our files: positions and normals
// float3, stream B (texture coordinates) float2 (packet_float2), streams C (vertex colour)
// and D (a second colour; our models carry none) ubyte4 with red in the lowest byte
// (packet_ubyte4), tangents float4 (x, y, z, handedness), indices u16 (packet_ushort1).
//
// The model writer lays a ".pmg" out as: header, bones, parts, locators, pieces, the vertex
// block (each piece's positions, normals, streams B and C, then D and tangents when it has
// them), the index block, each skinned piece's weight-set indices, bone indices and weights,
// and the string table; a ".pmd" as header, look names, variant names, part ranges, value
// block, property records, material path table, strings; a ".pma" as header, durations,
// keys, root translations, channel bones; a ".pmc" as header, material table, set table,
// mesh table, the sets' records, the meshes' vertices and indices. Every table starts on a
// 4-byte boundary (zero bytes fill the gaps); readers rely only on the offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zelvo {

// --- ".pmg" geometry ---
constexpr uint32_t PMG_MAGIC = 0x506D6710;  // magic and version in one word
constexpr size_t PMG_HEADER_SIZE = 92;      // 23 words
constexpr size_t PMG_BONE_SIZE = 200;
constexpr size_t PMG_PART_SIZE = 24;
constexpr size_t PMG_LOCATOR_SIZE = 44;
constexpr size_t PMG_PIECE_SIZE = 72;
constexpr uint32_t PMG_ABSENT = 0xFFFFFFFF;  // stream D, tangents, weights or a locator's text: none
constexpr uint32_t PMG_WHOLE_MODEL = 0xFFFFFFFF;  // the piece index of the whole model's sphere
constexpr uint8_t PMG_ROOT_BONE = 255;            // the parent of a root bone

// Header words (byte offsets).
enum pmg_header_t : size_t {
    PMG_H_MAGIC = 0,
    PMG_H_PIECE_COUNT = 4,
    PMG_H_PART_COUNT = 8,
    PMG_H_BONE_COUNT = 12,
    PMG_H_LOCATOR_COUNT = 16,
    PMG_H_SPHERE = 20,  // centre x, y, z, radius
    PMG_H_BONES = 36,
    PMG_H_PARTS = 40,
    PMG_H_LOCATORS = 44,
    PMG_H_PIECES = 48,
    PMG_H_STRINGS = 52,
    PMG_H_VERTICES = 68,
    PMG_H_VERTEX_BYTES_FIRST = 72,
    PMG_H_VERTEX_BYTES_SECOND = 80,  // the block is both counts together
    PMG_H_INDICES = 84,
    PMG_H_INDEX_BYTES = 88,
};

// Piece fields (byte offsets in a piece entry).
enum pmg_piece_field_t : size_t {
    PMG_P_INDEX_COUNT = 0,
    PMG_P_VERTEX_COUNT = 4,
    PMG_P_INFLUENCES = 8,  // per weight set; 0: the piece is not skinned
    PMG_P_MATERIAL = 12,
    PMG_P_SPHERE = 16,
    PMG_P_POSITIONS = 32,
    PMG_P_NORMALS = 36,
    PMG_P_STREAM_B = 40,
    PMG_P_STREAM_C = 44,
    PMG_P_STREAM_D = 48,
    PMG_P_TANGENTS = 52,
    PMG_P_INDICES = 56,
    PMG_P_WEIGHT_SETS = 60,
    PMG_P_BONE_INDICES = 64,
    PMG_P_WEIGHTS = 68,
};

// Element sizes of the streams (bytes a vertex).
constexpr size_t PMG_POSITION_SIZE = 12;
constexpr size_t PMG_NORMAL_SIZE = 12;
constexpr size_t PMG_STREAM_B_SIZE = 8;
constexpr size_t PMG_STREAM_C_SIZE = 4;
constexpr size_t PMG_STREAM_D_SIZE = 4;
constexpr size_t PMG_TANGENT_SIZE = 16;
constexpr size_t PMG_INDEX_SIZE = 2;

// Part fields: token, piece count, first piece, locator count, first locator.
enum pmg_part_field_t : size_t {
    PMG_PT_NAME = 0,
    PMG_PT_PIECE_COUNT = 8,
    PMG_PT_FIRST_PIECE = 12,
    PMG_PT_LOCATOR_COUNT = 16,
    PMG_PT_FIRST_LOCATOR = 20,
};

// Locator fields: token, position, an unread word, rotation (w, x, y, z), name text.
enum pmg_locator_field_t : size_t {
    PMG_L_NAME = 0,
    PMG_L_POSITION = 8,
    PMG_L_ROTATION = 24,
    PMG_L_TEXT = 40,
};
constexpr size_t PMG_LOCATOR_PLACEMENT_SIZE = 32;  // position, the unread word, rotation

// Bone fields.
enum pmg_bone_field_t : size_t {
    PMG_B_NAME = 0,
    PMG_B_BIND = 8,
    PMG_B_INVERSE_BIND = 72,
    PMG_B_SCALE_ORIENTATION = 136,
    PMG_B_ROTATION = 152,
    PMG_B_TRANSLATION = 168,
    PMG_B_SCALE = 180,
    PMG_B_SCALE_FACTOR = 192,
    PMG_B_PARENT = 196,
};

// --- ".pmd" descriptor ---
constexpr uint32_t PMD_VERSION = 4;
constexpr size_t PMD_HEADER_SIZE = 60;  // 15 words
constexpr size_t PMD_PROPERTY_SIZE = 16;  // token, type, value

enum pmd_header_t : size_t {
    PMD_H_VERSION = 0,
    PMD_H_MATERIAL_COUNT = 4,
    PMD_H_LOOK_COUNT = 8,
    PMD_H_VARIANT_COUNT = 16,
    PMD_H_PART_COUNT = 20,
    PMD_H_ROW_BYTES = 28,
    PMD_H_LOOKS = 36,
    PMD_H_VARIANTS = 40,
    PMD_H_PART_RANGES = 44,
    PMD_H_VALUES = 48,
    PMD_H_PROPERTIES = 52,
    PMD_H_MATERIALS = 56,
};

// Property types the model classes read.
enum pmd_property_type_t : uint32_t {
    PMD_TYPE_VALUE_0 = 0,  // a 32-bit value in the variant's row
    PMD_TYPE_VALUE_1 = 1,  // the same
    PMD_TYPE_STRING = 5,   // the offset of a text, the same for every variant
};

// --- ".pma" animation ---
constexpr uint32_t PMA_VERSION = 3;
constexpr size_t PMA_HEADER_SIZE = 40;
constexpr size_t PMA_KEY_SIZE = 56;  // scale orientation, rotation, translation, scale
constexpr uint16_t PMA_ROOT_TRANSLATION = 0x2;  // flag: a root translation per frame
constexpr uint16_t PMA_ROOT_ROTATION = 0x4;     // flag: root rotation (no data is read)

enum pma_header_t : size_t {
    PMA_H_VERSION = 0,
    PMA_H_FRAME_COUNT = 12,  // u16
    PMA_H_FLAGS = 14,        // u16
    PMA_H_CHANNEL_COUNT = 16,
    PMA_H_LENGTH = 20,
    PMA_H_DURATIONS = 24,
    PMA_H_CHANNEL_BONES = 28,
    PMA_H_KEYS = 32,
    PMA_H_ROOT_TRANSLATIONS = 36,
};

// --- ".pmc" collision ---
constexpr uint32_t PMC_VERSION = 5;
constexpr size_t PMC_HEADER_SIZE = 40;
constexpr size_t PMC_RECORD_HEADER_SIZE = 16;  // type, next, material, user word
constexpr size_t PMC_MESH_SIZE = 16;

enum pmc_header_t : size_t {
    PMC_H_VERSION = 0,
    PMC_H_ROW_LENGTH = 12,
    PMC_H_MATERIALS = 28,
    PMC_H_MESHES = 32,
    PMC_H_SETS = 36,
};

// Primitive types.
enum pmc_primitive_t : uint32_t {
    PMC_BOX = 1,
    PMC_SPHERE = 2,
    PMC_CAPPED_CYLINDER = 3,
    PMC_PLANE = 4,
    PMC_MESH = 5,
    PMC_END = 6,  // ends the set, carries nothing more
};

// Record fields beyond the header, by type.
enum pmc_record_field_t : size_t {
    PMC_R_UNREAD = 16,       // 8 bytes the sinks are handed and never read
    PMC_R_POSITION = 24,     // box, sphere, capped cylinder
    PMC_R_ROTATION = 36,     // box, capped cylinder
    PMC_R_EXTENTS = 52,      // box
    PMC_R_RADIUS = 36,       // sphere
    PMC_R_CYL_RADIUS = 52,   // capped cylinder
    PMC_R_CYL_LENGTH = 56,   // capped cylinder
    PMC_R_PLANE = 24,        // plane: normal x, y, z, distance
    PMC_R_MESH_INDEX = 16,   // mesh
};

// The bytes a record of a type needs (its header for a type the classes skip).
constexpr size_t pmc_record_size(uint32_t type)
{
    return type == PMC_BOX               ? 64
           : type == PMC_SPHERE          ? 40
           : type == PMC_CAPPED_CYLINDER ? 60
           : type == PMC_PLANE           ? 40
           : type == PMC_MESH            ? 20
           : type == PMC_END             ? 4
                                         : PMC_RECORD_HEADER_SIZE;
}

// --- reading single fields ---
// Callers have checked that the field lies inside the block.
inline uint32_t model_read_u32(const uint8_t* block, size_t offset)
{
    uint32_t value;
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}
inline uint16_t model_read_u16(const uint8_t* block, size_t offset)
{
    uint16_t value;
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}
inline uint64_t model_read_u64(const uint8_t* block, size_t offset)
{
    uint64_t value;
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}
inline float model_read_f32(const uint8_t* block, size_t offset)
{
    float value;
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}

}  // namespace zelvo
