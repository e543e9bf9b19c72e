// Road railings: the pieces each road takes, where a model vertex lands with its normal
// and triangle order, the shared along-fractions, the terrain strip's railing and the
// faults that leave a side without one.
#include <cstring>
#include <vector>

#include "game/management/resource_server_unit.h"
#include "game/model/model_template.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/road_railings.h"
#include "game/world/roads/road_surface_build.h"
#include "game/world/roads/road_surface_sizes.h"
#include "game/world/roads/road_terrain.h"
#include "game/world/roads/tests/road_segment_world.h"
#include "game/world/segments/seams.h"
#include "game/world/segments/segment.h"
#include "zxcore/units/unit_base.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {
namespace {

constexpr float EPS = 1e-4f;
// Indexed by side: SLOTS[side] is the visible railing and SLOTS[2 + side] its collision, with 0
// for right and 1 for left.
constexpr uint32_t SLOTS[4] = {ROAD_SLOT_RAILING_RIGHT, ROAD_SLOT_RAILING_LEFT, ROAD_SLOT_RAILING_COLLISION_RIGHT,
                               ROAD_SLOT_RAILING_COLLISION_LEFT};

class road_railings : public road_segment_world {
protected:
    // Picks the builder by the road's terrain flag, so the flags must be set before the call. The
    // checks are EXPECT ones because a fatal assertion cannot be used in a function that returns a
    // value.
    segment_t* build(road_item_u* road)
    {
        segment_t* segment = world->alloc_segment();
        EXPECT_NE(segment, nullptr);
        const bool built = (road->item_flags & ROAD_TERRAIN) ? build_road_terrain_segment(segment, road, false)
                                                             : build_road_surface_segment(segment, road, false);
        EXPECT_TRUE(built);
        return segment;
    }

    // A straight road along +x (the right side is +z) with the railing on the sides asked.
    road_item_u* railed(float from, float to, uint16_t right, uint16_t left, uint32_t flags = 0,
                        node_item_u* start = nullptr)
    {
        // Passing the end node of an earlier road as start makes the two roads neighbours; without
        // it the road stands alone.
        road_item_u* road = straight(vec3_t(from, 0, 0), vec3_t(to, 0, 0), start);
        road->item_flags = flags;
        road->sides[0].railing = right;
        road->sides[1].railing = left;
        return road;
    }

    // Returns vertex and index counts in pairs, in the order of SLOTS: entry 1 is the right side's
    // visible index count and entry 3 the left's.
    static std::vector<uint32_t> counts(const segment_t* segment)
    {
        std::vector<uint32_t> out;
        for (uint32_t slot : SLOTS) {
            out.push_back(segment->vertex_counts[slot]);
            out.push_back(segment->index_counts[slot]);
        }
        return out;
    }

    static std::vector<uint16_t> indices(const segment_t* segment, uint32_t slot, uint32_t first, uint32_t count)
    {
        return std::vector<uint16_t>(segment->index_data[slot] + first, segment->index_data[slot] + first + count);
    }

