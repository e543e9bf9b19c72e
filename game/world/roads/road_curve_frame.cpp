/*
 * Computes the numbers from which the cross-sections of a road are built. The step count comes
 * from the length alone; init then loads the frame from the two end nodes, the look and the flags,
 * and decides whether widths and heights must be blended from the road before. After that, advance
 * moves the frame one row at a time, and right and left turn a sideways distance into a point of
 * that row. The frame accumulates its values, so it needs one init and then rows 0 to n in order.
 */
#include "game/world/roads/road_curve_frame.h"

#include <cmath>

#include "game/management/world_def_records.h"
#include "game/world/network/node_item.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/road_item.h"
#include "zxcore/signal/curves.h"

namespace zelvo {

namespace {

// The shoulder of one side: its width and the texture u at its outer and inner edge.
struct shoulder_t {
    float width, outer_u, inner_u;
};

// The texture u moves away from the inner edge by the sidewalk width / 4 m, without the kerb. Size
// 0 is 1 + 8 = 9 m wide and 8 / 4 = 2 repeats: 0 to 2 on the right, 1 to -1 on the left.
shoulder_t shoulder_of(bool city, uint32_t sidewalk_size, bool right)
{
    if (!city) return right ? shoulder_t{1.0f, 1.0f, 0.9375f} : shoulder_t{1.0f, 0.9375f, 1.0f};
    const float inner = right ? 0.0f : 1.0f;
    switch (sidewalk_size) {
    case 0: return {9.0f, right ? 2.0f : -1.0f, inner};
    case 1: return {13.0f, right ? 3.0f : -2.0f, inner};
    case 2: return {3.0f, 0.5f, inner};
    default: return {1.0f, right ? 0.0f : 1.0f, inner};
    }
}

// The road that ends at the start node, when it is a live road.
const road_item_u* backward_road(const road_item_u& road)
{
    const node_item_u* start = road.get_node(0);
    if (!start) return nullptr;
    const kdop_item_u* edge = start->backward_edge.get();
    if (!edge || edge->get_type() != ITEM_TYPE_ROAD) return nullptr;
    return static_cast<const road_item_u*>(edge);
}

}  // namespace

uint32_t road_surface_step_count(const road_item_u& road)
{
    const float length = road.length;
    const bool half_step = (road.item_flags & ROAD_HALF_STEP) != 0;
    // The negated comparison also sends a NaN length to 0. A 40 m road gives ceil(2.67) = 3 steps,
    // or 8 with the half step.
    if (!(length >= (half_step ? 2.5f : 7.5f))) return 0;
    // The result is bounded while still a float, because converting a float beyond the uint32_t
    // range is undefined.
    const float steps = std::ceil(length * (half_step ? ROAD_HALF_STEP_INVERSE : ROAD_STEP_INVERSE));
    // A length past any real road keeps the largest count, which no slot can hold.
    return steps >= 4294967040.0f ? UINT32_MAX : uint32_t(steps);
}

void road_curve_frame_t::init(const road_item_u& road, const road_look_t& look, uint32_t steps)
{
    *this = road_curve_frame_t();
    const node_item_u* start = road.get_node(0);
    const node_item_u* end = road.get_node(1);
    if (start) {
        start_point = start->position;
        start_tangent = start->direction * (road.length * 0.33333334f);
    }
    if (end) {
        end_point = end->position;
        end_tangent = end->direction * (road.length * 0.33333334f);
    }

    city = (road.item_flags & ROAD_CITY) != 0 ? 1 : 0;
    const shoulder_t right_shoulder = shoulder_of(city != 0, (road.item_flags & ROAD_RIGHT_SIDEWALK_SIZE) >> 10, true);
    const shoulder_t left_shoulder = shoulder_of(city != 0, (road.item_flags & ROAD_LEFT_SIDEWALK_SIZE) >> 8, false);
    shoulder_right = right_shoulder.width;
    outer_u_right = right_shoulder.outer_u;
    inner_u_right = right_shoulder.inner_u;
    shoulder_left = left_shoulder.width;
    outer_u_left = left_shoulder.outer_u;
    inner_u_left = left_shoulder.inner_u;
    // Both values amount to one texture repeat per nominal 5 m: 3 over 15 m, or 1 over 5 m.
    v_per_row = (road.item_flags & ROAD_HALF_STEP) != 0 ? 1.0f : 3.0f;

    half_width = look.real1;
    median_half_width = look.real2;
    centre_u = look.real3;
    edge_u = look.real4;
    wide_dividers = (look.flags & ROAD_LOOK_FLAG_A) != 0 ? 1 : 0;
    height_right = float(road.sides[0].height_offset) * 0.01f;
    height_left = float(road.sides[1].height_offset) * 0.01f;

    const road_item_u* previous = backward_road(road);
    // The frame already holds the road's own values here, so returning leaves it without any
    // taper. The steps test also keeps the divisions below from dividing by zero.
    if (look.real2 <= 0.0f || !previous || steps == 0) return;
    const float inverse = 1.0f / float(steps);
    const road_look_t* other_look = previous->get_look();
    // The taper starts at the other road's value: from 2 m to an own 5 m over 4 steps, median_step
    // is 0.75 m.
    if (previous->road_type != road.road_type && other_look && other_look->real2 > 0.0f) {
        median_tapers = 1;
        median_target = look.real2;
        median_half_width = other_look->real2;
        median_step = (look.real2 - other_look->real2) / float(steps);
    }
    const int32_t other_right = previous->sides[0].height_offset;
    const int32_t other_left = previous->sides[1].height_offset;
    // One flag serves both sides; a side whose offsets agree gets a step of 0. Offsets are in
    // centimetres: from 0 to 50 over 5 steps is 0.1 m a row.
    if (other_right != road.sides[0].height_offset || other_left != road.sides[1].height_offset) {
        heights_taper = 1;
        height_step_right = float(road.sides[0].height_offset - other_right) * inverse * 0.01f;
        height_step_left = float(road.sides[1].height_offset - other_left) * inverse * 0.01f;
        height_right = float(other_right) * 0.01f;
        height_left = float(other_left) * 0.01f;
    }
}

void road_curve_frame_t::advance(uint32_t row, uint32_t steps, const road_item_u& road, const road_look_t& look)
{
    // Row 0 resets only t, not the tapered median and heights, so a second walk along the road
    // needs a new init.
    if (row == 0) {
        t = 0.0f;
    } else {
        t += 1.0f / float(steps);
        if (median_tapers) median_half_width += median_step;
        if (heights_taper) {
            height_right += height_step_right;
            height_left += height_step_left;
        }
    }
    // Repeated float additions drift (ten times 0.1f is not exactly 1), so the last row takes the
    // exact values instead of the sums.
    if (row >= steps) {
        t = 1.0f;
        if (median_tapers) median_half_width = look.real2;
        if (heights_taper) {
            height_right = float(road.sides[0].height_offset) * 0.01f;
            height_left = float(road.sides[1].height_offset) * 0.01f;
        }
    }
    smooth_curve(start_point, start_tangent, end_point, end_tangent, t, &point, &tangent);
    // For a tangent of (1, 0, 0) this gives side (0, 0, 1) and normal (0, 1, 0). The side vector
    // has no y part, so the cross-section stays level even on a slope.
    side = normalized(cross(tangent, vec3_t(0, 1, 0)));
    normal = cross(side, tangent);
    v = float(row) * v_per_row;
    y_right = point.y + height_right;
    y_left = point.y + height_left;
}

vec3_t road_curve_frame_t::right(float d) const
{
    const vec3_t p = point + side * d;
    return vec3_t(p.x, y_right, p.z);
}

vec3_t road_curve_frame_t::left(float d) const
{
    const vec3_t p = point - side * d;
    return vec3_t(p.x, y_left, p.z);
}

}  // namespace zelvo
