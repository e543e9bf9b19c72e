// The scatter point pattern and the quad query over its tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "game/management/scatter_points.h"
#include "world_ctrl_test_world.h"

namespace zelvo {
namespace {

// Checks a fixed pattern of scatter points and the quad query that lays it over a square. The
// fixture builds the point tree once the base world is up and frees it before that world goes
// down. A test fills a query with set_square, runs bbox_grid_query_quad on it and compares the
// count, bounds, heights or sorted positions of the points with what the pattern predicts. A query
// object can be run again, because a run replaces the points of the one before.
class scatter_points : public world_ctrl_test {
protected:
    void SetUp() override
    {
        world_ctrl_test::SetUp();
        ASSERT_TRUE(build_scatter_point_tree());
    }
    // This also runs after the test that has already freed the tree, so freeing must tolerate a
    // second call.
    void TearDown() override
    {
        free_scatter_point_tree();
        world_ctrl_test::TearDown();
    }
};

// A query over the quad with corners (x0, z0), (x1, z0), (x0, z1), (x1, z1) at height y.
void set_square(scatter_quad_query_t* q, float x0, float z0, float x1, float z1, float y, float size)
{
    q->corners[0] = vec3_t(x0, y, z0);
    q->corners[1] = vec3_t(x1, y, z0);
    q->corners[2] = vec3_t(x0, y, z1);
    q->corners[3] = vec3_t(x1, y, z1);
    q->cell_size = size;
    // The side test follows the diagonal from corner 1 to corner 2 and asks on which side corner 0
    // lies. For the unit square a is (1, 0), b is (0, 1) and c is (0, 0), which gives -1 * 0 - 1 *
    // -1 = 1, so the flag is true. Only x and z enter, so heights changed afterwards leave it
    // valid.
    const vec3_t& a = q->corners[1];
    const vec3_t& b = q->corners[2];
    const vec3_t& c = q->corners[0];
    q->is_first_corner_positive = (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x) > 0.0f;
}

// Drops the heights and sorts by x, then z, so that comparisons do not depend on the order in
// which the query yields its points.
std::vector<std::pair<float, float>> sorted_xz(const array_dyn_t<vec3_t>& points)
{
    std::vector<std::pair<float, float>> xz;
    for (const vec3_t& p : points) xz.emplace_back(p.x, p.z);
    std::sort(xz.begin(), xz.end());
    return xz;
}

TEST_F(scatter_points, every_pattern_point_lies_in_its_own_grid_cell)
{
    const vec3_t given[] = {vec3_t(0.035161f, 0, 0.017327f), vec3_t(0.037455f, 0, 0.052194f),
                            vec3_t(0.03784f, 0, 0.10839f), vec3_t(0.003481f, 0, 0.142256f)};
    for (unsigned k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(scatter_pattern_point(k).x, given[k].x);
        EXPECT_EQ(scatter_pattern_point(k).z, given[k].z);
    }
    // The index runs along z first: k / 25 selects the cell in x and k % 25 the cell in z, each
    // 0.04 wide. Point 26 therefore has both x and z in [0.04, 0.08).
    for (unsigned k = 0; k < SCATTER_PATTERN_POINTS; ++k) {
        SCOPED_TRACE(k);
        const vec3_t p = scatter_pattern_point(k);
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_GE(p.x, 0.04 * (k / 25));
        EXPECT_LT(p.x, 0.04 * (k / 25 + 1));
        EXPECT_GE(p.z, 0.04 * (k % 25));
        EXPECT_LT(p.z, 0.04 * (k % 25 + 1));
    }
}

TEST_F(scatter_points, a_quad_finds_the_pattern_laid_from_its_cell_origin)
{
    // One covered cell yields 625 points, so the 2 x 2 square yields 4 * 625 = 2500. The 3 x 3
    // square yields the same 2500, all below 2, because the pattern reaches only two cells from
    // the origin along each axis.
    const struct {
        const char* name;
        float x0, z0, x1, z1, y, size;
        unsigned found;
        float low, high;  // the bounds of every found x and z, in world units
    } cases[] = {
        {"the unit square", 0, 0, 1, 1, 0, 1, 625, 0, 1},
        {"the 2 x 2 square", 0, 0, 2, 2, 0, 1, 2500, 0, 2},
        {"all corners negative", -1, -1, 0, 0, 0, 1, 625, -1, 0},
        {"beyond two units", 0, 0, 3, 3, 0, 1, 2500, 0, 2},
        {"at height 5", 0, 0, 1, 1, 5, 1, 625, 0, 1},
        {"cell size 10", 0, 0, 10, 10, 0, 10, 625, 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scatter_quad_query_t q;
        set_square(&q, c.x0, c.z0, c.x1, c.z1, c.y, c.size);
        bbox_grid_query_quad(&q);
        // The origin counts cells, not world units: a corner at -1 with size 1 gives -1.
        EXPECT_EQ(q.origin_x, std::floor(c.x0 / c.size));
        EXPECT_EQ(q.origin_z, std::floor(c.z0 / c.size));
        ASSERT_EQ(q.points.count, c.found);
        for (const vec3_t& p : q.points) {
            ASSERT_GE(p.x, c.low);
            ASSERT_LT(p.x, c.high);
            ASSERT_GE(p.z, c.low);
            ASSERT_LT(p.z, c.high);
            ASSERT_FLOAT_EQ(p.y, c.y);
        }
    }
}

TEST_F(scatter_points, the_unit_square_holds_the_points_of_cell_0_and_a_scaled_quad_scales_them)
{
    std::vector<std::pair<float, float>> pattern;
    for (unsigned k = 0; k < SCATTER_PATTERN_POINTS; ++k)
        pattern.emplace_back(scatter_pattern_point(k).x, scatter_pattern_point(k).z);
    std::sort(pattern.begin(), pattern.end());

    scatter_quad_query_t q;
    set_square(&q, 0, 0, 1, 1, 0, 1);
    bbox_grid_query_quad(&q);
    EXPECT_EQ(sorted_xz(q.points), pattern);

    set_square(&q, 0, 0, 10, 10, 0, 10);
    bbox_grid_query_quad(&q);
    const std::vector<std::pair<float, float>> scaled = sorted_xz(q.points);
    ASSERT_EQ(scaled.size(), pattern.size());
    // Scaling by 10 keeps the sorted order, so equal indices name the same pattern point. The
    // product may round, hence the float tolerance here and exact equality at size 1.
    for (size_t i = 0; i < scaled.size(); ++i) {
        ASSERT_FLOAT_EQ(scaled[i].first, pattern[i].first * 10);
        ASSERT_FLOAT_EQ(scaled[i].second, pattern[i].second * 10);
    }
}

TEST_F(scatter_points, a_sloped_triangle_gives_each_point_its_height)
{
    // Corners at heights 0, 4, 8 and 12 over the unit square: the plane y = 4x + 8z.
    scatter_quad_query_t q;
    set_square(&q, 0, 0, 1, 1, 0, 1);
    // The heights must follow set_square, which overwrites all four corners. They lie in one
    // plane, so both triangles obey the same formula: a point at (0.5, 0.25) gets 2 + 2 = 4.
    q.corners[1].y = 4;
    q.corners[2].y = 8;
    q.corners[3].y = 12;
    bbox_grid_query_quad(&q);
    ASSERT_EQ(q.points.count, 625u);
    for (const vec3_t& p : q.points) ASSERT_NEAR(p.y, 4 * p.x + 8 * p.z, 1e-4);
    // The other orientation of the diagonal's side test selects the other triangle pair
    // wrongly and drops points: the flag matters.
    q.is_first_corner_positive = !q.is_first_corner_positive;
    bbox_grid_query_quad(&q);
    EXPECT_LT(q.points.count, 625u);
}

TEST_F(scatter_points, a_cell_size_of_0_or_not_finite_clears_the_output_and_finds_nothing)
{
    // NaN compares unequal to everything, so a test against zero alone would let it through.
    const float sizes[] = {0.0f, -0.0f, std::numeric_limits<float>::infinity(), std::nanf("")};
    for (float size : sizes) {
        SCOPED_TRACE(size);
        scatter_quad_query_t q;
        set_square(&q, 0, 0, 1, 1, 0, 1);
        // A good query first fills the output, so that the later count of 0 proves clearing.
        bbox_grid_query_quad(&q);
        ASSERT_EQ(q.points.count, 625u);
        q.cell_size = size;
        log.clear();
        bbox_grid_query_quad(&q);
        EXPECT_EQ(q.points.count, 0u);
        EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
    }
}

TEST_F(scatter_points, without_a_tree_a_query_finds_nothing)
{
    free_scatter_point_tree();
    EXPECT_EQ(get_scatter_point_tree(), nullptr);
    scatter_quad_query_t q;
    set_square(&q, 0, 0, 1, 1, 0, 1);
    // A leftover point shows that the output is emptied even when there is no tree to search.
    q.points.append(vec3_t(9, 9, 9));
    bbox_grid_query_quad(&q);
    EXPECT_EQ(q.points.count, 0u);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
}

}  // namespace
}  // namespace zelvo