    const railing_t& record(unsigned index) { return data()->railings[int32_t(index)]; }
};

// A road of one step gets no railing at all. With 15 m parts, three steps give 4 + 3 + 6 = 13
// visible vertices and 6 + 3 + 6 = 15 indices; a fourth step adds one more centre, 3 of each. The
// collision pieces come to 3 + 4 + 5 = 12 vertices and 3 + 6 + 3 = 12 indices, and a further
// centre adds 4 and 6.
TEST_F(road_railings, counts_are_start_centres_and_end_visible_and_collision_apart)
{
    struct case_t {
        const char* name;
        float length;
        uint32_t flags;
        uint16_t right, left;
        // Vertices and indices of slots 6, 7, 9 and 10.
        std::vector<uint32_t> counts;
    };
    const case_t cases[] = {
        {"one step", 10, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"three steps right", 44, 0, 0, ROAD_NO_RAILING, {13, 15, 0, 0, 12, 12, 0, 0}},
        {"four steps both", 59, 0, 0, 0, {16, 18, 16, 18, 16, 18, 16, 18}},
        {"half step, 5 m parts", 15, ROAD_HALF_STEP, ROAD_NO_RAILING, 0, {0, 0, 9, 9, 0, 0, 9, 9}},
    };
    for (const case_t& c : cases) {
        road_item_u* road = railed(0, c.length, c.right, c.left, c.flags);
        segment_t* segment = build(road);
        EXPECT_EQ(counts(segment), c.counts) << c.name;
        // A visible slot has a proto exactly when it has indices.
        EXPECT_EQ(segment->protos[ROAD_SLOT_RAILING_RIGHT] != nullptr, c.counts[1] != 0) << c.name;
        EXPECT_EQ(segment->protos[ROAD_SLOT_RAILING_LEFT] != nullptr, c.counts[3] != 0) << c.name;
        // Collision slots stay without a proto even when they hold vertices and indices.
        EXPECT_EQ(segment->protos[ROAD_SLOT_RAILING_COLLISION_RIGHT], nullptr) << c.name;
        EXPECT_EQ(segment->protos[ROAD_SLOT_RAILING_COLLISION_LEFT], nullptr) << c.name;
    }
    EXPECT_EQ(log.count(), 0u);
}

// Where two roads share a node and their railings match, a centre piece of 3 vertices replaces the
// first road's end of 6 and the second road's start of 4. That gives 10 and 12 in place of 13 and
// 13. A difference in railing, offset or invert bit keeps both pieces.
TEST_F(road_railings, a_matching_neighbour_takes_the_end_and_start_pieces_away)
{
    struct case_t {
        const char* name;
        uint16_t railing;
        uint32_t flags;
        int16_t offset;
        uint32_t first, second;  // right visible vertices of each road
    };
    // Three steps: start 4 + centre 3 + end 6.
    const case_t cases[] = {
        {"same railing, invert bit and offset", 0, 0, 0, 4 + 3 + 3, 3 + 3 + 6},
        {"another offset", 0, 0, 20, 13, 13},
        {"another invert bit", 0, ROAD_RIGHT_INVERT_RAILING, 0, 13, 13},
        {"another railing", 18, 0, 0, 13, 13},
    };
    float at = 0;
    for (const case_t& c : cases) {
        road_item_u* first = railed(at, at + 44, 0, ROAD_NO_RAILING);
        // The second road is made before the first is built, since the first one's end piece
        // depends on the neighbour at the shared node.
        road_item_u* second = railed(at + 44, at + 88, c.railing, ROAD_NO_RAILING, c.flags, first->get_node(1));
        second->sides[0].railing_offset = c.offset;
        EXPECT_EQ(build(first)->vertex_counts[ROAD_SLOT_RAILING_RIGHT], c.first) << c.name;
        EXPECT_EQ(build(second)->vertex_counts[ROAD_SLOT_RAILING_RIGHT], c.second) << c.name;
        // Each case uses 88 m, so a stride of 200 m keeps its roads clear of the previous pair.
        at += 200;
    }
}

// With the offset of 50 the expected distance outward is 0.5 plus the vertex's x of 4, or minus it
// when inverted: 4.5 and -3.5 on the right, with both signs turned on the left. The rows marked
// mirrored are those whose normal points to +z.
TEST_F(road_railings, a_vertex_lands_by_side_offset_and_invert_bit_with_its_triangle_orders)
{
    struct case_t {
        const char* name;
        unsigned side;
        uint32_t flags;
        float z;       // of the centre piece's vertex 1 (x 4, y 1, fraction 0.5)
        float normal;  // z of its normal
        bool mirrored;
    };
    const case_t cases[] = {
        {"right", 0, 0, 4.5f, 1.0f, true},
        {"right, inverted", 0, ROAD_RIGHT_INVERT_RAILING, -3.5f, -1.0f, false},
        {"left", 1, 0, -4.5f, -1.0f, false},
        {"left, inverted", 1, ROAD_LEFT_INVERT_RAILING, 3.5f, 1.0f, true},
    };
    for (const case_t& c : cases) {
        road_item_u* road =
            railed(0, 44, c.side == 0 ? 0 : ROAD_NO_RAILING, c.side == 1 ? 0 : ROAD_NO_RAILING, c.flags);
        road->sides[c.side].railing_offset = 50;
        segment_t* segment = build(road);
        const uint32_t slot = SLOTS[c.side], collision = SLOTS[2 + c.side];
        // Step 2 of 3 runs from x 44 / 3 to 88 / 3; its centre piece follows the start
        // piece's 4 vertices.
        const segment_vertex_t& vertex = segment->vertex_data[slot][5];
        EXPECT_NEAR(vertex.position.x, 22.0f, EPS) << c.name;
        EXPECT_NEAR(vertex.position.y, 1.0f, EPS) << c.name;
        EXPECT_NEAR(vertex.position.z, c.z, EPS) << c.name;
        EXPECT_NEAR(vertex.normal.x, 0.0f, EPS) << c.name;
        EXPECT_NEAR(vertex.normal.z, c.normal, EPS) << c.name;
        EXPECT_FLOAT_EQ(vertex.u, 0.25f) << c.name;
        EXPECT_FLOAT_EQ(vertex.v, 0.5f) << c.name;
        EXPECT_EQ(vertex.colour, 0xFF808080u) << c.name;
        // The centre's triangle after the start's 6 indices; its collision piece's after 3.
        const std::vector<uint16_t> turned = {4, 6, 5}, stored = {4, 5, 6};
        EXPECT_EQ(indices(segment, slot, 6, 3), c.mirrored ? turned : stored) << c.name;
        // Here the shift is 3, the vertices of the collision start piece. The orders go the
        // opposite way to the visible ones: where the visible triangle is turned, the collision
        // triangles keep their stored order.
        const std::vector<uint16_t> collision_stored = {3, 4, 5, 5, 4, 6}, collision_turned = {3, 5, 4, 5, 6, 4};
        EXPECT_EQ(indices(segment, collision, 3, 6), c.mirrored ? collision_stored : collision_turned) << c.name;
    }
}

TEST_F(road_railings, fractions_are_snapped_made_once_and_shared)
{
    road_item_u* first = railed(0, 44, 0, ROAD_NO_RAILING);
    // This first build fills the cache that the rest of the test reads from the railing's record.
    segment_t* segment = build(first);
    const railing_t& rail = record(0);
    ASSERT_NE(rail.cache_unit, nullptr);
    ASSERT_NE(rail.cache_block, nullptr);
    const auto* model = static_cast<const model_template_u*>(rail.cache_unit);
    model_geom_u* geom = model->get_geom();
    // end15m (part 8) against center15m's 0 to 15: 0.01 and 14.99 snap, 16 and -1 pass
    // the range (-1 below 0.001 snaps to 0); start5m (part 0) against center5m's 0 to 5.
    const float* end = railing_fractions(rail, uint32_t(geom->find_part(string("end15m"))));
    ASSERT_NE(end, nullptr);
    // Snapped values are exactly 0 and 1, so the vectors can be compared without a tolerance.
    // Fractions past the end are not clamped: 16 m of 15 stays 16 / 15, whereas -1 becomes 0.
    EXPECT_EQ(std::vector<float>(end, end + 6), (std::vector<float>{0.0f, 1.0f, 0.5f, 16.0f / 15.0f, 0.0f, 1.0f}));
    const float* start5 = railing_fractions(rail, uint32_t(geom->find_part(string("start5m"))));
    EXPECT_EQ(std::vector<float>(start5, start5 + 3), (std::vector<float>{0.0f, 1.0f, 3.0f}));
    // The end piece at step 3: its vertex 0 at fraction 0 stands on row 2.
    EXPECT_NEAR(segment->vertex_data[ROAD_SLOT_RAILING_RIGHT][7].position.x, 88.0f / 3.0f, EPS);

    // The block: a pointer for each of the 12 parts, then the fractions of their 43 vertices.
    ASSERT_EQ(geom->get_part_count(), 12u);
    const void* block = rail.cache_block;
    // Copies the whole block, pointers and fractions, before another road uses the same railing.
    // Comparing addresses alone would miss a block that was filled again in place.
    const std::vector<uint8_t> before(static_cast<const uint8_t*>(block),
                                      static_cast<const uint8_t*>(block) + 12 * sizeof(float*) + 43 * sizeof(float));
    const unit_base_t* unit = rail.cache_unit;
    // Another length and the other side, yet the same railing: the fractions depend on the model's
    // parts and not on the road, so nothing may be made anew.
    build(railed(0, 88, ROAD_NO_RAILING, 0));
    EXPECT_EQ(rail.cache_block, block);
    EXPECT_EQ(rail.cache_unit, unit);
    EXPECT_EQ(std::memcmp(block, before.data(), before.size()), 0);
}

TEST_F(road_railings, the_material_is_part_0s_and_the_tunnel_takes_packet_set_2)
{
    // The cast gives both list elements the same type, which the braced list needs for its type to
    // be deduced.
    for (uint16_t railing : {uint16_t(0), ROAD_TUNNEL_RAILING}) {
        segment_t* segment = build(railed(0, 44, railing, ROAD_NO_RAILING));
        const r_proto_t* proto = segment->protos[ROAD_SLOT_RAILING_RIGHT];
        ASSERT_NE(proto, nullptr);
        EXPECT_EQ(proto->material, material("rail")->item);
        EXPECT_EQ(proto->parameter_packets, segment_packet_set(railing == ROAD_TUNNEL_RAILING ? 2 : 0));
    }
}

TEST_F(road_railings, a_terrain_strip_carries_the_right_railing_only)
{
    // 30 m in 4 m steps: 8 steps; start, 6 centres and end: 4 + 18 + 6 visible vertices,
    // 3 + 24 + 5 collision ones.
    road_item_u* road = railed(0, 30, 0, 0, ROAD_TERRAIN);
    road->sides[0].quad_count = 2;
    segment_t* segment = build(road);
    EXPECT_EQ(segment->kind, uint32_t(SEGMENT_TERRAIN));
    EXPECT_EQ(counts(segment), (std::vector<uint32_t>{28, 30, 0, 0, 32, 42, 0, 0}));
    EXPECT_NE(segment->protos[ROAD_SLOT_RAILING_RIGHT], nullptr);
    // Two quads across and 8 steps along make a grid of 3 * 9 = 27 vertices.
    EXPECT_EQ(segment->vertex_counts[SEGMENT_TERRAIN_SLOT], 27u);
    // Without the road's width the railing stands at the curve plus its x.
    EXPECT_NEAR(segment->vertex_data[ROAD_SLOT_RAILING_RIGHT][0].position.z, 4.0f, EPS);
    // The railing's indices follow the terrain's 6 q n behind all the vertices.
    const segment_vertex_t* vertices_end = segment->vertex_data[SEGMENT_TERRAIN_SLOT] + 27 + 28 + 32;
    EXPECT_EQ(segment->index_data[ROAD_SLOT_RAILING_RIGHT],
              reinterpret_cast<const uint16_t*>(vertices_end) + 6 * 2 * 8);
    EXPECT_EQ(log.count(), 0u);
}

TEST_F(road_railings, a_side_without_a_usable_railing_is_left_out_with_one_error)
{
    struct case_t {
        const char* name;
        uint16_t railing;
        const char* message;
    };
    const case_t cases[] = {
        {"outside the list", 40, "railing 40 of its left side is outside the 19 railings; that side has no railing"},
        {"no model", 2, "railing 2 of its left side has no model; that side has no railing"},
        {"a missing part", 1, "railing 1 of its left side has no part \"start15m\"; that side has no railing"},
    };
    for (const case_t& c : cases) {
        // Emptied for each case, so that the count of 1 below belongs to this road alone.
        log.clear();
        road_item_u* road = railed(0, 44, 0, c.railing);
        // Built twice on purpose: the second build leaves the side out as well but must not log
        // the error again.
        build(road);
        segment_t* segment = build(road);
        EXPECT_EQ(segment->vertex_counts[ROAD_SLOT_RAILING_LEFT], 0u) << c.name;
        EXPECT_EQ(segment->vertex_counts[ROAD_SLOT_RAILING_COLLISION_LEFT], 0u) << c.name;
        EXPECT_EQ(segment->vertex_counts[ROAD_SLOT_RAILING_RIGHT], 13u) << c.name << ": the other side keeps its own";
        EXPECT_EQ(log.count(), 1u) << c.name;
        EXPECT_TRUE(log.contains(c.message)) << c.name;
    }
}

}  // namespace
}  // namespace zelvo
