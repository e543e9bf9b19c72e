// The animation operations of model_inst_u: channels and their state machine, root motion,
// posing the bones and skinning the instance's own vertex copies on the processor.
#include <algorithm>
#include <cmath>

#include "game/model/model_inst.h"
#include "game/model/model_pose.h"
#include "zxcore/log/message.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxcore/math/matrix_ops.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {

namespace {

// With none of these set a channel has not started yet, and its first advance picks the starting
// state.
constexpr uint32_t STATE_BITS = MODEL_CHANNEL_PLAYING | MODEL_CHANNEL_FADING_OUT | MODEL_CHANNEL_FADING_IN;

const char* item_name(const resource_unit_u* unit)
{
    return unit && unit->item ? unit->item->get_name() : "";
}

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

}  // namespace

// Rejects numbers past the end and slots that have been freed. A freed slot is reused by a later
// play_animation, so an old number can pass here and mean another animation.
bool model_inst_u::check_channel(uint32_t channel, const char* operation)
{
    if (channel < channels_.count && channels_[channel].in_use) return true;
    error("[model] %s: channel %u is not a channel in use on model '%s'.", operation, channel,
          item_name(model_geom.get()));
    return false;
}

// Works on two levels: the instance flag makes evaluate_pose rebuild the bone matrices once, and
// the part flags stay set until skin_part has redone each part.
void model_inst_u::mark_pose_dirty()
{
    flags_ |= MODEL_INST_POSE_DIRTY;
    for (uint32_t& part : part_flags_) part |= MODEL_PART_SKIN_DIRTY;
}

// Everything that can be refused is checked before a slot is taken, and a later failure undoes the
// lock and the slot. The result is the slot's index, or MODEL_NO_CHANNEL.
uint32_t model_inst_u::play_animation(model_anim_u* animation, uint32_t set, uint32_t clear, uint32_t priority,
                                      float rest_blend)
{
    if (!animation) return MODEL_NO_CHANNEL;
    const char* name = item_name(animation);
    const char* model = item_name(model_geom.get());
    const uint32_t frame_count = animation->get_frame_count();
    if (frame_count == 0) {
        error("[model] Animation '%s' has no frames and can not be played on model '%s'.", name, model);
        return MODEL_NO_CHANNEL;
    }
    // A loop revisits frames 1 to n - 1 (frame 0 of a one-frame animation); if they take no
    // time, stepping could never use up the time given.
    const float* durations = animation->get_frame_durations();
    double loop_time = 0;
    for (uint32_t i = frame_count > 1 ? 1 : 0; durations && i < frame_count; ++i) loop_time += durations[i];
    // Durations of 0.5, 0 and 0 are refused, because only frames 1 and 2 are summed. The negated
    // comparison also refuses a sum that is not a number.
    if (!durations || !(loop_time > 0)) {
        error("[model] Animation '%s' loops over frames that take no time and can not be played on model '%s'.", name,
              model);
        return MODEL_NO_CHANNEL;
    }
    const uint32_t channel_count = animation->get_channel_count();
    // The bone numbers index the geometry's bones when the pose is blended, so one bad number
    // refuses the whole animation. A rigid instance is never posed by prepare_render and needs no
    // such check.
    if (!is_rigid()) {
        model_geom_u* geom = model_geom.get();
        const uint32_t bone_count = geom ? geom->get_bone_count() : 0;
        const uint8_t* bones = animation->get_channel_bones();
        for (uint32_t k = 0; k < channel_count; ++k) {
            if (!bones || bones[k] >= bone_count) {
                error("[model] Animation '%s' moves bone %u, beyond the %u bones of model '%s'.", name,
                      bones ? bones[k] : 0u, bone_count, model);
                return MODEL_NO_CHANNEL;
            }
        }
    }
    // This lock is kept for the life of the channel and given back in free_channel; each failure
    // below has to release it.
    if (!animation->item || !c_item_lock(animation->item)) {
        error("[model] Animation '%s' can not be loaded for model '%s'.", name, model);
        return MODEL_NO_CHANNEL;
    }

    // The first free slot is taken before the array grows. Slots are never moved down, so the
    // numbers callers hold for other channels stay valid.
    uint32_t index = 0;
    while (index < channels_.count && channels_[index].in_use) ++index;
    if (index == channels_.count && !channels_.append(model_channel_t{})) {
        c_item_unlock(animation->item);
        error("[model] Out of memory for an animation channel of model '%s'.", model);
        return MODEL_NO_CHANNEL;
    }
    model_channel_t& c = channels_[index];
    // Clears what the slot's last user left, such as its counter, target and pending time.
    c = model_channel_t{};
    c.in_use = true;
    c.animation.set(animation);
    // A flag named in both set and clear ends up cleared.
    c.flags = (MODEL_CHANNEL_START_FLAGS | set) & ~clear;
    c.rest_blend = rest_blend;
    c.weight = (c.flags & MODEL_CHANNEL_FADE_IN) ? 0.0f : 1.0f;
    c.priority = priority == 0xFFFFFFFF ? 0 : priority;
    c.frame_count = frame_count;
    c.channel_count = channel_count;
    c.anim_flags = animation->get_flags();

    // Keeps active_ in ascending priority, a new channel going after its equals: with 0, 2, 2, 5 a
    // new 2 lands before the 5. This is the blend order of evaluate_pose and fold_root_motion, so
    // a later entry is laid over the earlier ones.
    auto at = active_.begin();
    while (at != active_.end() && channels_[*at].priority <= c.priority) ++at;
    if (active_.insert(at, index).is_null()) {
        c.animation.set(nullptr);
        c.in_use = false;
        c_item_unlock(animation->item);
        error("[model] Out of memory for an animation channel of model '%s'.", model);
        return MODEL_NO_CHANNEL;
    }
    mark_pose_dirty();
    return index;
}

