// The road surface segment: its slots, indices, colours, materials, packet sets, spheres,
// the transition piece, the hand-off to the segment cache and the build's faults.
#include <cmath>
#include <vector>

#include "game/management/resource_server_unit.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/road_surface_build.h"
#include "game/world/roads/road_surface_sizes.h"
#include "game/world/roads/tests/road_segment_world.h"
#include "game/world/segments/blend_materials.h"
#include "zxshared/effect/effect_registry.h"
#include "zxshared/render/material.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {
namespace {

constexpr float EPS = 1e-5f;

// Calls the surface builder directly on a pooled segment, without the visibility and give-back
// steps of the road's own build, so a failed or partly built segment can still be looked at. Its
// helpers turn an absent slot or item into null, which lets the tests compare pointers without a
// check at each use.
class road_segment : public road_segment_world {
protected:
    // A pooled segment built from the road (deleted by the pool at TearDown).
    segment_t* build_into(road_item_u* road, bool expect = true)
    {
        // Each call asks the pool for a segment, even for a road built before; the faults test
        // relies on this to build the same road twice. A failed build returns its segment too, and
        // the pool keeps it until TearDown.
        segment_t* segment = world->alloc_segment();
        EXPECT_NE(segment, nullptr);
        EXPECT_EQ(build_road_surface_segment(segment, road, false), expect);
        return segment;
    }
    // Passes a null item through as null, so a test that goes on to read the material has to
    // assert on the result first.
    static const material_t* material_data(const c_item_t* item)
    {
        return item ? static_cast<const material_t*>(item->data) : nullptr;
    }
    // Null when the slot has no proto. Comparing the address is enough, because the expected sets
    // come from segment_packet_set by number.
    static const void* packet_set_of(const segment_t* segment, uint32_t slot)
    {
        return segment->protos[slot] ? segment->protos[slot]->parameter_packets : nullptr;
    }
};

// Only what varies along a flat, straight road; height, normal and colour are the same for each
// vertex and are checked inside expect_slot.
struct vertex_t {
    float x, z, u, v;
};

void expect_slot(const segment_t* segment, uint32_t slot, const std::vector<vertex_t>& expected)
{
    // The assert leaves only this helper, not the calling test, and keeps the loop below from
    // reading past a slot that came out shorter than expected.
    ASSERT_EQ(segment->vertex_counts[slot], expected.size()) << "slot " << slot;
    for (size_t k = 0; k < expected.size(); ++k) {
        const segment_vertex_t& got = segment->vertex_data[slot][k];
        EXPECT_NEAR(got.position.x, expected[k].x, EPS) << "slot " << slot << " vertex " << k;
        EXPECT_NEAR(got.position.y, 0.0f, EPS) << "slot " << slot << " vertex " << k;
        EXPECT_NEAR(got.position.z, expected[k].z, EPS) << "slot " << slot << " vertex " << k;
        EXPECT_NEAR(got.u, expected[k].u, EPS) << "slot " << slot << " vertex " << k;
        EXPECT_NEAR(got.v, expected[k].v, EPS) << "slot " << slot << " vertex " << k;
        EXPECT_NEAR(got.normal.y, 1.0f, EPS);
        EXPECT_EQ(got.colour, 0xFF808080u) << "slot " << slot << " vertex " << k;
    }
}

TEST_F(road_segment, a_straight_road_builds_its_halves_and_shoulders_with_materials_and_spheres)
{
    // 29 m gives two steps of 14.5 m, so each strip has three rows of two vertices, at x = 0, 14.5
    // and 29.
    road_item_u* road = straight(vec3_t(0, 0, 0), vec3_t(29, 0, 0));
    segment_t* segment = build_into(road);
    EXPECT_EQ(segment->kind, uint32_t(SEGMENT_ROAD));
    EXPECT_EQ(segment->item.get(), road);
    EXPECT_NEAR(segment->centre.x, 14.5f, EPS);
    // Half A is vertices 0 to 5 and half B 6 to 11. The centre line is stored twice, so u can run
    // from 0 there to 1 at either outer edge; v grows by 3 a step. In both halves the vertex with
    // the larger z comes first in its row, which keeps the triangles of both turning the same way.
    expect_slot(segment, ROAD_SLOT_SURFACE,
                {{0, 3.5f, 1, 0},
                 {0, 0, 0, 0},
                 {14.5f, 3.5f, 1, 3},
                 {14.5f, 0, 0, 3},
                 {29, 3.5f, 1, 6},
                 {29, 0, 0, 6},
                 {0, 0, 0, 0},
                 {0, -3.5f, 1, 0},
                 {14.5f, 0, 0, 3},
                 {14.5f, -3.5f, 1, 3},
                 {29, 0, 0, 6},
                 {29, -3.5f, 1, 6}});
    const std::vector<uint16_t> indices(segment->index_data[3], segment->index_data[3] + segment->index_counts[3]);
    // A quad between rows k and k + 1 is (2k, 2k+1, 2k+2) and (2k+2, 2k+1, 2k+3). Two quads make
    // 12 indices a half; half B repeats the pattern with 6 added, so no triangle crosses from one
    // half to the other.
    EXPECT_EQ(indices,
              (std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5, 6, 7, 8, 8, 7, 9, 8, 9, 10, 10, 9, 11}));
    // A shoulder is 1 m wide, outward from the surface edge at 3.5, and u changes by 1/16 over
    // that metre.
    expect_slot(segment, ROAD_SLOT_SHOULDER_RIGHT,
                {{0, 4.5f, 1, 0},
                 {0, 3.5f, 0.9375f, 0},
                 {14.5f, 4.5f, 1, 3},
                 {14.5f, 3.5f, 0.9375f, 3},
                 {29, 4.5f, 1, 6},
                 {29, 3.5f, 0.9375f, 6}});
    // Not a mirror image of the right one: u is 1 at the larger z on both sides, which here is the
    // inner edge.
    expect_slot(segment, ROAD_SLOT_SHOULDER_LEFT,
                {{0, -3.5f, 1, 0},
                 {0, -4.5f, 0.9375f, 0},
                 {14.5f, -3.5f, 1, 3},
                 {14.5f, -4.5f, 0.9375f, 3},
                 {29, -3.5f, 1, 6},
                 {29, -4.5f, 0.9375f, 6}});
    // A slot the look does not use has neither vertices nor a proto, so a null proto is how the
    // other tests tell that a slot is absent.
    for (uint32_t slot : {2u, 4u, 5u, 8u, 11u}) {
        EXPECT_EQ(segment->vertex_counts[slot], 0u) << slot;
        EXPECT_EQ(segment->protos[slot], nullptr) << slot;
    }
    EXPECT_EQ(segment->extra_proto, nullptr);

