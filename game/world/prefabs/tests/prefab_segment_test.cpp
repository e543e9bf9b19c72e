// The prefab segment: its counts and block, the model moved into world space, the terrain
// strips and the boundary band, the faults of the per-exit settings, and the editor's view
// of the walls.
#include <memory>
#include <vector>

#include "game/management/resource_server_unit.h"
#include "game/management/value_noise.h"
#include "game/render/support/debug_lines.h"
#include "game/world/network/node_item.h"
#include "game/world/prefabs/prefab_desc_view.h"
#include "game/world/prefabs/prefab_segment.h"
#include "game/world/prefabs/tests/prefab_segment_world.h"
#include "game/world/roads/road_flags.h"
#include "game/world/segments/segment.h"

namespace zelvo {
namespace {

// Builds prefab segments from small text models and descriptors, then compares the raw vertex,
// index and band arrays with values worked out by hand. A test usually sets a terrain profile,
// adds a prefab, changes its per-exit settings and calls the fixture's build helper, which hangs
// the segment on the prefab. Proto 0 is the model's piece, the protos after it are the terrain
// strips in slot order, and the entry of vertex_data past the last proto is the boundary band.
// Before a prefab is built again, its segment is freed and its pointer cleared.
constexpr float EPS = 1e-4f;

bool near(const vec3_t& a, const vec3_t& b)
{
    return length(a - b) < EPS;
}

// The table is indexed by whole metres, so positions are rounded to the nearest integer. The tests
// use it to work out the height a noisy strip vertex should have.
float noise_at(float x, float z)
{
    return noise_table_lookup(noise_table_a(), int32_t(std::nearbyint(x)), int32_t(std::nearbyint(z)));
}

class prefab_segment : public prefab_segment_world {
protected:
    void SetUp() override
    {
        prefab_segment_world::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so it has to be
        // checked here before the world is used.
        if (HasFatalFailure()) return;
        set_prefab(two_way_model(), two_way());
        debug_lines_clear();
    }
    // A stand-alone build of the prefab (the segment the prefab's own).
    segment_t* built(prefab_item_u* prefab, bool preview = false)
    {
        // The prefab's pointer is overwritten, so a caller that builds twice must free the earlier
        // segment first. The result is tested with EXPECT because ASSERT cannot be used in a
        // function that returns a value.
        prefab->segment = world->alloc_segment();
        EXPECT_TRUE(build_prefab_segment(prefab->segment, prefab, preview));
        return prefab->segment;
    }
    // Heights 0, 1, 2, ... and steps of 4 m.
    void sloped_profile()
    {
        // Row i ends up 4 * i metres out from the edge and i times the exit's profile_coef high.
        // With a coefficient of 2, row 2 is 8 m out and 4 m up.
        float heights[TERRAIN_PROFILE_VALUES], steps[TERRAIN_PROFILE_VALUES];
        for (unsigned i = 0; i < TERRAIN_PROFILE_VALUES; ++i) {
            heights[i] = float(i);
            steps[i] = 4.0f;
        }
        set_profile(heights, steps, TERRAIN_PROFILE_VALUES);
    }
};

TEST_F(prefab_segment, strip_counts_by_exit_and_the_block_they_need)
{
    // Exits with 3, 0, 2 and 3 edge points.
    prefab_desc_spec_t spec = two_way();
    spec.exits.push_back(spec.exits[0]);
    spec.exits.push_back(spec.exits[0]);
    spec.edge_points = {vec3_t(-5, 0, 0), vec3_t(-5, 0, 10), vec3_t(-5, 0, 20), vec3_t(5, 0, 20), vec3_t(5, 0, 0)};
    spec.edge_normals.assign(5, vec3_t(0, 1, 0));
    // Exits 0 and 3 share edge points 0 to 2, while exit 2 takes points 3 and 4. Ranges may
    // overlap, since each strip gets vertices of its own.
    const uint32_t firsts[4] = {0, 0, 3, 0}, counts[4] = {3, 0, 2, 3};
    for (unsigned e = 0; e < 4; ++e) {
        spec.exits[e].first_edge_point = firsts[e];
        spec.exits[e].edge_point_count = counts[e];
    }
    set_prefab(two_way_model(), spec);
    prefab_item_u* prefab = add_prefab(vec3_t(0, 0, 0));
    prefab->terrain[0] = 4;
    prefab->terrain[1] = 4;  // no edge points
    prefab->terrain[2] = 0;  // no quads
    prefab->terrain[3] = 200;
    struct case_t {
        uint32_t vertices, indices, rows;
    };
    // A strip has points * (rows + 1) vertices and (points - 1) * rows * 6 indices. Exit 0 has 3
    // points and 4 rows, giving 3 * 5 = 15 vertices and 2 * 4 * 6 = 48 indices. The 200 quads
    // asked of exit 3 are cut to 63 rows, which makes 64 vertices per point. Exit 1 lacks points
    // and exit 2 lacks quads, so both come out as zero in every count, rows included.
    const case_t expected[4] = {{15, 48, 4}, {0, 0, 0}, {0, 0, 0}, {64 * 3, 2 * 63 * 6, 63}};
    const std::unique_ptr<prefab_desc_view_t> view = prefab->open_descriptor();
    ASSERT_TRUE(view);
    prefab_counts_t counted;
    prefab_count_strips(prefab, *view, data(), &counted);
    for (unsigned k = 0; k < 4; ++k) {
        EXPECT_EQ(counted.strips[k].vertex_count(), expected[k].vertices) << k;
        EXPECT_EQ(counted.strips[k].index_count(), expected[k].indices) << k;
        EXPECT_EQ(counted.strips[k].rows, expected[k].rows) << k;
    }
    EXPECT_EQ(counted.band, 6u + 6u) << "two w per strip";

    segment_t* segment = built(prefab);
    // One proto for the model's piece and one for each of the four exits. Empty strips keep their
    // place, so strip k is found at 1 + k whatever the others hold.
    ASSERT_EQ(segment->proto_count, 1u + 4u);
    EXPECT_EQ(segment->kind, uint32_t(SEGMENT_PREFAB));
    for (unsigned k = 0; k < 4; ++k) {
        EXPECT_EQ(segment->vertex_counts[1 + k], expected[k].vertices) << k;
        EXPECT_EQ(segment->index_counts[1 + k], expected[k].indices) << k;
        EXPECT_EQ(segment->protos[1 + k] != nullptr, expected[k].vertices != 0) << "an empty strip has no proto";
    }
    EXPECT_NE(segment->vertex_data[segment->proto_count], nullptr) << "the band";
    // The block: the tables with the band, then each proto's vertices and indices (the
    // piece's three indices padded to four bytes).
    const size_t tables = segment_layout_block(nullptr, nullptr, 5, 12);
    // A vertex takes 36 bytes and an index 2. The piece has 3 vertices and its 6 bytes of indices
    // are padded to 8; the strips add 15 + 192 vertices and 48 + 756 indices. That is 7560 + 8 +
    // 1608 = 9176 bytes behind the tables.
    const size_t bytes = tables + 36 * (3 + 15 + 192) + 8 + 2 * (48 + 756);
    const auto* end = reinterpret_cast<const uint8_t*>(segment->index_data[4] + segment->index_counts[4]);
    EXPECT_EQ(size_t(end - static_cast<const uint8_t*>(segment->block)), bytes);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(segment->vertex_data[segment->proto_count]),
              static_cast<const uint8_t*>(segment->block) + tables - 36 * 12)
        << "the band right behind the tables";
}

TEST_F(prefab_segment, the_vis_part_moves_into_world_space_with_its_own_alpha)
{
    prefab_item_u* prefab = add_prefab(vec3_t(100, 0, 0), 90);
    segment_t* segment = built(prefab);
    ASSERT_EQ(segment->proto_count, 3u);
    ASSERT_EQ(segment->vertex_counts[0], 3u);
    const segment_vertex_t& vertex = segment->vertex_data[0][0];
    // A turn of 90 degrees carries local +x to world -z and local +z to world +x. The same turn
    // puts the second node 20 m along x, which the centre below relies on.
    EXPECT_TRUE(near(vertex.position, vec3_t(100, 0, -1)));
    EXPECT_TRUE(near(vertex.normal, vec3_t(0, 0, -1)));
    EXPECT_EQ(vertex.colour, 0x64808080u) << "the noise grey with the piece's alpha";
    EXPECT_FLOAT_EQ(vertex.u, 0.5f);
    EXPECT_FLOAT_EQ(vertex.v, 0.25f);
    ASSERT_EQ(segment->index_counts[0], 3u);
    EXPECT_EQ(segment->index_data[0][0], 0u);
    EXPECT_EQ(segment->index_data[0][1], 2u);
    EXPECT_EQ(segment->index_data[0][2], 1u);
    EXPECT_TRUE(near(segment->sphere_centres[0], vec3_t(100, 0, -1)));
    EXPECT_FLOAT_EQ(segment->sphere_radii[0], 2.0f);
    EXPECT_NE(segment->protos[0], nullptr);
    EXPECT_EQ(segment->item.get(), prefab);
    EXPECT_TRUE(near(segment->centre, vec3_t(110, 0, 0))) << "the mean of the nodes at (100, 0, 0) and (120, 0, 0)";
}

TEST_F(prefab_segment, a_model_without_vis_allocates_nothing)
{
    set_prefab("part coll\npiece 0\n  quad 1 1\nend\nlook default /m/t0.mat\nvariant default\n", two_way());
    prefab_item_u* prefab = add_prefab(vec3_t(0, 0, 0));
    segment_t* segment = world->alloc_segment();
    // The build reports failure before it takes a block, so the segment is left as it was
    // allocated.
    EXPECT_FALSE(build_prefab_segment(segment, prefab, false));
    EXPECT_EQ(segment->block, nullptr);
    EXPECT_TRUE(log.contains("Part 'vis' not found in prefab " + descriptor_path()));
}

TEST_F(prefab_segment, strip_rows_rise_by_the_profile_with_the_roads_noise)
{
    sloped_profile();
    prefab_item_u* prefab = add_prefab(vec3_t(0, 0, 0), 0, 2);
    prefab->profile_coef[0] = 2.0f;
    node_item_u* first = prefab->get_node(0);
    node_item_u* second = prefab->get_node(1);
    ASSERT_TRUE(first && second);
    // If the noise were zero at these two places, the cases below would give the same heights for
    // any amplitude and prove nothing.
    ASSERT_NE(noise_at(-13, 0), 0.0f);
    ASSERT_NE(noise_at(-13, 20), 0.0f);

    // Roads leaving both nodes; the strip of slot 0 takes A from the road at node 0 (its
    // left side's noise bits 0 and 1) and B from the road at node 1 (bits 2 and 3).
    road_item_u* at_first = road_between(first, add_node(vec3_t(0, 0, -30), vec3_t(0, 0, -1)));
    road_item_u* at_second = road_between(second, add_node(vec3_t(0, 0, 50), vec3_t(0, 0, 1)));
    struct case_t {
        uint32_t first_flags, second_flags;
        float a, b;
    };
    // The amplitude is 1.5 without flags, 0.85 with the lower bit of the side's pair and 0 with
    // both bits. The last case sets only the opposite sides' bits, which must change nothing.
    const case_t cases[] = {
        {0, 0, 1.5f, 1.5f},
        {ROAD_LEFT_NOISE & 1, ROAD_RIGHT_NOISE & 4, 0.85f, 0.85f},
        {ROAD_LEFT_NOISE, ROAD_RIGHT_NOISE, 0.0f, 0.0f},
        {ROAD_RIGHT_NOISE, ROAD_LEFT_NOISE, 1.5f, 1.5f},
    };
    for (const case_t& c : cases) {
        at_first->item_flags = c.first_flags;
        at_second->item_flags = c.second_flags;
        segment_t* segment = built(prefab);
        const segment_vertex_t* strip = segment->vertex_data[1];
        ASSERT_EQ(segment->vertex_counts[1], 6u);
        // With a coefficient of 2 the rows rise to 0, 2 and 4 m. Only the outermost row is
        // expected to carry noise; the edge and the middle row stay on the profile.
        const vec3_t expected[6] = {
            vec3_t(-5, 0, 0),  vec3_t(-9, 2, 0),  vec3_t(-13, 4 + c.a * noise_at(-13, 0), 0),
            vec3_t(-5, 0, 20), vec3_t(-9, 2, 20), vec3_t(-13, 4 + c.b * noise_at(-13, 20), 20)};
        for (unsigned v = 0; v < 6; ++v)
            EXPECT_TRUE(near(strip[v].position, expected[v])) << c.first_flags << " vertex " << v;
        world->free_segment(segment);
        prefab->segment = nullptr;
    }

    // A road that ends at the prefab takes its right side's bits for A.
    road_item_u* ending = road_between(add_node(vec3_t(0, 0, -30), vec3_t(0, 0, 1)), first);
    // This is the upper bit of the pair on its own, and it already brings the amplitude down to 0.
    ending->item_flags = ROAD_RIGHT_NOISE & 8;
    segment_t* segment = built(prefab);
    EXPECT_NEAR(segment->vertex_data[1][2].position.y, 4.0f, EPS);
    world->free_segment(segment);
    prefab->segment = nullptr;

    // A preview has no noise.
    segment_t* preview = new segment_t(false);
    // Vertex 5 takes its noise from the road at node 1, whose flags from the last case would still
    // allow the full 1.5, so a plain 4 m shows that the preview skips noise. The preview is
    // allocated directly rather than by the world, and is therefore deleted here.
    ASSERT_TRUE(build_prefab_segment(preview, prefab, true));
    EXPECT_NEAR(preview->vertex_data[1][5].position.y, 4.0f, EPS);
    EXPECT_EQ(preview->item.get(), nullptr);
    EXPECT_EQ(preview->vegetation.count, 0u);
    delete preview;
    EXPECT_EQ(log.count(), 0u);
}

TEST_F(prefab_segment, strip_triangles_normals_and_band)
{
    sloped_profile();
    prefab_item_u* prefab = add_prefab(vec3_t(0, 0, 0), 0, 2);
    prefab->terrain[1] = 4;
    segment_t* segment = built(prefab);
    ASSERT_EQ(segment->index_counts[1], 12u);
    // Two rows give three vertices per edge point: 0 to 2 at the first point and 3 to 5 at the
    // second. Quad i is split into (i, i + 3, i + 1) and (i + 1, i + 3, i + 4), so quad 1 gives 1,
    // 4, 2 and 2, 4, 5.
    const uint16_t triangles[12] = {0, 3, 1, 1, 3, 4, 1, 4, 2, 2, 4, 5};
    for (unsigned i = 0; i < 12; ++i) EXPECT_EQ(segment->index_data[1][i], triangles[i]) << i;
    for (uint32_t v = 0; v < 6; ++v) {
        EXPECT_GT(segment->vertex_data[1][v].normal.y, 0.0f) << v;
        EXPECT_EQ(segment->vertex_data[1][v].colour, 0xFF808080u) << v;
    }

    // q = 2: the pairs stand 8 m out; q = 4 with steps: at row 3, in slot order.
    const segment_vertex_t* band = segment->vertex_data[segment->proto_count];
    const vec3_t expected[4] = {vec3_t(-13, -32, 0), vec3_t(-13, 32, 0), vec3_t(-13, -32, 20), vec3_t(-13, 32, 20)};
    for (unsigned v = 0; v < 4; ++v) EXPECT_TRUE(near(band[v].position, expected[v])) << v;
    // The second strip has five vertices per point, so index 3 is row 3 of its first point. Its
    // band pairs start at 4, behind the two pairs of the first strip.
    const segment_vertex_t* row3 = &segment->vertex_data[2][3];
    EXPECT_TRUE(near(band[4].position, row3->position - vec3_t(0, 32, 0)));
    EXPECT_TRUE(near(band[5].position, row3->position + vec3_t(0, 32, 0)));

    // Steps that sum to nothing through row 3: 8 m out again.
    const float heights[1] = {0}, steps[1] = {0};
    set_profile(heights, steps, 1);
    world->free_segment(segment);
    prefab->segment = nullptr;
    segment = built(prefab);
    // The band lies inside the segment's block, so the pointer has to be fetched again after the
    // rebuild. The edge point at x = 5 plus the fallback of 8 m gives 13.
    band = segment->vertex_data[segment->proto_count];
    EXPECT_TRUE(near(band[4].position, vec3_t(13, -32, 20)));
}

TEST_F(prefab_segment, faults_of_the_exit_settings_are_reported_once)
{
    prefab_item_u* prefab = add_prefab(vec3_t(0, 0, 0), 0, 2);
    // The low byte holds the number of quads and the bits from 8 up hold the profile's index. A
    // bad index costs only this exit its strip: the build succeeds and exit 1 still gets 2 points
    // * 3 vertices.
    prefab->terrain[0] = 2 | (5u << 8);  // profile 5 of 1
    segment_t* segment = built(prefab);
    EXPECT_EQ(segment->vertex_counts[1], 0u) << "no strip";
    EXPECT_EQ(segment->vertex_counts[2], 6u);
    EXPECT_TRUE(log.contains("Prefab " + descriptor_path() + ": terrain profile 5 of exit 0 is outside the 1 terrain profiles"));
    world->free_segment(segment);
    prefab->segment = nullptr;
    log.clear();
    built(prefab);
    EXPECT_EQ(log.count(), 0u) << "once";

    // A strip past 16-bit indices fails the build.
    prefab_desc_spec_t spec = two_way();
    spec.edge_points.assign(1100, vec3_t(-5, 0, 0));
    spec.edge_normals.assign(1100, vec3_t(0, 1, 0));
    // With 63 quads each point needs 64 vertices, and 1050 * 64 = 67200 is more than the 65536
    // that 16-bit indices can reach.
    spec.exits[0].edge_point_count = 1050;
    spec.exits[1].first_edge_point = 1050;
    set_prefab(two_way_model(), spec);
    prefab_item_u* wide = add_prefab(vec3_t(0, 0, 0), 0, 63);
    segment_t* failed = world->alloc_segment();
    EXPECT_FALSE(build_prefab_segment(failed, wide, false));
    EXPECT_TRUE(log.contains("Prefab " + descriptor_path() + ": the terrain of exit 0 would hold 67200 vertices"));
    EXPECT_EQ(failed->block, nullptr);

    // An empty node slot fails the build.
    wide->set_node(1, nullptr);
    // The terrain is still too large here, so a false result alone would not show that the empty
    // slot was noticed; the message below does.
    EXPECT_FALSE(build_prefab_segment(failed, wide, false));
    EXPECT_TRUE(log.contains("Prefab " + descriptor_path() + ": node slot 1 holds no node"));
}

TEST_F(prefab_segment, the_editor_sees_the_walls_of_the_present_strips_from_the_origin)
{
    prefab_item_u* prefab = add_prefab(vec3_t(0, 0, 0), 0, 2);
    // With origin 1 the slots begin at exit 1, so its strip is in slot 0 and its pairs come first
    // in the band. Exit 0 adds no pairs and no wall.
    prefab->origin = 1;
    prefab->terrain[0] = 0;  // exit 0, slot 1, has no strip
    prefab->rotate_by(vec3_t(0, 0, 0), nullptr);
    built(prefab);
    struct line_t {
        vec3_t a, b;
        uint32_t colour;
    };
    std::vector<line_t> lines;
    const auto collect = [&lines]() {
        lines.clear();
        debug_lines_visit(
            [](void* user, const vec3_t* points, unsigned count, uint32_t colour) {
                if (count == 2) static_cast<std::vector<line_t>*>(user)->push_back({points[0], points[1], colour});
            },
            &lines);
        // The drawn lines are emptied after each visit, otherwise the second drawing would still
        // find those of the first.
        debug_lines_clear();
    };
    prefab_draw_walls(prefab);
    collect();
    ASSERT_EQ(lines.size(), 6u) << "one step of exit 1's wall";
    const segment_vertex_t* band = prefab->segment->vertex_data[prefab->segment->proto_count];
    EXPECT_TRUE(near(lines[0].a, band[0].position));
    EXPECT_TRUE(near(lines[0].b, band[1].position));
    EXPECT_EQ(lines[0].colour, PREFAB_WALL_COLOUR);

    // The segment is not built again, so the flag must take effect when the walls are drawn, even
    // though the band is still there.
    prefab->item_flags |= PREFAB_FLAG_NO_BOUNDARY;
    prefab_draw_walls(prefab);
    collect();
    EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace zelvo