// True while at least one channel still runs. Skipped channels get no time and do not count, but
// they stay in active_ and so in the pose.
bool model_inst_u::update_animations(double seconds)
{
    bool running = false;
    for (auto at = active_.begin(); at != active_.end();) {
        // The next entry first: an advance may free its own channel.
        const uint32_t channel = *at;
        ++at;
        if (channels_[channel].flags & MODEL_CHANNEL_SKIPPED) continue;
        if (advance_channel(channel, seconds)) running = true;
    }
    return running;
}

// Runs the channel's state machine over the time given. Each state takes what it needs from
// pending_time and leaves the rest to the next state within the same call. False means the channel
// is stopped, and perhaps already freed.
bool model_inst_u::advance_channel(uint32_t channel, double seconds)
{
    if (!check_channel(channel, "advance_channel")) return false;
    model_channel_t& c = channels_[channel];
    // Tested before the time is added, so a stopped channel gathers none and does not jump when it
    // is resumed.
    if (c.flags & MODEL_CHANNEL_STOPPED) return false;
    c.pending_time += seconds;
    // First advance: a fade-in goes first, and the loop below adds play to it unless
    // MODEL_CHANNEL_HOLD_FADE is set.
    if (!(c.flags & STATE_BITS)) {
        if (c.flags & MODEL_CHANNEL_FADE_IN)
            c.flags |= MODEL_CHANNEL_FADING_IN;
        else if (c.flags & MODEL_CHANNEL_PLAY)
            c.flags |= MODEL_CHANNEL_PLAYING;
    }
    model_anim_u* anim = c.animation.get();
    const uint32_t n = c.frame_count;
    bool changed = false;

    // Ends a fade-in from the pending time: below the full weight the time is used up and
    // the channel runs on; at the full weight the rest stays pending. True when reached.
    auto fade_in_alone = [&]() {
        const float old = c.weight;
        c.weight = static_cast<float>(c.weight + c.pending_time * c.fade_in_rate);
        if (c.weight < c.full_weight) {
            c.pending_time = 0;
            mark_pose_dirty();
            return false;
        }
        c.weight = c.full_weight;
        // Takes off only the time the fade needed: from 0.5 to a full weight of 1 at rate 2 it is
        // 0.25, so 1 second pending leaves 0.75. A rate of 0 would divide by zero.
        if (c.fade_in_rate != 0) c.pending_time -= (c.full_weight - old) / c.fade_in_rate;
        mark_pose_dirty();
        return true;
    };

    for (;;) {
        if ((c.flags & (MODEL_CHANNEL_FADING_IN | MODEL_CHANNEL_HOLD_FADE | MODEL_CHANNEL_PLAY)) ==
            (MODEL_CHANNEL_FADING_IN | MODEL_CHANNEL_PLAY))
            c.flags |= MODEL_CHANNEL_PLAYING;
        // A fade-out wins over a fade-in that is still under way.
        if (c.flags & MODEL_CHANNEL_FADING_OUT) c.flags &= ~MODEL_CHANNEL_FADING_IN;
        const uint32_t state = c.flags & STATE_BITS;

        if (state == MODEL_CHANNEL_FADING_IN) {
            if (!fade_in_alone()) return true;
            // After a held fade-in, play starts at once with the time left over. A channel that is
            // not to play has nothing more to do and stops.
            if (c.flags & MODEL_CHANNEL_PLAY) {
                c.flags = (c.flags & ~MODEL_CHANNEL_FADING_IN) | MODEL_CHANNEL_PLAYING;
                continue;
            }
            stop_animation(channel);
            return false;
        }
        if (state == MODEL_CHANNEL_FADING_OUT) {
            const float old = c.weight;
            // The rate is added, so it has to be negative for the weight to fall.
            c.weight = static_cast<float>(c.weight + c.pending_time * c.fade_out_rate);
            mark_pose_dirty();
            if (c.weight > 0) {
                c.pending_time = 0;
                return true;
            }
            c.weight = 0;
            // The quotient is negative, so this takes off the time the fade used: from weight 0.5
            // at rate -2 it is 0.25, and 1 second pending becomes 0.75.
            if (c.fade_out_rate != 0) c.pending_time += old / c.fade_out_rate;
            stop_animation(channel);
            return false;
        }
        if (!(c.flags & MODEL_CHANNEL_PLAYING)) return true;

        // Play: step frames with the pending time.
        const double entry = c.pending_time;
        // A frozen channel uses up its time without moving, so fades still run on below.
        if (c.flags & MODEL_CHANNEL_FROZEN) {
            c.pending_time = 0;
        } else if (const float* durations = c.counter != c.target ? anim->get_frame_durations() : nullptr) {
            // Root translations are read only when flagged.
            const float* roots = (c.anim_flags & PMA_ROOT_TRANSLATION) ? anim->get_root_translations() : nullptr;
            const bool root_motion = (c.anim_flags & (PMA_ROOT_TRANSLATION | PMA_ROOT_ROTATION)) != 0;
            // The root translation of the current frame over fraction of it, at the weight.
            auto collect = [&](double fraction) {
                if (roots) {
                    const float* r = roots + size_t(c.frame) * 3;
                    const float s = static_cast<float>(fraction) * c.weight;
                    c.root_translation.x += r[0] * s;
                    c.root_translation.y += r[1] * s;
                    c.root_translation.z += r[2] * s;
                }
                if (root_motion) flags_ |= MODEL_INST_ROOT_PENDING;
            };
            for (;;) {
                const double d = durations[c.frame];
                // The time does not reach the end of the frame, so the channel stays in it and
                // only the matching part of its root translation is collected.
                if (c.pending_time + c.frame_time < d) {
                    if (c.pending_time != 0) {
                        collect(c.pending_time / d);
                        c.frame_time += c.pending_time;
                        c.pending_time = 0;
                        changed = true;
                    }
                    break;
                }
                // The frame ends; a frame of no time passes whole at once.
                collect(d > 0 ? (d - c.frame_time) / d : 1.0);
                // With a duration of 0.1, 0.06 already spent and 0.1 pending, 0.4 of the frame is
                // collected and 0.06 stays pending for the next one.
                c.pending_time = c.pending_time + c.frame_time - d;
                c.frame_time = 0;
                if (++c.frame >= n) {
                    // The extra count keeps counter % n equal to frame across the wrap: with 4
                    // frames, leaving frame 3 at counter 3 gives frame 1 at counter 5.
                    if (n >= 2) {
                        c.frame = 1;
                        ++c.counter;
                    } else {
                        c.frame = 0;
                    }
                }
                ++c.counter;
                // The remainder still stands for the same frame.
                if (c.counter >= MODEL_COUNTER_LIMIT) c.counter %= n;
                changed = true;
                // Stops on the target with the unused time still pending, so that a fade after the
                // end can have it.
                if (c.counter == c.target) break;
            }
        }

        // Fades during play, over the time used.
        const double used = entry - c.pending_time;
        if (c.flags & MODEL_CHANNEL_FADING_IN) {
            if (used > 0) {
                c.weight = static_cast<float>(c.weight + used * c.fade_in_rate);
                if (c.weight >= c.full_weight) {
                    c.weight = c.full_weight;
                    c.flags &= ~MODEL_CHANNEL_FADING_IN;
                }
                changed = true;
            }
        } else if ((c.flags & MODEL_CHANNEL_FADING_OUT) && used > 0 && c.weight != 0) {
            c.weight = static_cast<float>(c.weight + used * c.fade_out_rate);
            mark_pose_dirty();
            // A fade-out that reaches zero ends the channel even when its target is still ahead.
            if (c.weight <= 0) {
                c.weight = 0;
                stop_animation(channel);
                return false;
            }
        }

        // At the target, a fade-out goes on alone with the time left, either one already running
        // or one started here by MODEL_CHANNEL_FADE_AT_END. Otherwise a fade-in still under way is
        // completed on this frame before the channel stops.
        if (c.counter == c.target) {
            if (c.flags & MODEL_CHANNEL_FADING_OUT) {
                c.flags &= ~MODEL_CHANNEL_PLAYING;
                if (changed) mark_pose_dirty();
                continue;
            }
            if (c.flags & MODEL_CHANNEL_FADE_AT_END) {
                c.flags = (c.flags & ~MODEL_CHANNEL_PLAYING) | MODEL_CHANNEL_FADING_OUT;
                if (changed) mark_pose_dirty();
                continue;
            }
            if (changed) mark_pose_dirty();
            if ((c.flags & MODEL_CHANNEL_FADING_IN) && !fade_in_alone()) return true;
            stop_animation(channel);
            return false;
        }
        if (changed) mark_pose_dirty();
        return true;
    }
}

