// The geometry helpers the builders share: grid normals and seam smoothing.
#include <cmath>

#include "game/world/segments/grid_normals.h"
#include "game/world/segments/seams.h"
#include "game/world/segments/tests/segment_world.h"

namespace zelvo {
namespace {

// A grid of rows + 1 rows of columns + 1 vertices, x across, z along, at height y.
std::vector<segment_vertex_t> grid(uint32_t rows, uint32_t columns, float y = 0.0f)
{
    // Vertex (r, c) sits at r * (columns + 1) + c, so grid(3, 4) has 20 vertices in rows of 5. The
    // normals start at zero, which lets a test recognise a vertex that no pass has written.
    std::vector<segment_vertex_t> vertices;
    for (uint32_t r = 0; r <= rows; ++r)
        for (uint32_t c = 0; c <= columns; ++c)
            vertices.push_back(segment_vertex_t{vec3_t(float(c), y, float(r)), vec3_t(0, 0, 0), 0, 0, 0});
    return vertices;
}

void expect_near(const vec3_t& a, const vec3_t& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5);
    EXPECT_NEAR(a.y, b.y, 1e-5);
    EXPECT_NEAR(a.z, b.z, 1e-5);
}

// Both passes are needed to reach every vertex: the inner one leaves out the first and last rows,
// which the ends pass fills. The winding flag does nothing here but turn the sign of the normal.
TEST(grid_normals, a_flat_grid_faces_up_or_down_by_the_winding)
{
    for (bool winding : {false, true}) {
        SCOPED_TRACE(winding);
        std::vector<segment_vertex_t> vertices = grid(3, 4);
        grid_normals_inner(3, 4, vertices.data(), winding, nullptr);
        grid_normals_ends(3, 4, vertices.data(), winding);
        // x across and z along: x cross z points down.
        for (const segment_vertex_t& v : vertices) expect_near(v.normal, vec3_t(0, winding ? 1.0f : -1.0f, 0));
    }
}

TEST(grid_normals, edge_normals_take_column_zero_of_the_inner_rows)
{
    std::vector<segment_vertex_t> vertices = grid(3, 4);
    // One edge normal per row of vertices. The 9s stand in the two end rows, whose entries the
    // inner pass has no use for.
    const vec3_t edges[4] = {vec3_t(9, 9, 9), vec3_t(1, 0, 0), vec3_t(0, 0, 1), vec3_t(9, 9, 9)};
    grid_normals_inner(3, 4, vertices.data(), false, edges);
    expect_near(vertices[1 * 5].normal, vec3_t(1, 0, 0));
    expect_near(vertices[2 * 5].normal, vec3_t(0, 0, 1));
    expect_near(vertices[1 * 5 + 1].normal, vec3_t(0, -1, 0));
    expect_near(vertices[0].normal, vec3_t(0, 0, 0));  // the end rows are not the inner pass's
}

// In the middle row, columns 0 and 2 have a neighbour on one side only, and that is the raised
// vertex. Were its height counted, column 0 would cross (1, 1, 0) with (0, 0, 2) and tilt to about
// (0.71, -0.71, 0) instead of staying vertical.
TEST(grid_normals, the_one_sided_columns_of_inner_rows_ignore_the_height_step)
{
    std::vector<segment_vertex_t> vertices = grid(2, 2);
    vertices[1 * 3 + 1].position.y = 1.0f;  // the middle vertex raised
    grid_normals_inner(2, 2, vertices.data(), false, nullptr);
    expect_near(vertices[1 * 3 + 0].normal, vec3_t(0, -1, 0));
    expect_near(vertices[1 * 3 + 2].normal, vec3_t(0, -1, 0));
}

// With all points in one place the cross products are zero and normalising them would give NaN, so
// a vertical must come out instead. Its sign is the reverse of the flat grid's: up without the
// winding, down with it.
TEST(grid_normals, coincident_neighbours_give_the_vertical_turned_by_the_winding)
{
    for (bool winding : {false, true}) {
        SCOPED_TRACE(winding);
        std::vector<segment_vertex_t> vertices = grid(2, 2);
        for (segment_vertex_t& v : vertices) v.position = vec3_t(1, 2, 3);
        grid_normals_inner(2, 2, vertices.data(), winding, nullptr);
        grid_normals_ends(2, 2, vertices.data(), winding);
        for (const segment_vertex_t& v : vertices) {
            EXPECT_FALSE(std::isnan(v.normal.y));
            expect_near(v.normal, vec3_t(0, winding ? -1.0f : 1.0f, 0));
        }
    }
}

TEST(seams, each_pair_takes_the_darker_colour_the_mean_normal_and_the_later_place)
{
    // Length of each part of the normalised mean of two perpendicular unit normals, as in the
    // first case: (0, 1, 0) and (1, 0, 0) give (h, h, 0).
    const float h = std::sqrt(0.5f);
    // The colour expectations touch only the low 24 bits: 0x11223344 against 0xAA000010 becomes
    // 0x11000010, keeping its own top byte. Opposite normals add up to zero and leave no mean to
    // normalise, so the last two cases expect one of the pair's own normals for both vertices.
    const struct {
        const char* what;
        uint32_t earlier_colour, later_colour;
        vec3_t earlier_normal, later_normal;
        uint32_t earlier_after, later_after;
        vec3_t normal_after;
    } cases[] = {
        {"the later colour is darker", 0x11223344, 0xAA000010, vec3_t(0, 1, 0), vec3_t(1, 0, 0), 0x11000010,
         0xAA000010, vec3_t(h, h, 0)},
        {"the earlier colour is darker", 0xFF000001, 0x00FFFFFF, vec3_t(0, 1, 0), vec3_t(0, 1, 0), 0xFF000001,
         0x00000001, vec3_t(0, 1, 0)},
        {"opposite normals, the earlier pointing down", 0, 0, vec3_t(0, -1, 0), vec3_t(0, 1, 0), 0, 0, vec3_t(0, 1, 0)},
        {"opposite normals, the earlier pointing up", 0, 0, vec3_t(1, 0, 0), vec3_t(-1, 0, 0), 0, 0, vec3_t(1, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        segment_vertex_t earlier{vec3_t(1, 2, 3), c.earlier_normal, c.earlier_colour, 0.25f, 0};
        segment_vertex_t later{vec3_t(4, 5, 6), c.later_normal, c.later_colour, 0.75f, 0};
        smooth_seam_pair(&earlier, &later);
        EXPECT_EQ(earlier.colour, c.earlier_after);
        EXPECT_EQ(later.colour, c.later_after);
        expect_near(earlier.normal, c.normal_after);
        expect_near(later.normal, c.normal_after);
        expect_near(earlier.position, vec3_t(4, 5, 6));
        expect_near(later.position, vec3_t(4, 5, 6));
        EXPECT_EQ(earlier.u, 0.25f) << "texture coordinates stay";
    }
}

class seam_segments : public segment_world {};

// Seams join the earlier segment's last row to the later one's first, so the earlier has 3 rows
// and the later 2, which shows up any mix-up of the two row counts.
TEST_F(seam_segments, the_rows_meet_over_the_smaller_quad_count_of_segments_of_one_kind)
{
    const auto terrain = [this](uint32_t right, uint32_t left, uint32_t rows, float z0, uint32_t kind) {
        // Thirteen slots are needed for slot 12 to exist, and it alone has vertices here.
        std::vector<slot_spec_t> slots(13, slot_spec_t{0, 0, nullptr});
        slots[12].vertices = ((right ? right + 1 : 0) + (left ? left + 1 : 0)) * rows;
        segment_t* s = build(new_item(), slots);
        s->kind = kind;
        segment_vertex_t* v = s->vertex_data[12];
        // Each x is the vertex's own index and z tells the segments apart, so after smoothing a
        // vertex shows whether it moved and which vertex it moved to.
        for (uint32_t i = 0; i < s->vertex_counts[12]; ++i) v[i].position = vec3_t(float(i), 0, z0);
        return s;
    };
    const struct {
        const char* what;
        uint32_t earlier_quads[2], later_quads[2];
        uint32_t later_kind;
        // Pairs are the smaller quad count plus one: 4 against 3 quads gives 4 vertices, 2 against
        // 2 gives 3. A side missing on one segment gives none at all rather than one.
        uint32_t right_pairs, left_pairs;
    } cases[] = {
        {"narrower later right side", {4, 2}, {3, 2}, SEGMENT_ROAD, 4, 3},
        {"no left side on the later", {4, 2}, {4, 0}, SEGMENT_ROAD, 5, 0},
        {"another kind: untouched", {4, 2}, {4, 2}, SEGMENT_TERRAIN, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        segment_t* earlier = terrain(c.earlier_quads[0], c.earlier_quads[1], 3, 0.0f, SEGMENT_ROAD);
        segment_t* later = terrain(c.later_quads[0], c.later_quads[1], 2, 100.0f, c.later_kind);
        smooth_seam_segments(earlier, c.earlier_quads, later, c.later_quads);
        const segment_vertex_t* e = earlier->vertex_data[12];
        // Start of the third row in each grid: for 4 and 2 quads that is vertex 2 * 5 = 10 on the
        // right and 5 * 3 + 2 * 3 = 21 on the left.
        const uint32_t right_last = 2 * (c.earlier_quads[0] + 1);
        const uint32_t left_last = (c.earlier_quads[0] + 1) * 3 + 2 * (c.earlier_quads[1] + 1);
        uint32_t moved_right = 0, moved_left = 0;
        for (uint32_t k = 0; k <= c.earlier_quads[0]; ++k) moved_right += e[right_last + k].position.z == 100.0f;
        for (uint32_t k = 0; k <= c.earlier_quads[1]; ++k) moved_left += e[left_last + k].position.z == 100.0f;
        EXPECT_EQ(moved_right, c.right_pairs);
        EXPECT_EQ(moved_left, c.left_pairs);
        if (c.right_pairs) {
            EXPECT_EQ(e[right_last].position.x, 0.0f) << "onto the later's first row";
        }
        if (c.left_pairs) {
            // The later's left grid begins after the two rows of its right one, so with 3 quads on
            // the right the x is 4 * 2 = 8.
            EXPECT_EQ(e[left_last].position.x, float((c.later_quads[0] + 1) * 2));
        }
    }
}

}  // namespace
}  // namespace zelvo
