// Speed of model posing and processor skinning: a chain of 32 bones posed from two blended
// animation layers, then 20,000 vertices (two influences a weight set, tangents) skinned
// in runs of 16 vertices that share a weight set, once a frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/model/model_pose.h"

namespace zelvo {
namespace {

// Builds a straight chain of bones along y with a tube of vertices around it, then times the whole
// path from animation keys to skinned vertices. The scene is filled once, before timing. Each
// iteration resets a pose, blends the layers into it in order, finishes it into one matrix per
// bone and skins the vertices with those matrices. Results go to separate output arrays, so every
// iteration starts from the same unposed vertices.
constexpr unsigned BONES = 32;
constexpr unsigned VERTICES = 20000;
constexpr unsigned RUN = 16;
constexpr unsigned FRAMES = 10;

struct skin_scene_t {
    std::vector<pmg_bone_t> bones;
    std::vector<pma_key_t> keys[2];
    std::vector<float> durations;
    std::vector<uint8_t> channel_bones;
    std::vector<uint16_t> sets;
    std::vector<uint8_t> set_bones, set_weights;
    std::vector<vec3_t> positions, normals, out_positions, out_normals;
    std::vector<vec4_t> tangents, out_tangents;
    std::vector<mat4_t> skinning;

    skin_scene_t() : bones(BONES), durations(FRAMES, 0.1f), skinning(BONES)
    {
        for (unsigned b = 0; b < BONES; ++b) {
            pmg_bone_t& bone = bones[b];
            bone = pmg_bone_t{};
            for (unsigned i = 0; i < 16; ++i) bone.bind[i] = bone.inverse_bind[i] = (i % 5 == 0) ? 1.0f : 0.0f;
            // Elements 0, 5, 10 and 15 form the identity diagonal, and element 7 holds the y
            // offset. Bone 3 gets 0.3 here and -0.3 in the inverse, so the two cancel. The offset
            // equals the sum of the 0.1 steps from parent to child.
            bone.bind[7] = 0.1f * float(b);
            bone.inverse_bind[7] = -0.1f * float(b);
            bone.scale_orientation[0] = bone.rotation[0] = 1;
            bone.translation[1] = b ? 0.1f : 0.0f;
            bone.scale[0] = bone.scale[1] = bone.scale[2] = bone.scale_factor = 1;
            // The parent is the bone before, so parents come ahead of their children. The first
            // bone gets 255, which is no index in this chain.
            bone.parent = b ? uint8_t(b - 1) : 255;
            channel_bones.push_back(uint8_t(b));
        }
        for (unsigned layer = 0; layer < 2; ++layer) {
            for (unsigned f = 0; f < FRAMES; ++f) {
                for (unsigned b = 0; b < BONES; ++b) {
                    // Half the rotation angle, as the quaternion takes its cosine and sine and so
                    // has length one. Layer 1, frame 2, bone 10 gives 0.06 + 0.01 = 0.07.
                    const float half = 0.02f * float(f + layer) + 0.001f * float(b);
                    pma_key_t key{};
                    key.scale_orientation[0] = 1;
                    key.rotation[0] = std::cos(half);
                    // The layers turn about different axes, so blending them has real work to do.
                    key.rotation[layer ? 1 : 3] = std::sin(half);
                    key.translation[1] = b ? 0.1f : 0.0f;
                    key.scale[0] = key.scale[1] = key.scale[2] = 1;
                    // Keys lie frame by frame with all bones of a frame together: bone b of frame
                    // f is at f * 32 + b.
                    keys[layer].push_back(key);
                }
            }
        }
        for (unsigned s = 0; s + 1 < BONES; ++s) {
            set_bones.insert(set_bones.end(), {uint8_t(s), uint8_t(s + 1)});
            // The weights add up to 255, a split of two thirds to one third.
            set_weights.insert(set_weights.end(), {170, 85});
        }
        for (unsigned v = 0; v < VERTICES; ++v) {
            const float y = 3.2f * float(v) / VERTICES;
            positions.emplace_back(std::cos(float(v)), y, std::sin(float(v)));
            normals.emplace_back(std::cos(float(v)), 0.0f, std::sin(float(v)));
            tangents.emplace_back(-std::sin(float(v)), 0.0f, std::cos(float(v)), 1.0f);
            // The division by RUN comes first, so all 16 vertices of a run get the same set.
            // Vertex 10000 is in run 625, and 625 * 31 * 16 / 20000 gives set 15, near its height
            // of 1.6. The cap keeps the index within the 31 sets.
            sets.push_back(uint16_t(std::min<unsigned>(v / RUN * (BONES - 1) * RUN / VERTICES, BONES - 2)));
        }
        out_positions.resize(VERTICES);
        out_normals.resize(VERTICES);
        out_tangents.resize(VERTICES);
    }
};

void BM_pose_and_skin(benchmark::State& state)
{
    skin_scene_t scene;
    model_skin_piece_t piece;
    piece.vertex_count = VERTICES;
    piece.influences = 2;
    // These pointers stay valid because no array of the scene is resized after its constructor.
    piece.sets = scene.sets.data();
    piece.set_bones = scene.set_bones.data();
    piece.set_weights = scene.set_weights.data();
    piece.positions = scene.positions.data();
    piece.normals = scene.normals.data();
    piece.tangents = scene.tangents.data();
    piece.out_positions = scene.out_positions.data();
    piece.out_normals = scene.out_normals.data();
    piece.out_tangents = scene.out_tangents.data();
    unsigned frame = 0;
    for (auto _ : state) {
        model_pose_t pose;
        pose.reset(scene.bones.data(), BONES);
        for (unsigned layer = 0; layer < 2; ++layer) {
            model_pose_layer_t l;
            l.keys = scene.keys[layer].data();
            l.durations = scene.durations.data();
            l.channel_bones = scene.channel_bones.data();
            l.channel_count = BONES;
            l.frame_count = FRAMES;
            l.frame = frame % FRAMES;
            // Each frame lasts 0.1, so this lies between two keys, not on one.
            l.frame_time = 0.03;
            l.weight = layer ? 0.4f : 1.0f;
            pose.blend(l);
        }
        pose.finish(scene.skinning.data());
        model_skin_piece(piece, scene.skinning.data());
        benchmark::DoNotOptimize(scene.out_positions.data());
        // Together with the line above, this makes the compiler treat the skinned output as read,
        // so the work cannot be dropped.
        benchmark::ClobberMemory();
        ++frame;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * VERTICES);
}
BENCHMARK(BM_pose_and_skin)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelvo
