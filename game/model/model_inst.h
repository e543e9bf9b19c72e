// Model instances: what one drawn copy of a model needs.
//
// `model_inst_u` adds to a template (model_template.h) the render buffers and packets of
// its pieces and the visibility of its parts. A rigid instance draws the geometry's own
// vertex and index blocks: the first rigid instance of a geometry creates one vertex and
// one index buffer in the geometry's buffer slots 1 and 2, which every rigid instance of it
// then uses (counted), and which go with the last use; the packets give each stream's place
// as its distance from the block's start. A skinned instance owns copies of its pieces'
// positions, normals and tangents (skinning writes them) and one matrix per bone, and its
// packets give absolute addresses.
//
// Every piece has one vertex packet and one index packet. The vertex packet's fibres are
// 0 positions (float3), 2 normals (float3), 3 stream C (ubyte4), 8 and 9 stream B
// (float2), 4 stream D (ubyte4, when the piece has it) and 11 tangents (float4, when the
// piece has them); the index packet gives the piece's u16 indices.
#pragma once

#include <cstdint>

#include "game/model/model_template.h"
#include "zxcore/math/mat_sq.h"
#include "zxshared/render/r_packet.h"

namespace zelvo {
class r_buffer_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

constexpr uint32_t MODEL_PART_VISIBLE = 0x1;
constexpr uint32_t MODEL_PART_SKIN_DIRTY = 0x40;
constexpr uint32_t MODEL_INST_RIGID = 0x1;

constexpr unsigned MODEL_VERTEX_BUFFER_SLOT = 1;
constexpr unsigned MODEL_INDEX_BUFFER_SLOT = 2;

// Class "model_inst", not registered. Its hook-up operations are the template's refusals.
class model_inst_u : public model_template_u {
    ZX_UNIT(model_inst_u, model_template_u);

    // The template's set_model, then the buffers and packets (a rigid model when is_rigid
    // or when the geometry has no bones). Buffers and packets built before are released
    // first.
    bool set_model(model_desc_u* desc, model_geom_u* geom, bool is_rigid) override;
    // The template's set_variant, then the variant's part visibility: each part with a
    // "visible" property (types 0 and 1) is shown when the variant's value is not 0 and
    // hidden otherwise; other parts keep their flags.
    bool set_variant(uint32_t variant) override;

    // The pose and skinning before drawing; the animation layer does its work here. Rigid
    // instances have nothing to do.
    virtual void prepare_render() {}

    bool is_rigid() const { return (flags_ & MODEL_INST_RIGID) != 0; }
    uint32_t get_part_flags(uint32_t part) const { return part < part_flags_.count ? part_flags_[part] : 0; }
    void set_part_visible(uint32_t part, bool is_visible);
    bool is_part_visible(uint32_t part) const { return (get_part_flags(part) & MODEL_PART_VISIBLE) != 0; }
    r_packet_t* get_vertex_packet(uint32_t piece) const { return piece < vpackets_.count ? vpackets_[piece] : nullptr; }
    r_packet_t* get_index_packet(uint32_t piece) const { return piece < ipackets_.count ? ipackets_[piece] : nullptr; }
    // The start of the shared vertex and index blocks (rigid), else null.
    const uint8_t* get_vertex_base() const { return vertex_base_; }
    const uint8_t* get_index_base() const { return index_base_; }
    unsigned get_bone_matrix_count() const { return bone_matrices_.count; }
    const mat4_t& get_bone_matrix(unsigned bone) const { return bone_matrices_[bone]; }

protected:
    bool rebuild() override;
    // Builds the part flags, buffers and packets for the model set; false when a buffer
    // or a packet cannot be made (what was made is released).
    bool build_instance(bool is_rigid);
    // Releases buffers, packets, copies, bone matrices and part flags.
    void release_instance();
    // Applies the part visibility of the variant.
    void apply_variant_visibility(uint32_t variant);

    array_dyn_t<r_packet_t*> vpackets_;
    array_dyn_t<r_packet_t*> ipackets_;
    array_dyn_t<uint32_t> part_flags_;
    uint32_t flags_ = 0;

private:
    const uint8_t* vertex_base_ = nullptr;
    const uint8_t* second_vertex_base_ = nullptr;
    const uint8_t* index_base_ = nullptr;
    r_buffer_t* vertex_buffer_ = nullptr;           // one use of the geometry's slot 1 when rigid
    r_buffer_t* index_buffer_ = nullptr;            // one use of slot 2
    array_dyn_t<array_dyn_t<float>> own_vertices_;  // per piece: positions, normals, tangents
    array_dyn_t<mat4_t> bone_matrices_;
};

// The geometry whose shared buffer buffer is (slot 1 or 2), with the slot; null for another
// buffer. A buffer's fill callback finds its geometry so.
model_geom_u* model_buffer_geometry(const r_buffer_t* buffer, unsigned* slot);

}  // namespace zelvo

#pragma GCC visibility pop
