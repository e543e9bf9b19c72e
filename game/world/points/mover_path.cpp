// The mover's motion along its path, its placement on the path and the path's drawing.
#include "game/model/model_object.h"
#include "game/render/support/debug_lines.h"
#include "game/world/network/node_item.h"
#include "game/world/points/mover_item.h"
#include "zxcore/signal/curves.h"

namespace zelvo {

namespace {

// A curved segment's handles are its nodes' directions times a third of its length.
constexpr float CURVE_HANDLE_SHARE = 0.33333334f;
// The direction lines of a curved path are this many times a node's unit direction long.
constexpr float DIRECTION_LINE_LENGTH = 3.0f;

}  // namespace

// Motion does not depend on the model: a mover whose definition gives none still travels. A model
// made in this step is first animated and queued in the next one. When advance returns false, the
// model stays where it was last placed.
void mover_item_u::step(double dt)
{
    if (!model_object_) {
        create_model_object();
    } else {
        model_object_->update_animations(dt);
        model_object_->queue_render();
    }
    if (speed == 0.0f || !advance(dt)) return;
    place_on_path();
    apply_placement();
}

bool mover_item_u::advance(double dt)
{
    const uint32_t segments = get_path_segment_count();
    if (segments == 0) return false;
    const bool is_backwards = (motion & MOVER_BACKWARDS) != 0;
    // While waiting, segment_position holds seconds, not a share of the segment. With a delay of 2
    // and steps of 0.5 it reaches 0 on the fourth step; the mover then starts from the end it
    // stands at, 1 going backwards or 0 going forwards, and moves on in that same step.
    if (motion & MOVER_WAITING) {
        segment_position -= float(dt);
        if (segment_position > 0.0f) return false;
        segment_position = is_backwards ? 1.0f : 0.0f;
        motion &= ~MOVER_WAITING;
    }
    uint32_t segment = get_path_segment();
    // Removing nodes or lengths can leave the stored segment past the end; the path then restarts
    // at segment 0 with its direction kept.
    if (segment >= segments) {
        segment = 0;
        motion &= ~MOVER_SEGMENT_MASK;
    }
    // A segment of length 0 is passed over as if its end were reached.
    const float length = lengths.data[segment];
    const bool has_length = length > 0.0f;
    // The position is a share of the segment, so speed is divided by length: speed 5 on length 10
    // over 0.1 s adds 0.05.
    const float step = has_length ? float(speed / length * dt) : 0.0f;
    // Taken after the waiting bit is cleared above; taken earlier, it would bring that bit back
    // when motion is rebuilt.
    const uint32_t other_bits = motion & ~MOVER_SEGMENT_MASK;
    if (!is_backwards) {
        segment_position += step;
        if (has_length && segment_position < 1.0f) return true;
        // The overshoot carries over: 0.98 + 0.05 = 1.03 becomes 0.03 on the next segment. One
        // call crosses at most one segment boundary.
        segment_position = has_length ? segment_position - 1.0f : 0.0f;
        if (segment + 1 < segments) {
            motion = other_bits | (segment + 1);
            return true;
        }
        if (item_flags & MOVER_BOUNCE) {
            motion |= MOVER_BACKWARDS;
            // The segment stays the same and the overshoot is mirrored: 0.03 past the last node
            // becomes 0.97 on the way back.
            segment_position = 1.0f - segment_position;
        } else {
            // No bits of the segment remain, so the mover jumps to segment 0 and still goes
            // forwards.
            motion = other_bits;
        }
    } else {
        segment_position -= step;
        if (has_length && segment_position > 0.0f) return true;
        // Mirror of the forward case: 0.02 - 0.05 = -0.03 becomes 0.97 on the segment before.
        segment_position = has_length ? segment_position + 1.0f : 1.0f;
        if (segment > 0) {
            motion = other_bits | (segment - 1);
            return true;
        }
        // Turning at node 0 does not test MOVER_BOUNCE, so a mover already on its way back turns
        // forwards here even if the flag has been cleared.
        motion &= ~MOVER_BACKWARDS;
        segment_position = 1.0f - segment_position;
    }
    if (delay > 0.0f) {
        motion |= MOVER_WAITING;
        // The wait replaces the overshoot. Returning false leaves the model at its previous
        // placement for the whole wait.
        segment_position = delay;
        return false;
    }
    return true;
}

bool mover_item_u::path_point(uint32_t segment, float t, vec3_t* point, vec3_t* direction) const
{
    const node_item_u* a = node_at(segment);
    const node_item_u* b = node_at(segment + 1);
    if (!a || !b) return false;
    if (item_flags & MOVER_CURVED) {
        // refresh and after_load ask for segment 0 even when there are no lengths, hence the range
        // check. A length of 9 gives handles of 3.
        const float handle = (segment < lengths.count ? lengths.data[segment] : 0.0f) * CURVE_HANDLE_SHARE;
        smooth_curve(a->position, a->direction * handle, b->position, b->direction * handle, t, point, direction);
    } else {
        *point = a->position * (1.0f - t) + b->position * t;
        *direction = b->position - a->position;
    }
    return true;
}

void mover_item_u::place_on_path()
{
    vec3_t point, direction;
    // With a node missing, the previous placement stays.
    if (!path_point(get_path_segment(), segment_position, &point, &direction)) return;
    placement.position = point;
    // path_point always answers the direction towards the higher node, so it is turned round on
    // the way back.
    if (motion & MOVER_BACKWARDS) direction = -direction;
    if (item_flags & MOVER_FOLLOW_DIR) face(direction);
}

void mover_item_u::face(const vec3_t& direction)
{
    if (dot(direction, direction) > 0.0f) placement.rotation.set_cartes(direction);
}

void mover_item_u::draw_debug()
{
    const uint32_t segments = get_path_segment_count();
    for (uint32_t i = 0; i < segments; ++i) {
        const node_item_u* a = node_at(i);
        const node_item_u* b = node_at(i + 1);
        if (!a || !b) continue;
        if (!(item_flags & MOVER_CURVED)) {
            debug_line_add(a->position, b->position, MOVER_PATH_COLOUR, nullptr);
            continue;
        }
        debug_line_add(a->position, a->position + a->direction * DIRECTION_LINE_LENGTH, MOVER_DIRECTION_COLOUR,
                       nullptr);
        vec3_t from = a->position;
        for (unsigned k = 1; k <= MOVER_CURVE_LINES; ++k) {
            vec3_t to, tangent;
            // Both nodes were checked above, so the call cannot fail and the point is always set.
            // With 16 lines t runs from 0.0625 to 1, so the last line ends on the second node.
            path_point(i, float(k) / MOVER_CURVE_LINES, &to, &tangent);
            debug_line_add(from, to, MOVER_PATH_COLOUR, nullptr);
            from = to;
        }
    }
}

}  // namespace zelvo