    // Slot 3 the road material; the shoulders one blend for their shared terrain shader.
    EXPECT_EQ(slot_material(segment, 3), material("road0")->item);
    // Both sides have terrain shader 0, so both shoulders must point to the very same blend item,
    // not to two equal ones.
    const c_item_t* shoulder = slot_material(segment, 0);
    ASSERT_NE(material_data(shoulder), nullptr);
    EXPECT_EQ(material_data(shoulder)->effect, r_effect_get(string(BLEND_TERRAIN_EFFECT)));
    EXPECT_EQ(slot_material(segment, 1), shoulder);
    for (uint32_t slot : {0u, 1u, 3u}) EXPECT_EQ(packet_set_of(segment, slot), segment_packet_set(1)) << slot;

    // Spheres: the box centre and the distance to its minimum corner.
    EXPECT_NEAR(segment->sphere_centres[3].x, 14.5f, EPS);
    EXPECT_NEAR(segment->sphere_centres[3].z, 0.0f, EPS);
    // The box runs from 0 to 29 and from -3.5 to 3.5, so the radius is the root of 14.5² + 3.5²,
    // about 14.92. The shoulder's box is only 1 m wide around z = 4, hence the 0.5 below.
    EXPECT_NEAR(segment->sphere_radii[3], std::sqrt(14.5f * 14.5f + 3.5f * 3.5f), EPS);
    EXPECT_NEAR(segment->sphere_centres[0].z, 4.0f, EPS);
    EXPECT_NEAR(segment->sphere_radii[0], std::sqrt(14.5f * 14.5f + 0.5f * 0.5f), EPS);

    // The build hands over the road item itself, not the segment, and enters it once.
    ASSERT_EQ(main_cache()->get_pending().count, 1u);
    EXPECT_EQ(main_cache()->get_pending().data[0], road);
    EXPECT_EQ(log.count(), 0u);
}

