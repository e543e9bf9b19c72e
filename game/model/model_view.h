// Reading a checked model file in place.
//
// A view stands over the bytes of one model file that passed its check (model_check.h) and
// answers the accessors of the file's resource class; the classes lock their item, read
// through a view and unlock. A view over null bytes (data that could not be made resident)
// answers zero counts, null pointers and "not found". Indices from the caller are checked
// against the file's counts: one outside them is answered the same way. Pointers point into
// the bytes and stay valid as long as they do.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zxcore/geometry/aabox.h"
#include "zxcore/geometry/sphere.h"

namespace zelvo {

// A bone of the geometry as it lies in the file (200 bytes, 4-byte aligned).
struct pmg_bone_t {
    uint32_t name[2];            // the name token, low word first
    float bind[16];              // rest matrix in model space (the core's 4x4 layout)
    float inverse_bind[16];
    float scale_orientation[4];  // w, x, y, z
    float rotation[4];           // w, x, y, z
    float translation[3];
    float scale[3];
    float scale_factor;          // applied to all three scale components
    uint8_t parent;              // 255 for a root; a parent precedes its children
    uint8_t unread[3];
};
static_assert(sizeof(pmg_bone_t) == 200 && offsetof(pmg_bone_t, parent) == 196);

// A key of an animation as it lies in the file (56 bytes).
struct pma_key_t {
    float scale_orientation[4];  // w, x, y, z
    float rotation[4];           // w, x, y, z
    float translation[3];
    float scale[3];
};
static_assert(sizeof(pma_key_t) == 56);

// A locator's placement: the 32 bytes from byte 8 of its entry.
struct pmg_locator_placement_t {
    float position[3];
    float unread;
    float rotation[4];  // w, x, y, z
};
static_assert(sizeof(pmg_locator_placement_t) == 32);

// The geometry ".pmg".
class pmg_view_t {
public:
    explicit pmg_view_t(const uint8_t* data) : data_(data) {}

    const uint8_t* get_header() const { return data_; }
    uint32_t get_piece_count() const;
    uint32_t get_part_count() const;
    uint32_t get_bone_count() const;
    uint32_t get_locator_count() const;
    const pmg_bone_t* get_bones() const;

    // The piece's sphere; PMG_WHOLE_MODEL gives the whole model's. False (and a zero
    // sphere) for a piece outside the count.
    bool get_bounding_sphere(uint32_t piece, sphere_t* out) const;
    // The box of the piece's positions: the empty box (min FLT_MAX, max -FLT_MAX) grown by
    // each position. False (and the empty box) for a piece outside the count.
    bool get_piece_aabox(uint32_t piece, aabox_t* out) const;

    // The first part with the token, -1 when none.
    int find_part(uint64_t token) const;
    // False (outs zeroed) for a part outside the count; either out may be null.
    bool get_part(uint32_t part, uint32_t* piece_count, uint32_t* first_piece) const;
    bool get_part_locators(uint32_t part, uint32_t* locator_count, uint32_t* first_locator) const;
    // The part's token; 0 outside the count.
    uint64_t get_part_name(uint32_t part) const;

    // The first locator with the token, -1 when none.
    int find_locator(uint64_t token) const;
    // The locator's text; the empty text for offset 0xFFFFFFFF or a locator outside the
    // count.
    const char* get_locator_name(uint32_t locator) const;
    uint64_t get_locator_token(uint32_t locator) const;
    // False (and zeros) for a locator outside the count.
    bool get_locator(uint32_t locator, pmg_locator_placement_t* out) const;

    // Piece fields; zero or null for a piece outside the count.
    uint32_t get_piece_index_count(uint32_t piece) const;
    uint32_t get_piece_vertex_count(uint32_t piece) const;
    uint32_t get_piece_influences(uint32_t piece) const;
    uint32_t get_piece_material(uint32_t piece) const;
    const float* get_piece_positions(uint32_t piece) const;     // float3 a vertex
    const float* get_piece_normals(uint32_t piece) const;       // float3 a vertex
    const float* get_piece_texcoords(uint32_t piece) const;     // stream B, float2 a vertex
    const uint32_t* get_piece_colors(uint32_t piece) const;     // stream C, ubyte4 (red lowest)
    bool has_piece_stream_d(uint32_t piece) const;
    const uint32_t* get_piece_stream_d(uint32_t piece) const;   // ubyte4, null when absent
    bool has_piece_tangents(uint32_t piece) const;
    const float* get_piece_tangents(uint32_t piece) const;      // float4, null when absent
    const uint16_t* get_piece_indices(uint32_t piece) const;
    // The weight data of a skinned piece (influences > 0); null for a rigid one.
    const uint16_t* get_piece_weight_sets(uint32_t piece) const;  // a set index a vertex
    const uint8_t* get_piece_bone_indices(uint32_t piece) const;  // influences a set
    const uint8_t* get_piece_weights(uint32_t piece) const;       // influences a set, w/255

