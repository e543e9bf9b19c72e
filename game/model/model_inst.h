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
//
// Animation (model_animate.cpp): an instance plays ".pma" animations on channels
// (model_channel.h), collects their root motion, and before drawing poses the bones and
// skins every visible part whose pose changed into its own vertex copies. Pose and skin
// are lazy: a channel change marks the pose and every part dirty; a hidden part stays
// dirty until it is shown and drawn. A rigid instance is never posed.
#pragma once

#include <cstdint>

#include "game/model/model_channel.h"
#include "game/model/model_template.h"
#include "zxcore/collections/list.h"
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
constexpr uint32_t MODEL_INST_ROOT_PENDING = 0x2;  // root motion collected, not yet folded
constexpr uint32_t MODEL_INST_POSE_DIRTY = 0x4;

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

    // Before drawing: folds pending root motion; then, unless rigid, poses the bones and
    // skins every visible part whose skin is dirty.
    virtual void prepare_render();

    // Starts animation on a free channel (or a new one): flags (0x2B | set) & ~clear,
    // priority 0xFFFFFFFF taken as 0, rest_blend how far it replaces the rest pose. The
    // channel index, or MODEL_NO_CHANNEL with nothing changed for a null animation and,
    // with an error, for one without frames, one whose frames after the first take no
    // time (a loop would never use time), one that names a bone beyond a skinned model's
    // bones, or one that cannot be made resident.
    uint32_t play_animation(model_anim_u* animation, uint32_t set, uint32_t clear, uint32_t priority,
                            float rest_blend);
    // Advances every active channel without flag 0x800 by seconds, in priority order; true
    // when at least one of them still runs.
    bool update_animations(double seconds);
    // The channel's state machine over seconds; true while it runs.
    bool advance_channel(uint32_t channel, double seconds);
    // Jumps to frame (kept below the frame count): the target becomes what set_target_frame
    // gives for frame, the counter that same value, the frame time 0; so the next advance
    // ends the channel there unless a new target is set first.
    void set_frame(uint32_t channel, int32_t frame);
    // The target counter: frame itself when 0 or more, else counted back from the end of
    // the current cycle (-1 its last frame). MODEL_NO_TARGET for a refused channel.
    uint32_t set_target_frame(uint32_t channel, int32_t frame);
    // No target: the channel runs on.
    void clear_target_frame(uint32_t channel);
    // Sets flag 0x1000; with flag 0x4 the channel is freed.
    void stop_animation(uint32_t channel);
    // Clears flag 0x1000; the new flags, 0 for a refused channel.
    uint32_t resume_channel(uint32_t channel);
    // Whether flag 0x1000 is set; true for a channel that is not in use (it plays nothing).
    bool is_channel_finished(uint32_t channel);
    // The channel in use, for callers that tune its weight, rates or flags; null (with an
    // error) otherwise. Valid until the next play_animation. A caller that changes what the
    // pose shows marks the pose dirty.
    model_channel_t* get_channel(uint32_t channel);
    // The pose and every part's skin are recomputed before the next draw.
    void mark_pose_dirty();
    uint32_t get_channel_count() const { return channels_.count; }
    // The active channels' indices in blending order.
    list_t<uint32_t>& get_active_channels() { return active_; }
    // The model-space matrix of bone: its bind matrix when rigid, else the posed one. False
    // (out the identity) for a bone beyond the geometry's.
    bool get_bone_matrix(mat4_t* out, unsigned bone);
    // The root motion folded so far.
    const vec3_t& get_root_translation() const { return root_translation_; }
    const quat_t& get_root_rotation() const { return root_rotation_; }
    uint32_t get_instance_flags() const { return flags_; }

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
    // The skinning matrix (inverse bind, then the posed bone) as the last pose left it.
    const mat4_t& get_skinning_matrix(unsigned bone) const { return bone_matrices_[bone]; }

protected:
    bool rebuild() override;
    // Builds the part flags, buffers and packets for the model set; false when a buffer
    // or a packet cannot be made (what was made is released).
    bool build_instance(bool is_rigid);
    // Releases buffers, packets, copies, bone matrices and part flags.
    void release_instance();
    // Frees every channel in use.
    void free_all_channels();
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

    // Animation state (model_animate.cpp).
    bool check_channel(uint32_t channel, const char* operation);
    void free_channel(uint32_t channel);
    void fold_root_motion();
    void evaluate_pose();
    void skin_part(uint32_t part);
    array_dyn_t<model_channel_t> channels_;
    list_t<uint32_t> active_{1024};
    vec3_t root_translation_;
    quat_t root_rotation_;
};

// The geometry whose shared buffer buffer is (slot 1 or 2), with the slot; null for another
// buffer. A buffer's fill callback finds its geometry so.
model_geom_u* model_buffer_geometry(const r_buffer_t* buffer, unsigned* slot);

}  // namespace zelvo

#pragma GCC visibility pop
