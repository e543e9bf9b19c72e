/*
 * Tests a set of triangle meshes in which each mesh with triangles has its own tree and a top tree
 * holds those meshes. add_mesh builds the mesh's tree at once and marks the set dirty; rebuild_top
 * must then run before a walk from the top can reach the new mesh. A triangle id holds the mesh
 * number above its low 24 bits, which hold the first vertex of a strip's triangle or the position
 * of a list triangle's first index. Vertices stay in the caller's memory, so they must outlive the
 * calls that read triangles.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "game/render/kdop/kdop_tree.h"
#include "host/mem_sys.h"
#include "kdop_test_support.h"
#include "zxcore/testing/capture_log.h"

namespace zelvo {
namespace {

// A flat grid of cells x cells of 1 m at (x0, 0, z0), two triangles a cell, with floats
// floats a vertex (the three of the position first, the rest 1e30).
struct grid_t {
    std::vector<float> vertices;
    std::vector<uint16_t> indices;
    uint32_t vertex_count = 0;
};

grid_t make_grid(unsigned cells, float x0, float z0, unsigned floats = 3)
{
    grid_t grid;
    const unsigned side = cells + 1;
    for (unsigned j = 0; j < side; ++j) {
        for (unsigned i = 0; i < side; ++i) {
            // Heights cycle through 0, 0.25 and 0.5, which gives the hulls some extent on y as
            // well.
            grid.vertices.insert(grid.vertices.end(), {x0 + float(i), float((i + j) % 3) * 0.25f, z0 + float(j)});
            // A padding float read as a position would push a hull out to 1e30 and fail the exact
            // comparisons. floats must be at least 3, since the subtraction is unsigned.
            grid.vertices.insert(grid.vertices.end(), floats - 3, 1e30f);
        }
    }
    for (unsigned j = 0; j < cells; ++j) {
        for (unsigned i = 0; i < cells; ++i) {
            // Vertices run row by row: with 2 cells, side is 3, and the cell starting at vertex 4
            // gives the triangles (4, 5, 7) and (5, 8, 7). side * side must stay within 65536 for
            // the 16-bit indices.
            const uint16_t v = uint16_t(j * side + i);
            grid.indices.insert(grid.indices.end(), {v, uint16_t(v + 1), uint16_t(v + side)});
            grid.indices.insert(grid.indices.end(), {uint16_t(v + 1), uint16_t(v + side + 1), uint16_t(v + side)});
        }
    }
    grid.vertex_count = side * side;
    return grid;
}

bool add_grid(kdop_tree_t& set, const grid_t& grid, unsigned floats = 3)
{
    return set.add_mesh(grid.vertex_count, grid.vertices.data(), uint32_t(grid.indices.size()), grid.indices.data(), -1,
                        floats * 4, 0);
}

std::vector<uint32_t> sorted(std::vector<uint32_t> ids)
{
    // Walk order depends on how the tree was split, so tests that care only about which ids are
    // present sort them first.
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<uint32_t> mesh_ids(const kdop_tree_t& set, unsigned mesh)
{
    const kdop_mesh_t& m = set.get_mesh(mesh);
    // A mesh without triangles has no root, and walk_tree would read a node from its block, so it
    // answers an empty list here.
    return m.root ? sorted(walk_tree(m.block).ids) : std::vector<uint32_t>{};
}

// Every leaf of the tree at node, with the block it lies in.
void collect_leaves(const void* block, const kdop_t* node, std::vector<const kdop_t*>& leaves)
{
    if (node->is_leaf()) {
        leaves.push_back(node);
        return;
    }
    collect_leaves(block, kdop_node_at(block, node->child_a), leaves);
    collect_leaves(block, kdop_node_at(block, node->child_b), leaves);
}

class kdop_mesh_set : public kdop_world {};

TEST_F(kdop_mesh_set, strips_and_indexed_meshes_number_their_triangles)
{
    const float strip[5 * 3] = {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 2};
    // Indices past the last multiple of three are ignored, unchecked.
    const uint16_t list[11] = {0, 1, 2, 1, 3, 2, 2, 3, 4, 99, 99};
    kdop_tree_t set;
    ASSERT_TRUE(set.add_mesh(5, strip, 0, nullptr));
    ASSERT_TRUE(set.add_mesh(5, strip, 11, list));
    EXPECT_EQ(mesh_ids(set, 0), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(mesh_ids(set, 1), (std::vector<uint32_t>{1u << 24 | 0, 1u << 24 | 3, 1u << 24 | 6}));
    const kdop_mesh_t& mesh = set.get_mesh(1);
    EXPECT_EQ(mesh.user, -1);
    EXPECT_EQ(mesh.user2, 0);
    EXPECT_EQ(mesh.stride, 12u);
    EXPECT_EQ(mesh.vertices, static_cast<const void*>(strip)) << "the vertices are not copied";
    EXPECT_EQ(mesh.indices, list);

    vec3_t corners[3];
    // Position 3 starts the triangle (1, 3, 2), so its second corner is vertex 3 at (1, 0, 1).
    ASSERT_TRUE(set.get_triangle(1u << 24 | 3, corners));
    EXPECT_EQ(corners[1].x, 1.0f);
    EXPECT_EQ(corners[1].z, 1.0f);
    EXPECT_FALSE(set.get_triangle(1u << 24 | 4, corners)) << "not the first index of a triangle";
    // Five strip vertices make the triangles 0 to 2, so 3 is one too far. The next check names
    // mesh 2, while the set ends at mesh 1.
    EXPECT_FALSE(set.get_triangle(3, corners));
    EXPECT_FALSE(set.get_triangle(2u << 24, corners));
}

TEST_F(kdop_mesh_set, a_set_holds_255_meshes_and_refuses_the_next_unchanged)
{
    const float strip[3 * 3] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    kdop_tree_t set;
    for (int i = 0; i < 255; ++i) ASSERT_TRUE(set.add_mesh(3, strip, 0, nullptr, i, 12, 7));
    EXPECT_EQ(mesh_ids(set, 254), (std::vector<uint32_t>{254u << 24}));
    EXPECT_EQ(set.get_mesh(254).user, 254);
    EXPECT_EQ(set.get_mesh(254).user2, 7);
    // The top is rebuilt first so that the flag and the root pointer can show whether the refused
    // mesh changed anything.
    set.rebuild_top();
    const kdop_t* top = set.get_top_root();

    capture_log_t log;
    EXPECT_FALSE(set.add_mesh(3, strip, 0, nullptr));
    EXPECT_TRUE(log.contains("at most 255 meshes", message_t::TYPE_ERROR));
    EXPECT_EQ(set.get_mesh_count(), 255u);
    EXPECT_FALSE(set.is_dirty());
    EXPECT_EQ(set.get_top_root(), top);
    EXPECT_EQ(walk_mesh_set(set, nullptr).size(), 255u);
}

TEST_F(kdop_mesh_set, leaves_bound_exactly_the_first_three_floats_of_their_vertices)
{
    const grid_t grid = make_grid(12, -3, 5, 9);
    kdop_tree_t set;
    ASSERT_TRUE(add_grid(set, grid, 9));
    const kdop_mesh_t& mesh = set.get_mesh(0);
    EXPECT_EQ(mesh.stride, 36u);
    ASSERT_NE(mesh.root, nullptr);

    std::vector<const kdop_t*> leaves;
    collect_leaves(mesh.block, mesh.root, leaves);
    EXPECT_GT(leaves.size(), 4u);
    for (const kdop_t* leaf : leaves) {
        kdop_t hull;
        for (unsigned i = 0; i < kdop_leaf_count(leaf); ++i) {
            vec3_t corners[3];
            ASSERT_TRUE(set.get_triangle(kdop_leaf_ids(leaf)[i], corners));
            for (const vec3_t& c : corners) hull.extend(c);
        }
        EXPECT_EQ(planes_of(*leaf), planes_of(hull));
        // A leaf may hold more than 4 triangles once its range is within 4 m on x, y and z, as
        // that ends the splitting. The two diagonal axes play no part in this check.
        const bool is_within_4_m = hull.max[0] - hull.min[0] <= 4 && hull.max[1] - hull.min[1] <= 4 &&
                                   hull.max[2] - hull.min[2] <= 4;
        EXPECT_TRUE(kdop_leaf_count(leaf) <= 4 || is_within_4_m) << kdop_leaf_count(leaf);
    }
    kdop_t all;
    // The step of 9 floats leads from vertex to vertex. Each grid vertex belongs to some triangle,
    // so the union over the vertices equals the root's hull.
    for (size_t k = 0; k < grid.vertices.size(); k += 9) {
        all.extend(vec3_t(grid.vertices[k], grid.vertices[k + 1], grid.vertices[k + 2]));
    }
    EXPECT_EQ(planes_of(*mesh.root), planes_of(all));
    EXPECT_TRUE(walk_tree(mesh.block).is_union);
}

TEST_F(kdop_mesh_set, a_walk_from_the_top_reaches_every_triangle_once_and_a_box_walk_skips_whole_meshes)
{
    std::vector<grid_t> grids;
    for (int i = 0; i < 6; ++i) grids.push_back(make_grid(6, float(i % 3) * 20, float(i / 3) * 20));
    const float lone_point[3] = {0, 0, 0};
    kdop_tree_t set;
    std::vector<uint32_t> all;
    for (size_t m = 0; m < grids.size(); ++m) {
        ASSERT_TRUE(add_grid(set, grids[m]));
        // Added in the middle, the lone point becomes mesh 3 and moves the remaining grids to 4, 5
        // and 6, so the walks have to cope with a rootless mesh between others.
        if (m == 2) {
            ASSERT_TRUE(set.add_mesh(1, lone_point, 0, nullptr)) << "a mesh without triangles";
        }
    }
    for (unsigned m = 0; m < set.get_mesh_count(); ++m) {
        const std::vector<uint32_t> ids = mesh_ids(set, m);
        all.insert(all.end(), ids.begin(), ids.end());
    }
    EXPECT_EQ(all.size(), 6u * 72u);
    set.rebuild_top();
    EXPECT_EQ(sorted(walk_mesh_set(set, nullptr)), sorted(all));

    kdop_t box;
    // The box spans x 24 to 42 and z 3 to 8. It cuts the first-row grids at x 20 to 26 and x 40 to
    // 46, and ends short of the second row, which starts at z 20.
    box.set_box(vec3_t(24, -1, 3), vec3_t(42, 1, 8));
    std::vector<unsigned> entered;
    const std::vector<uint32_t> reached = walk_mesh_set(set, &box, &entered);
    std::vector<unsigned> meeting;
    for (unsigned m = 0; m < set.get_mesh_count(); ++m) {
        const kdop_mesh_t& mesh = set.get_mesh(m);
        if (mesh.root && kdop_overlap(*mesh.root, box)) meeting.push_back(m);
    }
    std::sort(entered.begin(), entered.end());
    EXPECT_EQ(entered, meeting);
    EXPECT_EQ(meeting, (std::vector<unsigned>{1, 2})) << "the grids at x 20 and x 40";
    for (uint32_t id : all) {
        vec3_t corners[3];
        ASSERT_TRUE(set.get_triangle(id, corners));
        kdop_t hull;
        for (const vec3_t& c : corners) hull.extend(c);
        // This is checked one way only: a leaf is reached as a whole, so reached may also hold
        // triangles that miss the box.
        if (kdop_overlap(hull, box)) {
            EXPECT_NE(std::find(reached.begin(), reached.end(), id), reached.end()) << id;
        }
    }
    // Two whole meshes would be 144 of the 432 triangles, exactly a third, so a smaller number
    // shows that subtrees inside the meshes were skipped too.
    EXPECT_LT(reached.size(), all.size() / 3);
}

TEST_F(kdop_mesh_set, meshes_shrunk_to_one_point_at_one_place_are_all_reached)
{
    const float point_strip[3 * 3] = {5, 5, 5, 5, 5, 5, 5, 5, 5};
    kdop_tree_t set;
    ASSERT_TRUE(set.add_mesh(3, point_strip, 0, nullptr));
    ASSERT_TRUE(set.add_mesh(3, point_strip, 0, nullptr));
    ASSERT_TRUE(set.add_mesh(3, point_strip, 0, nullptr));
    set.rebuild_top();
    ASSERT_NE(set.get_top_root(), nullptr);
    // Hulls without extent are not split, so one top leaf names all three meshes, and the walk has
    // to enter each mesh listed there.
    EXPECT_TRUE(set.get_top_root()->is_leaf());
    EXPECT_EQ(kdop_leaf_count(set.get_top_root()), 3u);
    EXPECT_EQ(sorted(walk_mesh_set(set, nullptr)), (std::vector<uint32_t>{0, 1u << 24, 2u << 24}));
    kdop_t box;
    box.set_box(vec3_t(4, 4, 4), vec3_t(6, 6, 6));
    EXPECT_EQ(walk_mesh_set(set, &box).size(), 3u);
}

TEST_F(kdop_mesh_set, adding_a_mesh_sets_the_dirty_flag_and_a_top_rebuild_clears_it)
{
    const float strip[3 * 3] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    kdop_tree_t set;
    EXPECT_FALSE(set.is_dirty());
    EXPECT_EQ(set.get_top_root(), nullptr);
    ASSERT_TRUE(set.add_mesh(3, strip, 0, nullptr));
    EXPECT_TRUE(set.is_dirty());
    EXPECT_EQ(set.get_top_root(), nullptr) << "the top waits for its rebuild";
    set.rebuild_top();
    EXPECT_FALSE(set.is_dirty());
    ASSERT_NE(set.get_top_root(), nullptr);
    EXPECT_EQ(planes_of(*set.get_top_root()), planes_of(*set.get_mesh(0).root));
    ASSERT_TRUE(set.add_mesh(3, strip, 0, nullptr));
    EXPECT_TRUE(set.is_dirty());
    set.rebuild_top();
    EXPECT_EQ(walk_mesh_set(set, nullptr).size(), 2u);
}

TEST_F(kdop_mesh_set, meshes_of_fewer_than_three_vertices_or_indices_have_no_root)
{
    const float vertices[2 * 3] = {0, 0, 0, 1, 1, 1};
    const uint16_t indices[2] = {0, 1};
    kdop_tree_t set;
    // The mesh of zero vertices comes with a null array, which has to be accepted because there is
    // nothing to read.
    for (uint32_t count = 0; count < 3; ++count) ASSERT_TRUE(set.add_mesh(count, count ? vertices : nullptr, 0, nullptr));
    ASSERT_TRUE(set.add_mesh(2, vertices, 2, indices));
    for (unsigned m = 0; m < set.get_mesh_count(); ++m) EXPECT_EQ(set.get_mesh(m).root, nullptr) << m;
    EXPECT_TRUE(set.is_dirty());
    // A rebuild that finds no mesh with a root leaves the top null, yet still clears the flag.
    set.rebuild_top();
    EXPECT_EQ(set.get_top_root(), nullptr);
    EXPECT_FALSE(set.is_dirty());
    EXPECT_TRUE(walk_mesh_set(set, nullptr).empty());
}

TEST_F(kdop_mesh_set, meshes_whose_indices_or_numbers_do_not_fit_are_refused_before_any_read)
{
    const float three[3 * 3] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    const uint16_t nine[9] = {0, 1, 2, 2, 1, 0, 1, 2, 0};
    const uint16_t bad_index[6] = {0, 1, 2, 2, 3, 0};
    // The strip's 16777219 vertices make 16777217 triangles, so the last is number 2^24, one more
    // than 24 bits hold. The list has 16777221 indices, and its last triangle starts at 16777218.
    // The arrays passed are far shorter than these counts, so the refusal has to come before
    // anything is read from them.
    const struct {
        const char* name;
        uint32_t vertex_count;
        uint32_t index_count;
        const uint16_t* indices;
        const char* message;
    } cases[] = {
        {"an index equal to the vertex count", 3, 6, bad_index, "index 3 at position 4 is beyond its 3 vertices"},
        {"a strip whose last triangle is number 2^24", 0x1000003, 0, nullptr, "16777216 does not fit in 24 bits"},
        {"a list whose last triangle starts past 2^24", 3, 3 * 0x555557, nine, "16777218 does not fit in 24 bits"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kdop_tree_t set;
        // A good mesh and a rebuilt top come first, so that any trace of the refused mesh would
        // show in the count or the flag.
        ASSERT_TRUE(set.add_mesh(3, three, 0, nullptr));
        set.rebuild_top();
        capture_log_t log;
        EXPECT_FALSE(set.add_mesh(c.vertex_count, three, c.index_count, c.indices));
        EXPECT_TRUE(log.contains(c.message, message_t::TYPE_ERROR)) << (log.entries.empty() ? "" : log.entries[0].text);
        EXPECT_EQ(set.get_mesh_count(), 1u);
        EXPECT_FALSE(set.is_dirty());
    }
}

TEST_F(kdop_mesh_set, the_set_gives_every_tree_back_to_the_host_heap)
{
    const size_t before = mem_sys_usage();
    const grid_t grid = make_grid(20, 0, 0);
    {
        kdop_tree_t set;
        ASSERT_TRUE(add_grid(set, grid));
        ASSERT_TRUE(add_grid(set, grid));
        set.rebuild_top();
        // The second rebuild replaces a top tree that already exists, whose block has to go back
        // as well for the final balance.
        set.rebuild_top();
        // This shows that the trees do come from the host's heap; without it the equality below
        // would prove nothing.
        EXPECT_GT(mem_sys_usage(), before);
    }
    EXPECT_EQ(mem_sys_usage(), before);
}

}  // namespace
}  // namespace zelvo
