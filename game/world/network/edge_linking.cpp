#include "game/world/network/edge_linking.h"

#include "game/world/items/kdop_item.h"
#include "game/world/network/node_item.h"
#include "zxcore/signal/curves.h"

namespace zelvo {

namespace {

constexpr unsigned curve_chords = 300;
// The parameter step of a chord, and a third, as the single-precision values the lengths
// have always been computed with.
constexpr float chord_step = 0.0033333334f;
constexpr float one_third = 0.33333334f;

// A live edge whose type is neither a road nor a buildings row.
bool is_foreign_edge(const unit_ref_t<kdop_item_u>& edge)
{
    const kdop_item_u* item = edge.get();
    return item && item->get_type() > ITEM_TYPE_ROAD;
}

void turn_towards(node_item_u* node, const vec3_t& chord)
{
    if ((node->node_flags & NODE_FLAG_FIXED) || is_foreign_edge(node->forward_edge) ||
        is_foreign_edge(node->backward_edge))
        return;
    vec3_t turned = node->direction + chord;
    // A direction straight against the chord has no mean; it stays.
    if (normalize(&turned)) node->direction = turned;
}

}  // namespace

float link_edge_nodes(kdop_item_u* item, node_item_u* a, node_item_u* b)
{
    a->node_flags |= NODE_FLAG_START;
    vec3_t chord = b->position - a->position;
    const bool has_chord = normalize(&chord);
    if (has_chord) {
        turn_towards(a, chord);
        turn_towards(b, chord);
    }
    if (is_foreign_edge(a->forward_edge)) {
        a->swap_edges();
        a->direction = -a->direction;
    } else if (a->node_flags & NODE_FLAG_FIXED) {
        a->swap_edges();
    }
    a->forward_edge.set(item);
    if (is_foreign_edge(b->backward_edge)) {
        b->swap_edges();
        b->direction = -b->direction;
    }
    b->backward_edge.set(item);
    return has_chord ? edge_length_estimate(item, a, b) : 0.0f;
}

float edge_length_estimate(const kdop_item_u*, const node_item_u* a, const node_item_u* b)
{
    float length = 3.0f;
    for (int round = 0; round < 4; ++round) {
        const vec3_t tangent = a->direction * length * one_third;
        length = curve_length(a->position, tangent, b->position, tangent);
    }
    return length;
}

float curve_length(const vec3_t& p0, const vec3_t& t0, const vec3_t& p1, const vec3_t&)
{
    // The chords are summed in double precision so that long edges lose nothing to the sum.
    double length = 0.0;
    vec3_t previous = p0;
    float t = 0.0f;
    for (unsigned k = 1; k <= curve_chords; ++k) {
        t += chord_step;
        vec3_t point;
        smooth_curve(p0, t0, p1, t0, t, &point, nullptr);
        length += double(zelvo::length(point - previous));
        previous = point;
    }
    return float(length);
}

}  // namespace zelvo
