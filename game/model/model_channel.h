// Animation channels: one ".pma" animation playing on a model instance.
//
// A channel steps through the frames of its animation with its own clock, weight, fades
// and target frame. The instance keeps its channels in an array and reuses free ones; the
// channels in use sit in the instance's active list ordered by priority, and the pose
// blends them in that order over the bones' rest values (model_inst.h has the operations).
#pragma once

#include <cstdint>

#include "game/model/model_anim.h"
#include "zxcore/math/quat.h"
#include "zxcore/math/vec.h"
#include "zxshared/resource/resource_tie.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Channel flags.
constexpr uint32_t MODEL_CHANNEL_DEFAULT = 0x1;       // set by default; nothing reads it
constexpr uint32_t MODEL_CHANNEL_FADE_IN = 0x2;       // the weight starts at 0 and grows
constexpr uint32_t MODEL_CHANNEL_AUTO_FREE = 0x4;     // freed when it stops
constexpr uint32_t MODEL_CHANNEL_PLAY = 0x8;          // steps frames
constexpr uint32_t MODEL_CHANNEL_FADE_AT_END = 0x20;  // fades out when the target is reached
constexpr uint32_t MODEL_CHANNEL_HOLD_FADE = 0x40;    // no frames stepped before a fade-in ends
constexpr uint32_t MODEL_CHANNEL_FROZEN = 0x80;       // time passes without stepping frames
constexpr uint32_t MODEL_CHANNEL_PLAYING = 0x100;     // state
constexpr uint32_t MODEL_CHANNEL_FADING_OUT = 0x200;  // state
constexpr uint32_t MODEL_CHANNEL_FADING_IN = 0x400;   // state
constexpr uint32_t MODEL_CHANNEL_SKIPPED = 0x800;     // left out by update_animations
constexpr uint32_t MODEL_CHANNEL_STOPPED = 0x1000;

// The flags play_animation starts from, before the flags to set and to clear.
constexpr uint32_t MODEL_CHANNEL_START_FLAGS = 0x2B;
// The flags the game's callers clear: no fades, no fade-out at the target.
constexpr uint32_t MODEL_CHANNEL_USUAL_CLEAR = 0x23;

constexpr uint32_t MODEL_NO_TARGET = 0xFFFFFFFF;
constexpr uint32_t MODEL_NO_CHANNEL = 0xFFFFFFFF;
// The frame counter is reduced modulo the frame count when it reaches this.
constexpr uint32_t MODEL_COUNTER_LIMIT = 0x40000000;

// One channel; owned by its instance's channel array. While in use it holds the animation
// (counted) and one lock on its item, so the animation stays resident.
struct model_channel_t {
    bool in_use = false;
    resource_tie_t<model_anim_u> animation;
    uint32_t flags = 0;
    float full_weight = 1.0f;    // the weight at which a fade-in ends
    float fade_in_rate = 1.0f;   // weight per second while fading in
    float fade_out_rate = 1.0f;  // added to the weight per second while fading out
    double pending_time = 0;     // seconds given and not yet used
    double frame_time = 0;       // seconds spent in the current frame
    float rest_blend = 1.0f;     // how far the animation replaces the rest pose
    float weight = 1.0f;         // how far the channel overrides the channels before it
    uint32_t frame = 0;
    uint32_t counter = 0;        // congruent to frame modulo the frame count
    uint32_t target = MODEL_NO_TARGET;
    uint32_t priority = 0;       // lower blends first
    vec3_t root_translation;     // root motion collected while stepping
    quat_t root_rotation;

    // The animation's counts and flags, read when the channel starts.
    uint32_t frame_count = 0;
    uint32_t channel_count = 0;
    uint32_t anim_flags = 0;
};

}  // namespace zelvo

#pragma GCC visibility pop