// Jumps without collecting root motion for the frames passed over. Frame 7 of a 4-frame animation
// gives counter 7 and frame 3. The target is left equal to the counter, so the next advance treats
// the channel as at its end unless the target is moved or cleared first.
void model_inst_u::set_frame(uint32_t channel, int32_t frame)
{
    if (!check_channel(channel, "set_frame")) return;
    model_channel_t& c = channels_[channel];
    const uint32_t target = set_target_frame(channel, frame);
    c.counter = target;
    c.frame = target % c.frame_count;
    c.frame_time = 0;
    mark_pose_dirty();
}

// A frame of 0 or more is a value of the running counter, which goes on rising over the loops, not
// an index into one loop.
uint32_t model_inst_u::set_target_frame(uint32_t channel, int32_t frame)
{
    if (!check_channel(channel, "set_target_frame")) return MODEL_NO_TARGET;
    model_channel_t& c = channels_[channel];
    if (frame >= 0) {
        c.target = static_cast<uint32_t>(frame);
    } else {
        const uint32_t n = c.frame_count;
        // A negative frame counts back from the end of the current loop, the unsigned sum wrapping
        // to the right value. With 4 frames, -1 at counter 5 gives 4 + 4 - 1 = 7, the last frame.
        // A result already passed moves one loop on: -2 at counter 7 gives 6, then 10.
        uint32_t target = static_cast<uint32_t>(frame) + (c.counter - c.counter % n + n);
        if (target < c.counter) target += n;
        c.target = target;
    }
    return c.target;
}

