// Posing and processor skinning: the arithmetic of model animation without the resources.
//
// A pose is four arrays over the bones (scale orientation, scale, rotation, translation)
// that start as the bones' rest values; each animation layer blends its keys into it by its
// weight, in blending order; finishing turns it into one skinning matrix per bone (the
// inverse bind matrix, then the posed model-space matrix). Skinning transforms a piece's
// rest vertices by one blend matrix per run of vertices that share a weight set. The model
// instances (model_inst.h) feed these from their channels and geometry.
#pragma once

#include <cstdint>

#include "game/model/model_format.h"
#include "game/model/model_view.h"
#include "zxcore/math/mat_sq.h"
#include "zxcore/math/quat.h"
#include "zxcore/math/vec.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Bone indices are bytes, so fixed arrays of this size serve every model.
constexpr unsigned MODEL_MAX_BONES = 256;

// One animation's contribution: the current frame and how far into it, the weight and the
// rest blend. The arrays belong to the animation and must stay valid during the blend.
struct model_pose_layer_t {
    const pma_key_t* keys = nullptr;         // frame-major
    const float* durations = nullptr;        // a frame each
    const uint8_t* channel_bones = nullptr;  // a bone each channel
    uint32_t channel_count = 0;
    uint32_t frame_count = 0;
    uint32_t frame = 0;
    double frame_time = 0;
    float weight = 1.0f;
    float rest_blend = 1.0f;
};

// A pose under construction; large (about 14 KB), meant for the stack of one evaluation.
class model_pose_t {
public:
    // Starts from the rest values of the first bone_count bones (at most MODEL_MAX_BONES).
    void reset(const pmg_bone_t* bones, unsigned bone_count);
    // Blends one layer over what the pose holds; channels naming a bone beyond the pose are
    // passed over.
    void blend(const model_pose_layer_t& layer);
    // One skinning matrix per bone into skinning (bone_count of them), parents before
    // children.
    void finish(mat4_t* skinning) const;

private:
    const pmg_bone_t* bones_ = nullptr;
    unsigned count_ = 0;
    quat_t scale_orientation_[MODEL_MAX_BONES];
    vec3_t scale_[MODEL_MAX_BONES];
    quat_t rotation_[MODEL_MAX_BONES];
    vec3_t translation_[MODEL_MAX_BONES];
};

// One skinned piece: its weight data and rest vertices (from the geometry) and where the
// skinned vertices go. Tangents (float4) may be null on both sides.
struct model_skin_piece_t {
    uint32_t vertex_count = 0;
    uint32_t influences = 0;         // entries a weight set
    const uint16_t* sets = nullptr;  // a weight set a vertex
    const uint8_t* set_bones = nullptr;
    const uint8_t* set_weights = nullptr;  // w/255
    const vec3_t* positions = nullptr;
    const vec3_t* normals = nullptr;
    const vec4_t* tangents = nullptr;
    vec3_t* out_positions = nullptr;
    vec3_t* out_normals = nullptr;
    vec4_t* out_tangents = nullptr;
};

// Skins the piece with the skinning matrices: a blend matrix per run of equal weight sets
// (each entry's weight/255 times its bone's matrix, ending at a weight of 0), positions as
// points, normals and tangents as directions, each tangent's w copied.
void model_skin_piece(const model_skin_piece_t& piece, const mat4_t* skinning);

}  // namespace zelvo

#pragma GCC visibility pop