    // The vertex and index blocks: where they start in the file and their sizes.
    uint32_t get_vertex_block_offset() const;
    uint64_t get_vertex_block_size() const;
    uint32_t get_index_block_offset() const;
    uint32_t get_index_block_size() const;

private:
    const uint8_t* piece(uint32_t index) const;
    const uint8_t* part(uint32_t index) const;
    const uint8_t* locator(uint32_t index) const;
    const uint8_t* at(const uint8_t* entry, size_t field) const;

    const uint8_t* data_;
};

// The descriptor ".pmd".
class pmd_view_t {
public:
    explicit pmd_view_t(const uint8_t* data) : data_(data) {}

    uint32_t get_material_count() const;
    uint32_t get_look_count() const;
    uint32_t get_variant_count() const;
    uint32_t get_part_count() const;
    uint64_t get_look_name(uint32_t look) const;        // 0 outside the count
    uint64_t get_variant_name(uint32_t variant) const;  // 0 outside the count
    int find_look(uint64_t token) const;
    int find_variant(uint64_t token) const;
    // The first record in the part's range with the token, -1 when none (or the part is
    // outside the count).
    int find_part_property(uint64_t token, uint32_t part) const;
    // The value of a record of type 0 or 1 in the variant's row; false otherwise.
    bool get_part_value(uint32_t* out, uint64_t token, uint32_t variant, uint32_t part) const;
    // The text of a record of type 5; null otherwise.
    const char* get_part_string(uint64_t token, uint32_t part) const;
    // The material path of (look, material): the empty text for offset 0, null outside the
    // counts.
    const char* get_material_path(uint32_t look, uint32_t material) const;

private:
    const uint8_t* data_;
};

// The animation ".pma".
class pma_view_t {
public:
    explicit pma_view_t(const uint8_t* data) : data_(data) {}

    uint32_t get_frame_count() const;
    uint32_t get_flags() const;
    uint32_t get_channel_count() const;
    float get_length() const;
    const float* get_frame_durations() const;
    const uint8_t* get_channel_bones() const;
    // Frame-major: the key of frame f, channel c at f x channel count + c.
    const pma_key_t* get_keys() const;
    // A float3 a frame; null unless flag 0x2 is set.
    const float* get_root_translations() const;

private:
    const uint8_t* data_;
};

// What a collision set is enumerated into: one operation a primitive, in slot order. The
// 8 unread bytes are those at byte 16 of the record; vectors point into the file. Each
// answers false to fail the enumeration (it goes on with the next primitive all the same).
class model_coll_sink_t {
public:
    virtual ~model_coll_sink_t() = default;
    virtual bool box(const uint8_t* unread, uint32_t material, uint32_t user, const float* position,
                     const float* rotation, const float* extents) = 0;
    virtual bool capped_cylinder(const uint8_t* unread, uint32_t material, uint32_t user, const float* position,
                                 const float* rotation, float radius, float length) = 0;
    virtual bool sphere(const uint8_t* unread, uint32_t material, uint32_t user, const float* position,
                        float radius) = 0;
    virtual bool plane(const uint8_t* unread, uint32_t material, uint32_t user, const float* plane) = 0;
    virtual bool mesh(uint32_t material, uint32_t user, uint32_t vertex_count, uint32_t index_count,
                      const float* vertices, const uint16_t* indices) = 0;
};

// The collision ".pmc", its size known so that other rows and sets are checked before use.
class pmc_view_t {
public:
    pmc_view_t(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // The entry of the material table; 0 outside the file.
    uint32_t get_material(uint32_t row, uint32_t index) const;
    // Walks the set (see model_coll_u::enumerate). False when a call answered false, or
    // for a row or set whose walk does not hold (pmc_check_set), before any call.
    bool enumerate(model_coll_sink_t* sink, uint32_t row, uint32_t set) const;

private:
    const uint8_t* data_;
    size_t size_;
};

}  // namespace zelvo