TEST_F(road_segment, the_left_shoulder_has_its_own_blend_for_another_terrain_shader)
{
    road_item_u* road = straight(vec3_t(0, 0, 0), vec3_t(29, 0, 0));
    // Side 1 is the left one. Changing only its shader must split the blend the two shoulders
    // shared in the test above.
    road->sides[1].terrain_shader = 1;
    segment_t* segment = build_into(road);
    EXPECT_NE(slot_material(segment, 0), slot_material(segment, 1));
    EXPECT_NE(material_data(slot_material(segment, 1))->effect, nullptr);
}

// Runs three roads through the choice of slots, then through the material and packet set each slot
// gets. The expected material follows from the same inputs as the counts, so a new case needs its
// flags, counts and slot 0 entry to agree.
TEST_F(road_segment, slots_follow_the_look_and_the_road_kind)
{
    struct case_t {
        const char* name;
        uint32_t look;
        uint32_t flags;
        uint16_t railing;
        uint16_t center_shader;
        // Expected vertex counts of slots 0, 1, 2, 4, 5 and 8 (2 steps: 6 a strip).
        uint32_t counts[6];
        const char* slot0;  // material of slot 0: a file, or "" for the shoulder blend
    };
    // The left sidewalk's size sits in the flags from bit 8 up. With the size set to none, slot 1
    // stays empty although the road is in the city.
    const uint32_t city_left_none = ROAD_CITY | (ROAD_SIDEWALK_SIZE_NONE << 8);
    // Two steps give three rows, so a strip has 6 vertices: 12 in slot 2 are two strips, 36 in
    // slots 4 and 8 are six.
    const case_t cases[] = {
        {"median and markings", 1, 0, ROAD_SIDE_NONE, 0, {6, 6, 12, 36, 6, 0}, ""},
        {"city, left without sidewalk, tunnel",
         1,
         city_left_none,
         ROAD_TUNNEL_RAILING,
         1,
         {6, 0, 12, 36, 6, 36},
         "walk1"},
        {"city, plain look", 0, ROAD_CITY, ROAD_SIDE_NONE, 1, {6, 6, 0, 0, 0, 36}, "walk1"},
    };
    for (const case_t& c : cases) {
        road_item_u* road = straight(vec3_t(0, 0, 0), vec3_t(29, 0, 0));
        road->road_type = c.look;
        road->item_flags = c.flags;
        road->sides[0].railing = c.railing;
        // The two sides get different sidewalks, so a swap of left and right would show as walk0
        // in slot 0.
        road->sides[0].sidewalk = 1;
        road->sides[1].sidewalk = 0;
        road->center_shader = c.center_shader;
        segment_t* segment = build_into(road);
        // Must stay in the order of the counts column, since the two are read with the same index.
        const uint32_t slots[6] = {0, 1, 2, 4, 5, 8};
        for (unsigned i = 0; i < 6; ++i) {
            EXPECT_EQ(segment->vertex_counts[slots[i]], c.counts[i]) << c.name << " slot " << slots[i];
            EXPECT_EQ(segment->protos[slots[i]] != nullptr, c.counts[i] != 0) << c.name << " slot " << slots[i];
        }
        // A tunnel railing on one side is enough to move the whole segment to packet set 2.
        const uint32_t set = c.railing == ROAD_TUNNEL_RAILING ? 2 : 1;
        for (uint32_t slot : {0u, 1u, 2u, 3u, 5u, 8u}) {
            if (!segment->protos[slot]) continue;
            EXPECT_EQ(packet_set_of(segment, slot), segment_packet_set(set)) << c.name << " slot " << slot;
        }
        // The markings differ from the other slots outside a tunnel: they take set 0 where the
        // rest take 1. In the tunnel they share set 2.
        if (segment->protos[4]) {
            EXPECT_EQ(packet_set_of(segment, 4), segment_packet_set(set == 2 ? 2 : 0)) << c.name;
        }
        // An empty name stands for the shoulder blend, which has no file to compare with; the
        // sidewalk cases name theirs. Slot 1 is checked only if present, as the second case has no
        // left sidewalk.
        if (*c.slot0) {
            EXPECT_EQ(slot_material(segment, 0), material(c.slot0)->item) << c.name;
            if (segment->protos[1]) {
                EXPECT_EQ(slot_material(segment, 1), material("walk0")->item) << c.name;
            }
        }
        if (segment->protos[2]) {
            // The median edges blend over the centre shader's terrain, the median is that terrain.
            EXPECT_EQ(slot_material(segment, 5), material(c.center_shader ? "t1" : "t0")->item) << c.name;
            // With centre shader 0 the median edge needs the same blend as a shoulder on terrain
            // 0, so the item is shared. In the city slot 0 holds a sidewalk instead, and the blend
            // has no shoulder to be compared with.
            if (c.center_shader == 0 && !*c.slot0) {
                EXPECT_EQ(slot_material(segment, 2), slot_material(segment, 0)) << c.name << ": the shoulder's blend";
            } else {
                EXPECT_NE(material_data(slot_material(segment, 2))->effect, nullptr) << c.name;
            }
        }
        if (segment->protos[4]) {
            EXPECT_EQ(slot_material(segment, 4), material("mark")->item) << c.name;
        }
        if (segment->protos[8]) {
            EXPECT_EQ(slot_material(segment, 8), material("kerb0")->item) << c.name;
            // The kerb tops first: strip 0, then strip 5 (vertices from 30).
            const uint16_t* k = segment->index_data[8];
            // Two steps give 12 indices a strip, so strips begin at 0, 12 and 24 in the index
            // data. Strip s starts at vertex 6s: 30 is strip 5 and 6 is strip 1.
            EXPECT_EQ(k[0], 0u);
            EXPECT_EQ(k[12], 30u) << c.name;
            EXPECT_EQ(k[24], 6u) << c.name << ": then strip 1";
        }
        EXPECT_EQ(log.count(), 0u) << c.name;
    }
}

