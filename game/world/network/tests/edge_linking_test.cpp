// Linking edge items into their nodes, and the measures of an edge.
#include <cmath>

#include "game/world/network/edge_linking.h"
#include "game/world/testing/world_fixture.h"

namespace zelvo {
namespace {

class edge_linking : public world_test {};

// Names an item by its role, because the case table is built before the items exist; the edge
// lambda maps each role to the item made for the current case.
enum edge_kind_t { NONE, ROAD, PREFAB, NEW_ITEM };
// The expected direction after linking, measured from the (1, 0, 0) a new node starts with:
// unchanged, drawn towards the chord, or reversed to (-1, 0, 0).
enum turn_t { KEPT, TURNED, NEGATED };

float length_of(const vec3_t& v)
{
    return std::sqrt(length_squared(v));
}

void expect_near(const vec3_t& actual, const vec3_t& expected)
{
    for (unsigned i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6f) << "component " << i;
}

// Each row sets up the flags and edges of both nodes, links a new road between them, and states
// the directions and the far-side edges that must result. The near-side edges need no column, as
// they must hold the new item in every row.
TEST_F(edge_linking, linking_sets_flags_edges_and_directions_by_the_nodes_state)
{
    const struct {
        const char* what;
        vec3_t b_position;
        uint32_t a_flags, b_flags;
        edge_kind_t a_forward, a_backward, b_forward, b_backward;  // before
        turn_t a_turn, b_turn;
        edge_kind_t a_backward_after, b_forward_after;
    } cases[] = {
        {"two fresh nodes", vec3_t(10, 0, 10), 0, 0, NONE, NONE, NONE, NONE, TURNED, TURNED, NONE, NONE},
        {"a start whose forward edge is a prefab", vec3_t(10, 0, 10), 0, 0, PREFAB, NONE, NONE, NONE, NEGATED, TURNED,
         PREFAB, NONE},
        {"a start next to a prefab behind it", vec3_t(10, 0, 10), 0, 0, NONE, PREFAB, NONE, NONE, KEPT, TURNED, PREFAB,
         NONE},
        {"a fixed start", vec3_t(10, 0, 10), NODE_FLAG_FIXED, 0, ROAD, NONE, NONE, NONE, KEPT, TURNED, ROAD, NONE},
        {"a fixed end", vec3_t(10, 0, 10), 0, NODE_FLAG_FIXED, NONE, NONE, NONE, ROAD, TURNED, KEPT, NONE, NONE},
        {"an end whose backward edge is a prefab", vec3_t(10, 0, 10), 0, 0, NONE, NONE, NONE, PREFAB, TURNED, NEGATED,
         NONE, PREFAB},
        {"two nodes at one position", vec3_t(0, 0, 0), 0, 0, NONE, NONE, NONE, NONE, KEPT, KEPT, NONE, NONE},
    };
    // Nodes and items are made anew for each row, so no link or flag carries over from the row
    // before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        node_item_u* a = add_node(vec3_t(0, 0, 0));
        node_item_u* b = add_node(c.b_position);
        a->node_flags = c.a_flags;
        b->node_flags = c.b_flags;
        test_item_u* road = add_item(ITEM_TYPE_ROAD);
        test_item_u* prefab = add_item(ITEM_TYPE_PREFAB);
        test_item_u* item = add_item(ITEM_TYPE_ROAD);
        auto edge = [&](edge_kind_t kind) -> kdop_item_u* {
            return kind == ROAD ? road : kind == PREFAB ? prefab : kind == NEW_ITEM ? item : nullptr;
        };
        a->forward_edge.set(edge(c.a_forward));
        a->backward_edge.set(edge(c.a_backward));
        b->forward_edge.set(edge(c.b_forward));
        b->backward_edge.set(edge(c.b_backward));

        const float length = link_edge_nodes(item, a, b);

        // For b at (10, 0, 10) the chord direction is about (0.7071, 0, 0.7071); added to (1, 0,
        // 0) and normalised it gives about (0.9239, 0, 0.3827). The row with both nodes at one
        // position expects KEPT twice and so does not use this value.
        const vec3_t turned = normalized(vec3_t(1, 0, 0) + normalized(c.b_position - vec3_t(0, 0, 0)));
        auto direction = [&](turn_t turn) {
            return turn == TURNED ? turned : turn == NEGATED ? vec3_t(-1, 0, 0) : vec3_t(1, 0, 0);
        };
        expect_near(a->direction, direction(c.a_turn));
        expect_near(b->direction, direction(c.b_turn));
        // Nodes at one position have a chord of length zero, and dividing by that length would
        // spread NaN into the directions.
        EXPECT_FALSE(std::isnan(a->direction.x) || std::isnan(b->direction.x));
        // The start flag is added to the flags already there, so a fixed start stays fixed.
        EXPECT_EQ(a->node_flags, c.a_flags | NODE_FLAG_START);
        EXPECT_EQ(b->node_flags, c.b_flags) << "the end node is no start";
        EXPECT_EQ(a->forward_edge.get(), item);
        EXPECT_EQ(b->backward_edge.get(), item);
        // A prefab or, at a fixed start, a road moves from the forward to the backward side
        // instead of being lost.
        EXPECT_EQ(a->backward_edge.get(), edge(c.a_backward_after));
        // The end node has no such swap for a fixed node: in the fixed end row the road behind b
        // is replaced by the new item and b's forward side stays empty.
        EXPECT_EQ(b->forward_edge.get(), edge(c.b_forward_after));
        if (c.b_position == vec3_t(0, 0, 0)) {
            EXPECT_EQ(length, 0.0f);
        } else {
            // No curve is shorter than the straight line between its ends, here about 14.142; the
            // slack covers single-precision rounding.
            EXPECT_GE(length, length_of(c.b_position) - 1e-3f) << "at least the chord";
        }
    }
}

// With a's direction along the chord all four control points lie on one line. At distance 1 the
// first tangent is 3 / 3 = 1, as long as the edge itself, which is just short enough for the curve
// not to double back, so the measure equals the distance from the first round on.
TEST_F(edge_linking, a_straight_edge_measures_the_distance_between_its_nodes)
{
    for (float distance : {1.0f, 100.0f, 5000.0f}) {
        SCOPED_TRACE(distance);
        node_item_u* a = add_node(vec3_t(2, 1, -3));
        // (0.6, 0, 0.8) has length 1, as 0.36 + 0.64 = 1, so b lies exactly the given distance
        // away but for rounding.
        node_item_u* b = add_node(vec3_t(2, 1, -3) + vec3_t(0.6f, 0, 0.8f) * distance);
        a->direction = vec3_t(0.6f, 0, 0.8f);
        // b points elsewhere on purpose: the estimate uses a's direction for both tangents, so
        // this must not bend the curve.
        b->direction = vec3_t(0, 0, 1);
        // The tolerance grows with the distance, from 0.0001 at 1 to 0.5 at 5000, because the
        // rounding of single-precision coordinates grows too.
        EXPECT_NEAR(edge_length_estimate(nullptr, a, b), distance, distance * 1e-4f);
    }
}

// The curve of smooth_curve in double precision: control points p0, p0 + t0, p1 - t0, p1.
double reference_length(const vec3_t& p0, const vec3_t& t0, const vec3_t& p1)
{
    double previous[3] = {p0.x, p0.y, p0.z};
    double length = 0.0;
    for (int k = 1; k <= 300; ++k) {
        // The parameter is divided out afresh at every step, so it does not gather the rounding
        // that curve_length's repeated addition of the step does.
        const double t = k / 300.0, s = 1.0 - t;
        double point[3];
        for (unsigned i = 0; i < 3; ++i) {
            // The widening to double comes before the addition, so the inner control points are
            // not rounded to single precision.
            const double c0 = p0[i], c1 = double(p0[i]) + t0[i], c2 = double(p1[i]) - t0[i], c3 = p1[i];
            point[i] = s * s * s * c0 + 3 * s * s * t * c1 + 3 * s * t * t * c2 + t * t * t * c3;
        }
        length += std::sqrt((point[0] - previous[0]) * (point[0] - previous[0]) +
                            (point[1] - previous[1]) * (point[1] - previous[1]) +
                            (point[2] - previous[2]) * (point[2] - previous[2]));
        for (unsigned i = 0; i < 3; ++i) previous[i] = point[i];
    }
    return length;
}

// The control points are (0, 0, 0), (0, 0, 20), (30, 2, -20) and (30, 2, 0). The curve swings to
// about z = 5.77, crosses back and reaches about -5.77 before it ends, while the chord is only
// about 30.07 long.
TEST_F(edge_linking, curve_length_sums_the_chords_of_the_curve)
{
    const vec3_t p0(0, 0, 0), t0(0, 0, 20), p1(30, 2, 0);
    const float length = curve_length(p0, t0, p1, vec3_t(0, 0, 0));
    EXPECT_NEAR(length, reference_length(p0, t0, p1), 1e-4);
    EXPECT_GT(length, 40.0f) << "an S-shaped curve is longer than its chord";
    // Exact equality is right here, since both calls go through the same arithmetic.
    EXPECT_EQ(curve_length(p0, t0, p1, vec3_t(100, -7, 3)), length) << "the last argument does not count";
}

}  // namespace
}  // namespace zelvo
