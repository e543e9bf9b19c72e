// The terrain strips beside roads: their rows, profiles, noise, start blends and walls,
// terrain-only roads, and the faults of quad counts and profile indices.
#include <cstring>
#include <vector>

#include "game/management/resource_server_unit.h"
#include "game/management/value_noise.h"
#include "game/world/network/node_item.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/road_surface_build.h"
#include "game/world/roads/road_terrain.h"
#include "game/world/roads/tests/road_segment_world.h"
#include "game/world/segments/seams.h"
#include "game/world/segments/segment.h"
#include "zxcore/math/scalar.h"

namespace zelvo {
namespace {

// Builds whole terrain segments and reads heights, positions and counts back from their terrain
// slot. The fixture replaces the terrain profiles with three simple ones and clears the noise
// table, so that a column's height is the plain profile value unless a test adds noise, a blend or
// a city's rise. Most tests make a road with right_strip, pass it to build and look up vertices
// with at, which knows the right grid only; the left grid and the wall bands are indexed by hand.
constexpr float EPS = 1e-4f;

class road_terrain : public road_segment_world {
protected:
    void SetUp() override
    {
        road_segment_world::SetUp();
        // Profiles: 0 heights 1 and 2 at entries 1 and 2, steps 5; 1 all heights 3, steps
        // 5; 2 a rising one whose last entry is 7.
        delete[] data()->terrain_profiles.data;
        // The world data takes over this array in place of the one just freed, so it has to come
        // from new[] as well.
        data()->terrain_profiles.data = new terrain_profile_t[3];
        // With three profiles, index 3 is the first one past the list, which the test of the bad
        // index relies on.
        data()->terrain_profiles.count = 3;
        for (unsigned k = 0; k < TERRAIN_PROFILE_VALUES; ++k) {
            terrain_profile_t* p = data()->terrain_profiles.data;
            p[0].heights[k] = k == 0 ? 0.0f : (k == 1 ? 1.0f : 2.0f);
            p[1].heights[k] = 3.0f;
            p[2].heights[k] = k == TERRAIN_PROFILE_VALUES - 1 ? 7.0f : 0.0f;
            p[0].steps[k] = p[1].steps[k] = 5.0f;
            p[2].steps[k] = 1.0f;
        }
        table_a = const_cast<float*>(noise_table_a());
        ASSERT_NE(table_a, nullptr);
        // Zero noise makes the expected heights exact. The table is shared, so a test writes its
        // own entries after this point.
        std::memset(table_a, 0, sizeof(float) * NOISE_TABLE_SIZE * NOISE_TABLE_SIZE);
    }

    // A road whose right side has q quads of profile 0 and whose left side has none.
    road_item_u* right_strip(const vec3_t& a, const vec3_t& b, uint16_t q, uint32_t flags, node_item_u* start = nullptr)
    {
        road_item_u* road = straight(a, b, start);
        road->sides[0].quad_count = q;
        // Without a left grid the terrain slot holds the right grid alone, and its vertex count is
        // (q + 1) times the number of rows.
        road->sides[1].quad_count = 0;
        road->item_flags = flags;
        return road;
    }

    segment_t* build(road_item_u* road)
    {
        segment_t* segment = world->alloc_segment();
        // Terrain-only roads have a build function of their own; the flag that the test put on the
        // road decides which one runs.
        const bool built = (road->item_flags & ROAD_TERRAIN) ? build_road_terrain_segment(segment, road, false)
                                                             : build_road_surface_segment(segment, road, false);
        EXPECT_TRUE(built);
        // The build functions are called directly here, so the road has to be given its segment by
        // hand.
        road->segment = segment;
        return segment;
    }

    static const segment_vertex_t& at(const segment_t* segment, uint32_t q, uint32_t row, uint32_t column)
    {
        // The right grid comes first in the slot, row after row with q + 1 vertices each. q must
        // be the number of quads really built, which is 64 for a road that asks for more.
        return segment->vertex_data[SEGMENT_TERRAIN_SLOT][row * (q + 1) + column];
    }