void model_inst_u::clear_target_frame(uint32_t channel)
{
    if (check_channel(channel, "clear_target_frame")) channels_[channel].target = MODEL_NO_TARGET;
}

// Without MODEL_CHANNEL_AUTO_FREE the channel stays in active_ and keeps its last pose in the
// blend. With it the channel is freed here, so callers must not use it afterwards.
void model_inst_u::stop_animation(uint32_t channel)
{
    if (!check_channel(channel, "stop_animation")) return;
    model_channel_t& c = channels_[channel];
    c.flags |= MODEL_CHANNEL_STOPPED;
    if (c.flags & MODEL_CHANNEL_AUTO_FREE) free_channel(channel);
}

// Only the stop is lifted. A channel that stopped at its target stops again on the next advance
// unless the target is moved. Returns the flags left, or 0 for a channel not in use.
uint32_t model_inst_u::resume_channel(uint32_t channel)
{
    if (!check_channel(channel, "resume_channel")) return 0;
    channels_[channel].flags &= ~MODEL_CHANNEL_STOPPED;
    return channels_[channel].flags;
}

// A channel that freed itself also counts as finished, so waiting on it ends, though check_channel
// logs an error for it.
bool model_inst_u::is_channel_finished(uint32_t channel)
{
    if (!check_channel(channel, "is_channel_finished")) return true;
    return (channels_[channel].flags & MODEL_CHANNEL_STOPPED) != 0;
}