// The piece takes over the first quad of each half when the road before has another shader, so the
// two must fit: the same corners, and no quad drawn both by the halves and by the piece.
TEST_F(road_segment, a_road_after_a_road_of_another_shader_starts_with_the_transition_piece)
{
    struct case_t {
        uint32_t first_shader, second_shader;
        bool piece;
        unsigned mask;
    };
    // The value 99 marks a mask chosen by the second road's save index, odd or even. Shader 7
    // before the joint or 8 after it gives mask 2 instead, and equal shaders give no piece.
    const case_t cases[] = {{0, 1, true, 99}, {7, 1, true, 2}, {1, 8, true, 2}, {3, 3, false, 0}};
    float x = 0;
    for (const case_t& c : cases) {
        road_item_u* first = straight(vec3_t(x, 0, 0), vec3_t(x + 29, 0, 0));
        // Starting at the first road's end node is what makes that road the predecessor. The 100 m
        // between pairs keeps the 58 m long pairs from touching.
        road_item_u* second = straight(vec3_t(x + 29, 0, 0), vec3_t(x + 58, 0, 0), first->get_node(1));
        x += 100;
        first->road_shader = c.first_shader;
        second->road_shader = c.second_shader;
        segment_t* segment = build_into(second);
        EXPECT_EQ(segment->extra_proto != nullptr, c.piece) << c.first_shader << " " << c.second_shader;
        if (!c.piece) {
            EXPECT_EQ(segment->index_counts[3], 24u);
            EXPECT_EQ(segment->vertex_counts[11], 0u);
            continue;
        }
        // Of 24 indices each half gives up 6. The vertices stay where they were, which is why half
        // B can still be read from vertex 6 below.
        EXPECT_EQ(segment->index_counts[3], 12u) << "each half loses its first quad";
        ASSERT_EQ(segment->vertex_counts[11], 8u);
        const segment_vertex_t* piece = segment->vertex_data[11];
        const segment_vertex_t* halves = segment->vertex_data[3];
        // The piece has four vertices from each half: 0 to 3 match half A's first two rows, 4 to 7
        // match half B's, stored from 6 in the surface slot.
        for (unsigned k = 0; k < 4; ++k) {
            EXPECT_NEAR(piece[k].position.z, halves[k].position.z, EPS);
            EXPECT_NEAR(piece[4 + k].position.z, halves[6 + k].position.z, EPS);
            EXPECT_EQ(piece[k].colour, 0xFF808080u);
        }
        EXPECT_EQ(std::vector<uint16_t>(segment->index_data[11], segment->index_data[11] + 12),
                  (std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}));
        EXPECT_EQ(segment->index_data[3][0], 2u) << "half A starts at its second quad";
        // The piece's proto is held apart from the slot array, so slot_material cannot find it.
        const c_item_t* item = segment->extra_proto->material;
        ASSERT_NE(material_data(item), nullptr);
        EXPECT_EQ(material_data(item)->effect, r_effect_get(string(BLEND_TRANSITION_EFFECT)));
        // Worked out from the road's save index, not fixed, so the expectation still holds if
        // items are added to the world before this pair.
        const unsigned expected_mask = c.mask == 99 ? (second->save_index & 1) : c.mask;
        EXPECT_EQ(material_data(item)->textures[1], mask(expected_mask)) << c.first_shader << " " << c.second_shader;
        EXPECT_EQ(segment->extra_proto->parameter_packets, segment_packet_set(1));
    }
    // The piece takes the tunnel's packet set too.
    road_item_u* first = straight(vec3_t(0, 0, 50), vec3_t(29, 0, 50));
    road_item_u* second = straight(vec3_t(29, 0, 50), vec3_t(58, 0, 50), first->get_node(1));
    second->road_shader = 1;
    // The railing is on the left here, where the look test has it on the right: either side moves
    // the segment to the tunnel's set.
    second->sides[1].railing = ROAD_TUNNEL_RAILING;
    segment_t* segment = build_into(second);
    ASSERT_NE(segment->extra_proto, nullptr);
    EXPECT_EQ(segment->extra_proto->parameter_packets, segment_packet_set(2));
}