    float* table_a = nullptr;
};

// Without step flags a step is 4 m and the count is rounded to the nearest: 1.9 / 4 = 0.475 gives
// 0, 2 / 4 = 0.5 gives 1 and 10 / 4 = 2.5 gives 3. With 0x400 a road needs 8 m to get its first
// step.
TEST_F(road_terrain, terrain_step_counts_follow_the_step_of_the_flags)
{
    struct case_t {
        float length;
        uint32_t flags;
        uint32_t steps;
    };
    const case_t cases[] = {
        {1.9f, 0, 0},       {2.0f, 0, 1},      {10.0f, 0, 3},        {7.9f, 0x400, 0},
        {8.0f, 0x400, 1},   {33.0f, 0xC00, 3}, {5.9f, 0x800, 0},     {6.0f, 0x800, 1},
        {25.0f, 0x800, 3},
    };
    for (const case_t& c : cases) {
        road_item_u* road = add_road();
        road->length = c.length;
        road->item_flags = ROAD_TERRAIN | c.flags;
        EXPECT_EQ(terrain_step_count(*road), c.steps) << c.length << " m, flags " << c.flags;
    }
    road_item_u* short_strip = right_strip(vec3_t(0, 0, 0), vec3_t(1.9f, 0, 0), 2, ROAD_TERRAIN);
    segment_t* segment = world->alloc_segment();
    // The strip has 2 quads across but 0 steps along, so the missing length alone makes the build
    // return false.
    EXPECT_FALSE(build_road_terrain_segment(segment, short_strip, false)) << "no rows, no build";
}

// Column 0 stands at 4.5, the half width 3.5 plus the 1 m shoulder, and each profile step adds 5
// m, giving z 4.5, 9.5 and 14.5 at heights 0, 1 and 2. One step means 2 rows of 3 vertices and 2
// quads, hence 6 vertices and 12 indices.
TEST_F(road_terrain, rows_run_out_from_the_road_edge_by_the_profile)
{
    // Noise power 2 on the right: no noise. 15 m: one step.
    road_item_u* road = right_strip(vec3_t(0, 0, 0), vec3_t(15, 0, 0), 2, 0x8);
    segment_t* segment = build(road);
    ASSERT_EQ(segment->vertex_counts[SEGMENT_TERRAIN_SLOT], 6u);
    ASSERT_NE(segment->protos[SEGMENT_TERRAIN_SLOT], nullptr);
    EXPECT_EQ(slot_material(segment, SEGMENT_TERRAIN_SLOT), material("t0")->item);
    EXPECT_EQ(segment->index_counts[SEGMENT_TERRAIN_SLOT], 12u);
    for (uint32_t row = 0; row <= 1; ++row) {
        for (uint32_t j = 0; j <= 2; ++j) {
            const segment_vertex_t& v = at(segment, 2, row, j);
            EXPECT_NEAR(v.position.x, 15.0f * row, EPS) << row << "," << j;
            EXPECT_NEAR(v.position.z, 4.5f + 5.0f * j, EPS) << row << "," << j;
            EXPECT_NEAR(v.position.y, float(j), EPS) << row << "," << j;
            EXPECT_EQ(v.colour, 0xFF808080u);
            EXPECT_GT(v.normal.y, 0.0f) << "the right grid faces up";
        }
    }
    EXPECT_EQ(log.count(), 0u);
}

// A position halfway between two entries goes to the even one: 3.5 to 4, but 18.5 to 18. The
// entries of 5.0 at x 3 and 19 would lift a row by metres if it were rounded the other way, and
// the values at columns 0 and 1 show that these ignore the table. At full strength column 2
// becomes 2 + 1.5 * 0.4 = 2.6 in row 0 and 2 - 1.5 * 0.2 = 1.7 in row 1.
TEST_F(road_terrain, noise_moves_columns_from_two_by_the_table_at_the_rounded_position)
{
    // Rows at x 3.5 (rounds to 4) and 18.5 (to 18); columns at z 4.5 (4), 9.5 (10), 14.5 (14).
    const auto set = [&](int x, int z, float value) { table_a[x * NOISE_TABLE_SIZE + z] = value; };
    set(4, 4, 0.9f);
    set(4, 10, 0.7f);
    set(4, 14, 0.4f);
    set(18, 14, -0.2f);
    set(3, 14, 5.0f);
    set(19, 14, 5.0f);
    road_item_u* road = right_strip(vec3_t(3.5f, 0, 0), vec3_t(18.5f, 0, 0), 2, 0);
    segment_t* segment = build(road);
    EXPECT_NEAR(at(segment, 2, 0, 0).position.y, 0.0f, EPS) << "column 0 keeps its height";
    EXPECT_NEAR(at(segment, 2, 0, 1).position.y, 1.0f, EPS) << "column 1 has no noise";
    EXPECT_NEAR(at(segment, 2, 0, 2).position.y, 2.0f + 1.5f * 0.4f, EPS);
    EXPECT_NEAR(at(segment, 2, 1, 2).position.y, 2.0f - 1.5f * 0.2f, EPS);

    road->item_flags = 0x4;  // reduced noise on the right
    segment = build(road);
    // The reduced strength gives 2 + 0.85 * 0.4 = 2.34.
    EXPECT_NEAR(at(segment, 2, 0, 2).position.y, 2.0f + 0.85f * 0.4f, EPS);
}

// Bits 6 and 7 choose how many rows the blend takes. Row i is mixed with the share i / rows, so
// with 16 rows, row 8 is halfway, row 15 still has a trace of the start profile and row 16 is the
// first on the road's own. 100 m in half steps of 5 m give 21 rows, enough for the longest blend.
TEST_F(road_terrain, a_road_after_a_road_blends_from_its_profile_over_the_transition_rows)
{
    struct case_t {
        uint32_t code;
        uint32_t rows;
    };
    for (const case_t& c : {case_t{0, 16}, case_t{1, 8}, case_t{2, 4}}) {
        road_item_u* before = right_strip(vec3_t(-50, 0, 0), vec3_t(0, 0, 0), 2, 0x8 | ROAD_HALF_STEP);
        // Profile 1 is 3 m high everywhere, so column 1 must fall from 3 to the 1 m of the road's
        // own profile.
        before->sides[0].terrain_profile = 1;
        road_item_u* road = right_strip(vec3_t(0, 0, 0), vec3_t(100, 0, 0), 2, 0x8 | ROAD_HALF_STEP | (c.code << 6),
                                        before->get_node(1));
        segment_t* segment = build(road);
        ASSERT_EQ(segment->vertex_counts[SEGMENT_TERRAIN_SLOT], 3u * 21u);
        EXPECT_NEAR(at(segment, 2, 0, 1).position.y, 3.0f, EPS) << c.code << ": row 0 on the start profile";
        const uint32_t half = c.rows / 2;
        EXPECT_NEAR(at(segment, 2, half, 1).position.y, lerp_smooth(3.0f, 1.0f, 0.5f), EPS) << c.code;
        EXPECT_NEAR(at(segment, 2, c.rows - 1, 1).position.y,
                    lerp_smooth(3.0f, 1.0f, float(c.rows - 1) / float(c.rows)), EPS)
            << c.code;
        EXPECT_NEAR(at(segment, 2, c.rows, 1).position.y, 1.0f, EPS) << c.code << ": own profile from then on";
        EXPECT_NEAR(at(segment, 2, 20, 2).position.y, 2.0f, EPS) << c.code;
        road->segment = nullptr;
        before->segment = nullptr;
    }
}

TEST_F(road_terrain, city_roads_raise_the_strip_and_the_quad_count_stops_at_64)
{
    // The sidewalk's rise of 0.2 m carries over to the strip, which starts at the sidewalk's outer
    // edge.
    road_item_u* city = right_strip(vec3_t(0, 0, 0), vec3_t(15, 0, 0), 2, 0x8 | ROAD_CITY);
    segment_t* segment = build(city);
    // The 8 m sidewalk and its kerb: the outer edge 3.5 + 9 m out.
    EXPECT_NEAR(at(segment, 2, 0, 0).position.z, 12.5f, EPS);
    EXPECT_NEAR(at(segment, 2, 0, 0).position.y, 0.2f, EPS);

    // The limit itself, one more and the largest value of the field all give 64 quads, which are
    // 65 columns in each of the 2 rows.
    for (uint16_t q : {uint16_t(64), uint16_t(65), uint16_t(0xFFFF)}) {
        road_item_u* wide = right_strip(vec3_t(0, 0, 30), vec3_t(15, 0, 30), q, 0x8);
        // Only the last entry of this profile is not 0. Column 64 lies one past the profile's
        // entries, so a height of 7 there shows that the last entry is used again and nothing
        // beyond it is read.
        wide->sides[0].terrain_profile = 2;
        segment = build(wide);
        ASSERT_EQ(segment->vertex_counts[SEGMENT_TERRAIN_SLOT], 65u * 2u) << q;
        EXPECT_EQ(segment->index_counts[SEGMENT_TERRAIN_SLOT], 6u * 64u) << q;
        EXPECT_NEAR(at(segment, 64, 0, 63).position.y, 7.0f, EPS) << "entry 63";
        EXPECT_NEAR(at(segment, 64, 0, 64).position.y, 7.0f, EPS) << "column 64 takes the last entry";
        wide->segment = nullptr;
    }
    EXPECT_EQ(log.count(), 0u);
}

// The right strip has a column 3, at z 4.5 + 3 * 5 = 19.5 and height 2, and its wall follows that
// column from y -30 to 34. The left strip ends at column 2, so its wall stands at a fixed 8 m from
// the strip's start, z -4.5 - 8 = -12.5.
TEST_F(road_terrain, walls_stand_at_column_3_or_8_m_out)
{
    road_item_u* road = right_strip(vec3_t(0, 0, 0), vec3_t(15, 0, 0), 4, 0x8);
    road->sides[1].quad_count = 2;
    segment_t* segment = build(road);
    // The wall band is kept in the entry just after the segment's protos, with two vertices per
    // row, bottom then top. The right wall's 2 rows take vertices 0 to 3, so the left wall starts
    // at 4.
    const segment_vertex_t* band = segment->vertex_data[segment->proto_count];
    ASSERT_NE(band, nullptr);
    for (uint32_t row = 0; row <= 1; ++row) {
        const segment_vertex_t& column3 = at(segment, 4, row, 3);
        EXPECT_NEAR(band[2 * row].position.z, column3.position.z, EPS);
        EXPECT_NEAR(band[2 * row].position.y, column3.position.y - 32.0f, EPS);
        EXPECT_NEAR(band[2 * row + 1].position.y, column3.position.y + 32.0f, EPS);
        // The left strip of 2 quads: 8 m beyond its start at z -4.5.
        EXPECT_NEAR(band[4 + 2 * row].position.z, -12.5f, EPS) << row;
        EXPECT_NEAR(band[4 + 2 * row + 1].position.y, 32.0f, EPS) << row;
        EXPECT_NEAR(band[4 + 2 * row].position.x, 15.0f * row, EPS) << row;
    }
    // The left grid follows the right one and faces up too.
    const segment_vertex_t& left = segment->vertex_data[SEGMENT_TERRAIN_SLOT][5 * 2 + 1];
    // The right grid has 5 columns in 2 rows, so vertex 10 + 1 is column 1 of the left grid's
    // first row, at -4.5 - 5.
    EXPECT_NEAR(left.position.z, -9.5f, EPS);
    EXPECT_GT(left.normal.y, 0.0f);
}

// A bad index must not fail the build: the left side gets no vertices and the right grid keeps its
// 3 * 2.
TEST_F(road_terrain, a_profile_past_the_list_leaves_its_side_bare_with_one_error)
{
    road_item_u* road = right_strip(vec3_t(0, 0, 0), vec3_t(15, 0, 0), 2, 0);
    road->sides[1].quad_count = 3;
    road->sides[1].terrain_profile = 3;
    segment_t* segment = build(road);
    EXPECT_EQ(segment->vertex_counts[SEGMENT_TERRAIN_SLOT], 6u) << "the right side only";
    // The second build of the same road meets the same bad index, and the count of 1 below shows
    // that it is not reported again.
    build(road);
    EXPECT_EQ(log.count(), 1u);
    EXPECT_TRUE(log.contains("terrain profile 3 of its left side is outside the 3 terrain profiles"));
}

// Goes through build_segments, which attaches the segment to the road itself. 10 / 4 = 2.5 rounds
// to 3 steps, so there are 4 rows of 3 columns, 3.33 m apart. With no road surface to clear,
// column 0 lies on the curve at z 0 and column 2 at 10.
TEST_F(road_terrain, terrain_roads_build_the_right_strip_from_the_curve)
{
    // 10 m in steps of 4 m: 3 rows.
    road_item_u* road = right_strip(vec3_t(0, 0, 0), vec3_t(10, 0, 0), 2, ROAD_TERRAIN | 0x8);
    // A left strip is asked for on purpose: the vertex count below has room for the right one
    // only, so a terrain road ignores this field.
    road->sides[1].quad_count = 5;
    road->build_segments(false);
    segment_t* segment = road->segment;
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(segment->kind, uint32_t(SEGMENT_TERRAIN));
    EXPECT_TRUE(segment->is_visible());
    ASSERT_EQ(segment->vertex_counts[SEGMENT_TERRAIN_SLOT], 3u * 4u) << "no left strip";
    for (uint32_t slot = 0; slot < SEGMENT_TERRAIN_SLOT; ++slot) EXPECT_EQ(segment->vertex_counts[slot], 0u);
    for (uint32_t row = 0; row <= 3; ++row) {
        EXPECT_NEAR(at(segment, 2, row, 0).position.z, 0.0f, EPS) << "rows start on the curve";
        EXPECT_NEAR(at(segment, 2, row, 0).position.x, 10.0f * float(row) / 3.0f, 1e-3f);
        EXPECT_NEAR(at(segment, 2, row, 2).position.z, 10.0f, EPS);
    }
    // The finished segment waits once in the main cache's pending list; a second entry would mean
    // it was queued twice.
    EXPECT_EQ(main_cache()->get_pending().count, 1u);
    EXPECT_EQ(log.count(), 0u);
}

}  // namespace
}  // namespace zelvo