// The pointer is not for keeping: a later play_animation may grow the array or reuse the slot.
model_channel_t* model_inst_u::get_channel(uint32_t channel)
{
    return check_channel(channel, "get_channel") ? &channels_[channel] : nullptr;
}

// Does not check the number itself; it has to be a channel in use. The slot stays in the array for
// reuse.
void model_inst_u::free_channel(uint32_t channel)
{
    mark_pose_dirty();
    // Has to come before the channel leaves active_, since the fold visits only that list and this
    // channel's collected motion would be lost.
    fold_root_motion();
    model_channel_t& c = channels_[channel];
    // Unlocked while the reference is still held, because the item is reached through the
    // animation.
    if (model_anim_u* anim = c.animation.get())
        if (anim->item) c_item_unlock(anim->item);
    c.animation.set(nullptr);
    c.in_use = false;
    for (auto at = active_.begin(); at != active_.end(); ++at) {
        if (*at == channel) {
            active_.erase(at);
            break;
        }
    }
}

void model_inst_u::free_all_channels()
{
    while (!active_.is_empty()) free_channel(active_.front());
    for (model_channel_t& c : channels_) c.animation.set(nullptr);
    channels_.clear();
}

// Moves the motion collected by the channels into the instance's root, once: the channels' sums
// are reset as they are read.
void model_inst_u::fold_root_motion()
{
    if (!(flags_ & MODEL_INST_ROOT_PENDING)) return;
    vec3_t translation;
    quat_t rotation;
    for (uint32_t index : active_) {
        model_channel_t& c = channels_[index];
        // Each channel is blended over the result so far. With x values of 2 and 4 and factors of
        // 1 and 0.5, the first gives 2 and the second 3.
        const float w = c.weight * c.rest_blend;
        if (c.anim_flags & PMA_ROOT_TRANSLATION) {
            translation = lerp(translation, c.root_translation, w);
            c.root_translation = vec3_t();
        }
        if (c.anim_flags & PMA_ROOT_ROTATION) {
            rotation = slerp(rotation, c.root_rotation, w);
            c.root_rotation = quat_t();
        }
    }
    root_translation_.x += translation.x;
    root_translation_.y += translation.y;
    root_translation_.z += translation.z;
    root_rotation_ = root_rotation_ * rotation;
    flags_ &= ~MODEL_INST_ROOT_PENDING;
}

// Does its work only when something has changed, so callers may ask freely. The part flags are
// left alone, as the vertices still have to follow.
void model_inst_u::evaluate_pose()
{
    if (!(flags_ & MODEL_INST_POSE_DIRTY)) return;
    model_geom_u* geom = model_geom.get();
    const pmg_bone_t* bones = geom ? geom->get_bones() : nullptr;
    // Bounded by the matrices the instance has and by the pose's own limit; without bones the pose
    // is empty.
    const unsigned bone_count = bones ? std::min<unsigned>(bone_matrices_.count, MODEL_MAX_BONES) : 0;
    model_pose_t pose;
    pose.reset(bones, bone_count);
    for (uint32_t index : active_) {
        const model_channel_t& c = channels_[index];
        model_anim_u* anim = c.animation.get();
        model_pose_layer_t layer;
        layer.keys = anim->get_keys();
        layer.durations = anim->get_frame_durations();
        layer.channel_bones = anim->get_channel_bones();
        // A channel whose data can not be had is left out, and the others still blend.
        if (!layer.keys || !layer.durations || !layer.channel_bones) continue;
        layer.channel_count = c.channel_count;
        layer.frame_count = c.frame_count;
        layer.frame = c.frame;
        layer.frame_time = c.frame_time;
        layer.weight = c.weight;
        layer.rest_blend = c.rest_blend;
        pose.blend(layer);
    }
    pose.finish(bone_matrices_.data);
    flags_ &= ~MODEL_INST_POSE_DIRTY;
}