TEST_F(road_segment, faults_fail_the_build_or_leave_the_slot_without_material_reported_once)
{
    // A road type past the looks fails.
    road_item_u* lost = straight(vec3_t(0, 0, 0), vec3_t(29, 0, 0));
    // The fixture defines looks 0 and 1, so 2 is the first value past the end. Building twice and
    // counting one message shows that a repeated fault is reported only once.
    lost->road_type = 2;
    build_into(lost, false);
    build_into(lost, false);
    EXPECT_EQ(log.count(), 1u);
    EXPECT_TRUE(log.contains("road type 2 is outside the 2 road looks"));
    log.clear();

    // A road whose markings would pass 65,535 vertices: 6 strips of 2 n + 2 vertices.
    road_item_u* long_road = straight(vec3_t(0, 0, 100), vec3_t(82000, 0, 100));
    // The markings come with look 1. Their 6 (2n + 2) vertices first pass 65,535 at n = 5,461,
    // with 65,544, so 82 km is long enough if a step is about 15 m.
    long_road->road_type = 1;
    build_into(long_road, false);
    build_into(long_road, false);
    EXPECT_EQ(log.count(), 1u);
    EXPECT_TRUE(log.contains("more than 16-bit indices reach"));
    log.clear();

    // A road shader past the materials: slot 3 (and the kerbs) draw without material.
    road_item_u* unshaded = straight(vec3_t(0, 0, 200), vec3_t(29, 0, 200));
    // The materials are numbered 0 to 8, so 9 is the first past the end. Unlike the two faults
    // above, this one lets the build succeed; the city flag is there to bring in the kerbs, whose
    // material is chosen by the same shader.
    unshaded->road_shader = 9;
    unshaded->item_flags = ROAD_CITY;
    segment_t* segment = build_into(unshaded);
    // Needed before the next check, because slot_material answers null for a missing proto too;
    // here the slot must exist and lack only its material.
    ASSERT_NE(segment->protos[3], nullptr);
    EXPECT_EQ(slot_material(segment, 3), nullptr);
    EXPECT_EQ(slot_material(segment, 8), nullptr);
    // Two slots without material over two builds still leave a single message.
    build_into(unshaded);
    EXPECT_EQ(log.count(), 1u);
    EXPECT_TRUE(log.contains("road material 9 is outside the 9 road materials"));
    log.clear();

    // A terrain shader past the list: the shoulder blend cannot be made.
    road_item_u* bare = straight(vec3_t(0, 0, 300), vec3_t(29, 0, 300));
    // Only the right side is out of range, so the left shoulder must still get its blend: one
    // side's fault does not spread to the other.
    bare->sides[0].terrain_shader = 5;
    segment = build_into(bare);
    EXPECT_EQ(slot_material(segment, 0), nullptr);
    EXPECT_NE(slot_material(segment, 1), nullptr);
    EXPECT_TRUE(log.contains("terrain material 5 is outside the 2 terrain materials"));
}

}  // namespace
}  // namespace zelvo
