/*
 * Computes animated bone matrices and applies them to vertices on the processor. A pose is used in
 * a fixed order: reset loads the rest values, blend runs once a layer, and finish writes the
 * matrices that model_skin_piece then reads. Each blend works on the result of the one before, so
 * the order of layers matters, and a bone that no layer names stays at rest. The pose keeps the
 * bone pointer from reset, so that array must stay valid until finish returns.
 */
#include "game/model/model_pose.h"

#include <algorithm>

#include "zxcore/math/matrix_kernels.h"
#include "zxcore/math/matrix_ops.h"

namespace zelvo {

namespace {

constexpr float WEIGHT_SCALE = 0.003921569f;  // a weight byte's share, 1/255

vec3_t lerp(const vec3_t& p, const vec3_t& q, float s)
{
    return vec3_t((1 - s) * p.x + s * q.x, (1 - s) * p.y + s * q.y, (1 - s) * p.z + s * q.z);
}

quat_t slerp(const quat_t& a, const quat_t& b, float t)
{
    quat_t q;
    q.slerp(a, b, t);
    return q;
}

quat_t quat_of(const float* wxyz)
{
    return quat_t(wxyz[0], wxyz[1], wxyz[2], wxyz[3]);
}

vec3_t vec_of(const float* xyz)
{
    return vec3_t(xyz[0], xyz[1], xyz[2]);
}

}  // namespace

void model_pose_t::reset(const pmg_bone_t* bones, unsigned bone_count)
{
    bones_ = bones;
    // Null bones give an empty pose, on which blend and finish do nothing; a count of 300 is cut
    // to 256.
    count_ = bones ? std::min(bone_count, MODEL_MAX_BONES) : 0;
    for (unsigned b = 0; b < count_; ++b) {
        scale_orientation_[b] = quat_of(bones[b].scale_orientation);
        scale_[b] = vec_of(bones[b].scale);
        rotation_[b] = quat_of(bones[b].rotation);
        translation_[b] = vec_of(bones[b].translation);
    }
}

void model_pose_t::blend(const model_pose_layer_t& layer)
{
    const uint32_t n = layer.frame_count;
    if (n == 0 || layer.frame >= n) return;
    const double d = layer.durations[layer.frame];
    // A frame lasting 0.04 with 0.01 elapsed gives 0.25. A duration of zero gives 0 instead of a
    // division by zero. Nothing clamps t, so frame_time must stay within the frame.
    const float t = d > 0 ? static_cast<float>(layer.frame_time / d) : 0.0f;
    // After the last frame comes frame 1, not 0: with 5 frames, frame 4 blends towards 1. For a
    // single frame this index is out of range, which the n >= 2 test below guards.
    const uint32_t next = layer.frame + 1 < n ? layer.frame + 1 : 1;
    const bool full = layer.rest_blend == 1.0f;
    const float w = layer.weight;
    for (uint32_t k = 0; k < layer.channel_count; ++k) {
        const unsigned b = layer.channel_bones[k];
        if (b >= count_) continue;
        // With 10 channels, frame 2 and channel 3 read key 23.
        const pma_key_t& a = layer.keys[size_t(layer.frame) * layer.channel_count + k];
        quat_t so = quat_of(a.scale_orientation), rot = quat_of(a.rotation);
        vec3_t scale = vec_of(a.scale), move = vec_of(a.translation);
        if (n >= 2) {
            const pma_key_t& bk = layer.keys[size_t(next) * layer.channel_count + k];
            so = slerp(so, quat_of(bk.scale_orientation), t);
            rot = slerp(rot, quat_of(bk.rotation), t);
            scale = lerp(scale, vec_of(bk.scale), t);
            move = lerp(move, vec_of(bk.translation), t);
        }
        if (!full) {
            const pmg_bone_t& rest = bones_[b];
            so = slerp(quat_of(rest.scale_orientation), so, layer.rest_blend);
            rot = slerp(quat_of(rest.rotation), rot, layer.rest_blend);
            scale = lerp(vec_of(rest.scale), scale, layer.rest_blend);
            move = lerp(vec_of(rest.translation), move, layer.rest_blend);
        }
        // A layer of weight 1 replaces what was there; a following one of weight 0.25 keeps three
        // quarters of it.
        scale_orientation_[b] = slerp(scale_orientation_[b], so, w);
        rotation_[b] = slerp(rotation_[b], rot, w);
        scale_[b] = lerp(scale_[b], scale, w);
        translation_[b] = lerp(translation_[b], move, w);
    }
}

void model_pose_t::finish(mat4_t* skinning) const
{
    // Model-space matrices: the scale along its orientation, the rotation, the translation,
    // then the parent's matrix (a parent precedes its children).
    mat4_t model_space[MODEL_MAX_BONES];
    for (unsigned b = 0; b < count_; ++b) {
        mat4_t so, so_inverse, m, step;
        matrix_pair_set_quat(&so, &so_inverse, scale_orientation_[b]);
        const float f = bones_[b].scale_factor;
        const vec3_t& s = scale_[b];
        matrix_set_scale(&step, vec3_t(s.x * f, s.y * f, s.z * f));
        // Products apply left to right: into the scale axes, scale, back out, then rotation and
        // translation. Calls whose result is also an operand use the _lo form.
        mult_matrix_matrix_no(&m, so_inverse, step);
        mult_matrix_matrix_lo(&m, m, so);
        matrix_set_quat(&step, rotation_[b]);
        mult_matrix_matrix_lo(&m, m, step);
        matrix_set_translate(&step, translation_[b]);
        mult_matrix_matrix_lo(&m, m, step);
        const uint8_t parent = bones_[b].parent;
        // A parent's matrix is ready only if its index is lower, so a bone whose parent byte is
        // not below its own index counts as a root.
        if (parent < b)
            mult_matrix_matrix_no(&model_space[b], m, model_space[parent]);
        else
            model_space[b] = m;
        mat4_t inverse_bind;
        std::copy(bones_[b].inverse_bind, bones_[b].inverse_bind + 16, inverse_bind.m);
        mult_matrix_matrix_no(&skinning[b], inverse_bind, model_space[b]);
    }
}

void model_skin_piece(const model_skin_piece_t& piece, const mat4_t* skinning)
{
    const uint32_t n = piece.vertex_count, k = piece.influences;
    for (uint32_t first = 0; first < n;) {
        const uint16_t set = piece.sets[first];
        uint32_t end = first + 1;
        while (end < n && piece.sets[end] == set) ++end;
        mat4_t blend{};
        const uint8_t* weights = piece.set_weights + size_t(set) * k;
        const uint8_t* bones = piece.set_bones + size_t(set) * k;
        // Stops at the first zero, so used entries must come first: weights 128, 127, 0, 0 add two
        // bones whose shares total 1. The sum is not normalised.
        for (uint32_t j = 0; j < k && weights[j] != 0; ++j)
            matrix_scaled_add(&blend, skinning[bones[j]], WEIGHT_SCALE * weights[j]);
        const unsigned count = end - first;
        _mult_point_matrix_fast(piece.out_positions + first, piece.positions + first, blend, count, 12, 12);
        _mult_normal_matrix_fast(piece.out_normals + first, piece.normals + first, blend, count, 12, 12);
        if (piece.tangents && piece.out_tangents) {
            // Only x, y and z are transformed, stepping 16 bytes a vertex; w is copied separately.
            _mult_normal_matrix_fast(reinterpret_cast<vec3_t*>(piece.out_tangents + first),
                                     reinterpret_cast<const vec3_t*>(piece.tangents + first), blend, count, 16, 16);
            for (uint32_t i = first; i < end; ++i) piece.out_tangents[i].w = piece.tangents[i].w;
        }
        first = end;
    }
}

}  // namespace zelvo