// Brings the pose up to date first, then writes the skinned vertices of the part's pieces into the
// instance's own copies.
void model_inst_u::skin_part(uint32_t part)
{
    evaluate_pose();
    model_geom_u* geom = model_geom.get();
    uint32_t piece_count = 0, first_piece = 0;
    if (!geom || !geom->get_part(part, &piece_count, &first_piece)) return;
    for (uint32_t piece = first_piece; piece < first_piece + piece_count && piece < own_vertices_.count; ++piece) {
        model_skin_piece_t skin;
        skin.vertex_count = geom->get_piece_vertex_count(piece);
        skin.influences = geom->get_piece_influences(piece);
        skin.sets = geom->get_piece_weight_sets(piece);
        skin.set_bones = geom->get_piece_bone_indices(piece);
        skin.set_weights = geom->get_piece_weights(piece);
        skin.positions = reinterpret_cast<const vec3_t*>(geom->get_piece_positions(piece));
        skin.normals = reinterpret_cast<const vec3_t*>(geom->get_piece_normals(piece));
        skin.tangents = reinterpret_cast<const vec4_t*>(geom->get_piece_tangents(piece));
        // A piece without weights is not skinned: its copies keep the rest vertices.
        if (skin.influences == 0 || !skin.sets || !skin.set_bones || !skin.set_weights || !skin.positions ||
            !skin.normals)
            continue;
        const size_t n = skin.vertex_count;
        // A copy holds 3n floats of positions, 3n of normals and, if there are any, 4n of
        // tangents. For 100 vertices the normals start at 300, the tangents at 600, and 1000
        // floats are needed; a smaller copy is passed over.
        if (own_vertices_[piece].count < (skin.tangents ? 10 : 6) * n) continue;
        float* copy = own_vertices_[piece].data;
        skin.out_positions = reinterpret_cast<vec3_t*>(copy);
        skin.out_normals = reinterpret_cast<vec3_t*>(copy + 3 * n);
        skin.out_tangents = skin.tangents ? reinterpret_cast<vec4_t*>(copy + 6 * n) : nullptr;
        model_skin_piece(skin, bone_matrices_.data);
    }
    part_flags_[part] &= ~MODEL_PART_SKIN_DIRTY;
}

// Root motion is folded for rigid instances too, before they leave. A hidden part keeps its dirty
// flag and is skinned when it is next visible.
void model_inst_u::prepare_render()
{
    fold_root_motion();
    if (is_rigid()) return;
    evaluate_pose();
    for (uint32_t part = 0; part < part_flags_.count; ++part) {
        const uint32_t f = part_flags_[part];
        if ((f & MODEL_PART_VISIBLE) && (f & MODEL_PART_SKIN_DIRTY)) skin_part(part);
    }
}

// Gives identity and false for a bone the geometry does not have. A rigid instance, or a bone
// without a matrix, gets its bind matrix.
bool model_inst_u::get_bone_matrix(mat4_t* out, unsigned bone)
{
    model_geom_u* geom = model_geom.get();
    const pmg_bone_t* bones = geom ? geom->get_bones() : nullptr;
    if (!bones || bone >= geom->get_bone_count()) {
        matrix_set_identity(out);
        return false;
    }
    mat4_t bind;
    for (unsigned i = 0; i < 16; ++i) bind[i] = bones[bone].bind[i];
    if (is_rigid() || bone >= bone_matrices_.count) {
        *out = bind;
        return true;
    }
    // Needed because the caller may ask before prepare_render has run. The bone matrix is the
    // change from the bind pose, so it is applied after the bind matrix.
    evaluate_pose();
    mult_matrix_matrix(out, bind, bone_matrices_[bone]);
    return true;
}

}  // namespace zelvo
