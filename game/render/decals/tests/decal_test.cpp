// Decals cut from mesh sets: which triangles a box reaches, how they are clipped, the
// texture coordinates and their turn with the box's heading, strip winding, fans, the
// proto's packets, debug lines and the vertex limit.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/engine_api.h"
#include "game/render/decals/decal_mesh.h"
#include "game/render/kdop/kdop_tree.h"
#include "game/render/support/debug_lines.h"
#include "platform/os/os_library.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/effect/tests/effect_context.h"
#include "zxshared/render/r_packet.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/tests/render_world.h"

namespace zelvo {
namespace {

// A flat grid of cells x cells unit squares in y = 0 from (x0, 0, 0), two triangles a cell.
struct grid_t {
    std::vector<vec3_t> vertices;
    std::vector<uint16_t> indices;

    grid_t(unsigned cells, float x0)
    {
        // Row by row, with cells + 1 vertices in each row and as many rows: 10 cells give 121
        // vertices and 200 triangles.
        for (unsigned r = 0; r <= cells; ++r)
            for (unsigned c = 0; c <= cells; ++c) vertices.emplace_back(x0 + float(c), 0.0f, float(r));
        for (unsigned r = 0; r < cells; ++r) {
            for (unsigned c = 0; c < cells; ++c) {
                // With 10 cells, row 1 and column 2 give v = 13 and below = 24. The cell's
                // triangles are then 13, 24, 14 and 14, 24, 25, which share the diagonal from 14
                // to 24.
                const uint16_t v = uint16_t(r * (cells + 1) + c);
                const uint16_t below = uint16_t(v + cells + 1);
                for (uint16_t k : {v, below, uint16_t(v + 1), uint16_t(v + 1), below, uint16_t(below + 1)})
                    indices.push_back(k);
            }
        }
    }
};

// The pitch is applied first and the yaw after it, so the yaw stays a turn about the world's
// vertical and remains the heading of the pitched box.
quat_t turned(float yaw_degrees, float pitch_degrees = 0.0f)
{
    quat_t yaw, pitch;
    yaw.set(vec3_t(0.0f, 1.0f, 0.0f), yaw_degrees);
    pitch.set(vec3_t(1.0f, 0.0f, 0.0f), pitch_degrees);
    return yaw * pitch;
}

class decals : public render_world {
protected:
    void SetUp() override
    {
        render_world::SetUp();
        // decal_mesh_t::make_proto takes its allocators from this table. Without them
        // project_decal would delete the finished mesh and answer null, and nearly every test here
        // would fail.
        engine_api_bind(os_library_open_program());
        // The queue of debug lines is shared by the whole program, and a test below counts what is
        // in it.
        debug_lines_clear();
    }

    // Adds the grid to the tree; the fixture keeps its arrays.
    void add(grid_t grid)
    {
        // Each grid lives in its own heap object, so the array addresses given to the tree stay
        // the same when another grid is added.
        grids.push_back(std::make_unique<grid_t>(std::move(grid)));
        const grid_t& kept = *grids.back();
        // A fatal assertion leaves only this helper; the test that called it goes on with the tree
        // as it is.
        ASSERT_TRUE(tree.add_mesh(uint32_t(kept.vertices.size()), kept.vertices.data(), uint32_t(kept.indices.size()),
                                  kept.indices.data()));
    }
    // project_decal leaves the mesh to its caller, so it is wrapped at once and goes with the
    // test's scope.
    std::unique_ptr<decal_mesh_t> project(const vec3_t& centre, const vec3_t& half, const quat_t& rotation = quat_t())
    {
        return std::unique_ptr<decal_mesh_t>(tree.project_decal(centre, half, rotation));
    }

    // Declared before the tree and so destroyed after it: the arrays outlast the tree that was
    // given them.
    std::vector<std::unique_ptr<grid_t>> grids;
    kdop_tree_t tree;
};

void expect_near(const vec3_t& a, const vec3_t& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(decals, boxes_over_a_flat_grid_give_the_pieces_they_cover)
{
    add(grid_t(10, 0.0f));
    struct box_case_t {
        const char* what;
        vec3_t centre, half;
        float yaw;
        unsigned vertices, triangles;
    };
    // The first box starts at x = 49 while the grid ends at 10, and the second spans y from 2 to 4
    // over a grid at 0. The other two cover 4 x 6 = 24 cells, so 48 triangles. Pieces share no
    // vertices, hence 3 x 48 = 144.
    const box_case_t cases[] = {
        {"touching no node", {50.0f, 0.0f, 50.0f}, {1.0f, 1.0f, 1.0f}, 0.0f, 0, 0},
        {"above the grid", {5.0f, 3.0f, 5.0f}, {1.0f, 1.0f, 1.0f}, 0.0f, 0, 0},
        // 4 x 6 cells on the grid's lines: the triangles inside whole, those that only
        // touch a side with an edge or a corner give nothing.
        {"on the grid lines", {5.0f, 0.0f, 5.0f}, {2.0f, 1.0f, 3.0f}, 0.0f, 144, 48},
        {"turned 90 degrees", {5.0f, 0.0f, 5.0f}, {2.0f, 1.0f, 3.0f}, 90.0f, 144, 48},
    };
    for (const box_case_t& c : cases) {
        SCOPED_TRACE(c.what);
        const auto mesh = project(c.centre, c.half, turned(c.yaw));
        if (c.vertices == 0) {
            // A box that cuts nothing gives null, not an empty mesh.
            EXPECT_EQ(mesh, nullptr);
            continue;
        }
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->positions.count, c.vertices);
        EXPECT_EQ(mesh->tex_coords.count, c.vertices);
        EXPECT_EQ(mesh->get_triangle_count(), c.triangles);
    }
    // Half a cell in from the grid lines every cell at the border is cut: the pieces cover
    // the box's 3 x 3 square metres and no more.
    const auto cut = project(vec3_t(5.0f, 0.0f, 5.0f), vec3_t(1.5f, 1.0f, 1.5f));
    ASSERT_NE(cut, nullptr);
    float area = 0.0f;
    for (unsigned i = 0; i + 2 < cut->indices.count; i += 3) {
        const vec3_t& a = cut->positions[cut->indices[i]];
        const vec3_t& b = cut->positions[cut->indices[i + 1]];
        const vec3_t& d = cut->positions[cut->indices[i + 2]];
        // Half the cross product of two edges in the xz plane, which is the whole area because the
        // grid is flat. The absolute value makes it independent of winding. Gaps would lower the
        // sum and overlaps would raise it.
        area += 0.5f * std::fabs((b.x - a.x) * (d.z - a.z) - (d.x - a.x) * (b.z - a.z));
    }
    EXPECT_NEAR(area, 9.0f, 1e-3f);
    for (const vec3_t& p : cut->positions) {
        EXPECT_GE(p.x, 3.5f - 1e-4f);
        EXPECT_LE(p.x, 6.5f + 1e-4f);
        EXPECT_GE(p.z, 3.5f - 1e-4f);
        EXPECT_LE(p.z, 6.5f + 1e-4f);
    }
}

TEST_F(decals, texture_coordinates_span_the_box_and_turn_with_its_heading_only)
{
    add(grid_t(10, 0.0f));
    const vec3_t centre(5.0f, 0.0f, 5.0f), half(2.0f, 1.0f, 3.0f);
    // u across the box (x, half 2), v along it (z, half 3).
    {
        SCOPED_TRACE("unturned");
        const auto mesh = project(centre, half);
        ASSERT_NE(mesh, nullptr);
        for (unsigned i = 0; i < mesh->positions.count; ++i) {
            const vec3_t& p = mesh->positions[i];
            // The box spans x from 3 to 7, so u is 0 at 3, 0.5 at the centre and 1 at 7. In the
            // next line v runs the same way from z = 2 to z = 8.
            EXPECT_NEAR(mesh->tex_coords[i].x, ((p.x - 5.0f) / 2.0f + 1.0f) / 2.0f, 1e-5f);
            EXPECT_NEAR(mesh->tex_coords[i].y, ((p.z - 5.0f) / 3.0f + 1.0f) / 2.0f, 1e-5f);
        }
    }
    // Turned 90 degrees about y the box's x runs along -z and its z along x: the texture
    // turns with it.
    const auto turned_mesh = project(centre, half, turned(90.0f));
    ASSERT_NE(turned_mesh, nullptr);
    for (unsigned i = 0; i < turned_mesh->positions.count; ++i) {
        SCOPED_TRACE(i);
        const vec3_t& p = turned_mesh->positions[i];
        // The half sizes have changed places: 3 along x gives 2 to 8, and 2 along z gives 3 to 7.
        EXPECT_GE(p.x, 2.0f - 1e-4f);
        EXPECT_LE(p.x, 8.0f + 1e-4f);
        EXPECT_GE(p.z, 3.0f - 1e-4f);
        EXPECT_LE(p.z, 7.0f + 1e-4f);
        // u now falls as z grows: it is 1 at z = 3 and 0 at z = 7. v follows x, from 0 at 2 to 1
        // at 8.
        EXPECT_NEAR(turned_mesh->tex_coords[i].x, (-(p.z - 5.0f) / 2.0f + 1.0f) / 2.0f, 1e-5f);
        EXPECT_NEAR(turned_mesh->tex_coords[i].y, ((p.x - 5.0f) / 3.0f + 1.0f) / 2.0f, 1e-5f);
    }
    // A pitch changes nothing of the cut: the box stands upright at the same heading (the
    // forward axis is laid flat and normalised before its angle is taken).
    const auto level = project(centre, half, turned(30.0f));
    const auto pitched = project(centre, half, turned(30.0f, 30.0f));
    ASSERT_NE(level, nullptr);
    ASSERT_NE(pitched, nullptr);
    // Equal counts come first, because the loop compares the two meshes vertex by vertex. That
    // also demands the same triangles in the same order.
    ASSERT_EQ(pitched->positions.count, level->positions.count);
    for (unsigned i = 0; i < level->positions.count; ++i) {
        expect_near(pitched->positions[i], level->positions[i]);
        EXPECT_NEAR(pitched->tex_coords[i].x, level->tex_coords[i].x, 1e-4f);
        EXPECT_NEAR(pitched->tex_coords[i].y, level->tex_coords[i].y, 1e-4f);
    }
    // A box whose forward axis points straight down has no heading: it cuts as unturned.
    const vec3_t cube(2.0f, 2.0f, 2.0f);
    const auto unturned_cube = project(centre, cube);
    // A pitch of -90 degrees takes the forward axis (0, 0, -1) to (0, -1, 0). Laid flat it has
    // almost no length, and the heading falls back to 0.
    const auto down = project(centre, cube, turned(0.0f, -90.0f));
    ASSERT_NE(unturned_cube, nullptr);
    ASSERT_NE(down, nullptr);
    ASSERT_EQ(down->positions.count, unturned_cube->positions.count);
    for (unsigned i = 0; i < down->positions.count; ++i) {
        expect_near(down->positions[i], unturned_cube->positions[i]);
        EXPECT_NEAR(down->tex_coords[i].x, unturned_cube->tex_coords[i].x, 1e-4f);
        EXPECT_NEAR(down->tex_coords[i].y, unturned_cube->tex_coords[i].y, 1e-4f);
    }
}

TEST_F(decals, a_box_over_the_second_of_two_meshes_reaches_only_its_triangles)
{
    add(grid_t(10, 0.0f));
    add(grid_t(10, 100.0f));
    // The box covers x from 103 to 107, inside the second grid, which starts at 100.
    const auto mesh = project(vec3_t(105.0f, 0.0f, 5.0f), vec3_t(2.0f, 1.0f, 3.0f));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->get_triangle_count(), 48u);
    // Both grids number their vertices from 0, so a triangle looked up in the wrong mesh would not
    // show up at these positions. The count of 48 is again 4 x 6 cells with two triangles each.
    for (const vec3_t& p : mesh->positions) EXPECT_GE(p.x, 103.0f - 1e-4f);
}

TEST_F(decals, single_triangles_are_kept_whole_or_cut_at_one_side)
{
    struct triangle_case_t {
        const char* what;
        vec3_t b;  // the second corner; the others are (0.2, 0, 0.2) and (0.2, 0, 0.8)
        unsigned vertices;
        std::vector<uint16_t> indices;
    };
    // In the cut case the edges to and from b each cross x = 1, at z = 0.2 and at about z = 0.43.
    // These two points replace b, which makes four corners and a fan of two triangles round corner
    // 0.
    const triangle_case_t cases[] = {
        {"inside", {0.8f, 0.0f, 0.2f}, 3, {0, 1, 2}},
        {"across the side x = 1", {1.5f, 0.0f, 0.2f}, 4, {0, 1, 2, 0, 2, 3}},
        // Within 0.001 beyond the side: on it, kept, no crossing of its own.
        {"a corner on the side", {1.0005f, 0.0f, 0.2f}, 3, {0, 1, 2}},
        {"a corner on the side inside", {0.9995f, 0.0f, 0.2f}, 3, {0, 1, 2}},
    };
    for (const triangle_case_t& c : cases) {
        SCOPED_TRACE(c.what);
        // A tree for each case, since the fixture's own would gather the triangles of all the
        // cases.
        kdop_tree_t one;
        const vec3_t corners[3] = {{0.2f, 0.0f, 0.2f}, c.b, {0.2f, 0.0f, 0.8f}};
        const uint16_t order[3] = {0, 1, 2};
        ASSERT_TRUE(one.add_mesh(3, corners, 3, order));
        std::unique_ptr<decal_mesh_t> mesh(one.project_decal(vec3_t(0.0f, 0.0f, 0.0f), vec3_t(1.0f, 1.0f, 1.0f), quat_t()));
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->positions.count, c.vertices);
        EXPECT_EQ(std::vector<uint16_t>(mesh->indices.begin(), mesh->indices.end()), c.indices);
        // A corner counted as on the side keeps its own position: 1.0005 is not pulled back to 1.
        if (c.vertices == 3) expect_near(mesh->positions[1], c.b);
        // The side at 1 plus the tolerance of 0.001 within which a corner is kept.
        for (const vec3_t& p : mesh->positions) EXPECT_LE(p.x, 1.001f);
    }
}

TEST_F(decals, strips_wind_odd_triangles_backwards_and_later_fans_follow_the_earlier_vertices)
{
    const vec3_t strip[4] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 1.0f}};
    // No indices means the vertices form a strip: four of them make two triangles.
    ASSERT_TRUE(tree.add_mesh(4, strip, 0, nullptr));
    const auto mesh = project(vec3_t(0.5f, 0.0f, 0.5f), vec3_t(2.0f, 1.0f, 2.0f));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->positions.count, 6u);
    // Triangle 1 is odd, so its last two corners change places and it reads 1, 3, 2 instead of 1,
    // 2, 3. Both triangles then face the same way.
    const unsigned expected[6] = {0, 1, 2, 1, 3, 2};
    for (unsigned i = 0; i < 6; ++i) expect_near(mesh->positions[i], strip[expected[i]]);
    // The second fan starts at vertex 3, the number of vertices already in the mesh. The corners
    // the triangles share are stored twice.
    EXPECT_EQ(std::vector<uint16_t>(mesh->indices.begin(), mesh->indices.end()),
              (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
}

TEST_F(decals, the_proto_reads_the_mesh_in_place_and_forgets_it_when_the_mesh_goes)
{
    add(grid_t(10, 0.0f));
    auto mesh = project(vec3_t(5.0f, 0.0f, 5.0f), vec3_t(2.0f, 1.0f, 3.0f));
    ASSERT_NE(mesh, nullptr);
    r_proto_t* proto = mesh->get_proto();
    ASSERT_NE(proto, nullptr);
    r_packet_t* vertices = proto->vpacket[0];
    r_packet_t* indices = proto->ipacket;
    ASSERT_TRUE(vertices && indices);
    // The counts come through the callbacks the renderer would use, not from the mesh directly.
    EXPECT_EQ(vertices->vertex_fibres->count(vertices), mesh->positions.count);
    EXPECT_EQ(indices->index_fibres->count(indices), mesh->indices.count);
    uintptr_t scratch = 0;
    // A fetch writes the address of the data into scratch and returns a pointer to it, so one
    // dereference gives the address to compare with the mesh's own array.
    EXPECT_EQ(*vertices->vertex_fibres->fibres[0].fetch(&scratch, vertices),
              reinterpret_cast<uintptr_t>(mesh->positions.data));
    EXPECT_EQ(*vertices->vertex_fibres->fibres[3].fetch(&scratch, vertices), reinterpret_cast<uintptr_t>(&mesh->color));
    EXPECT_EQ(*vertices->vertex_fibres->fibres[8].fetch(&scratch, vertices),
              reinterpret_cast<uintptr_t>(mesh->tex_coords.data));
    EXPECT_EQ(*indices->index_fibres->fibres[0].fetch(&scratch, indices),
              reinterpret_cast<uintptr_t>(mesh->indices.data));
    EXPECT_EQ(mesh->color, 0xFFFFFFFFu);

    // These extra references keep the proto and the vertex packet alive past the mesh, as for a
    // proto still queued for drawing.
    proto->add_ref();
    vertices->add_ref();
    mesh.reset();
    EXPECT_EQ(proto->ref_count, 1u) << "the mesh's reference is gone";
    EXPECT_EQ(vertices->data, nullptr);
    // The callback still works on a packet without a mesh and reports nothing to draw.
    EXPECT_EQ(vertices->vertex_fibres->count(vertices), 0u);
    // Gives back the two references taken above, the last the test holds.
    vertices->release();
    proto->release();
}

TEST_F(decals, debug_drawing_queues_three_white_edges_a_triangle)
{
    add(grid_t(10, 0.0f));
    const auto mesh = project(vec3_t(5.0f, 0.0f, 5.0f), vec3_t(2.0f, 1.0f, 3.0f));
    ASSERT_NE(mesh, nullptr);
    mesh->debug_draw();
    // 48 triangles with three edges each make 144 lines.
    EXPECT_EQ(debug_lines_get_count(), 3 * mesh->get_triangle_count());
    struct seen_t {
        unsigned white_pairs = 0;
        std::vector<vec3_t> first_points;
    } seen;
    // The visitor captures nothing and reaches its results through the user pointer.
    debug_lines_visit(
        [](void* user, const vec3_t* points, unsigned count, uint32_t colour) {
            auto* s = static_cast<seen_t*>(user);
            if (count == 2 && colour == 0xFFFFFFFF) ++s->white_pairs;
            // The edges of a triangle are queued as a to b, b to c and c to a, so the starting
            // points of the first three lines are the three corners of the first triangle.
            if (s->first_points.size() < 3) s->first_points.push_back(points[0]);
        },
        &seen);
    EXPECT_EQ(seen.white_pairs, 3 * mesh->get_triangle_count());
    ASSERT_EQ(seen.first_points.size(), 3u);
    for (unsigned i = 0; i < 3; ++i) expect_near(seen.first_points[i], mesh->positions[mesh->indices[i]]);
    // Leaves the shared queue empty for whatever runs next in the same program.
    debug_lines_clear();
}

TEST_F(decals, a_decal_stops_at_the_vertex_limit_with_one_warning)
{
    // A strip of 22,000 whole triangles: 66,000 corners would pass the 16-bit limit.
    std::vector<vec3_t> strip;
    // 11,001 pairs make 22,002 vertices, which a strip turns into 22,000 triangles. The strip is
    // 110 long and 0.01 wide.
    for (unsigned i = 0; i < 11001; ++i) {
        strip.emplace_back(float(i) * 0.01f, 0.0f, 0.0f);
        strip.emplace_back(float(i) * 0.01f, 0.0f, 0.01f);
    }
    ASSERT_TRUE(tree.add_mesh(uint32_t(strip.size()), strip.data(), 0, nullptr));
    capture_log_t log;
    // Spans x from -5 to 115 and z from -1 to 1, so no triangle is cut and each piece has exactly
    // three corners.
    const auto mesh = project(vec3_t(55.0f, 0.0f, 0.0f), vec3_t(60.0f, 1.0f, 1.0f));
    ASSERT_NE(mesh, nullptr);
    // 65,535 is 3 x 21,845, so whole triangles fill the mesh to the limit exactly. The remaining
    // 155 are left out.
    EXPECT_EQ(mesh->positions.count, DECAL_MAX_VERTICES);
    EXPECT_EQ(mesh->get_triangle_count(), DECAL_MAX_VERTICES / 3);
    // Each piece past the limit is turned away, but the mesh remembers that it has warned.
    EXPECT_EQ(messages(log, message_t::TYPE_WARNING).size(), 1u);
}

TEST_F(decals, boxes_without_a_size_are_refused)
{
    add(grid_t(10, 0.0f));
    capture_log_t log;
    // Both boxes lie over the grid, so null comes from the refusal and not from missing the
    // triangles. One has a half extent of 0, the other a negative one.
    EXPECT_EQ(project(vec3_t(5.0f, 0.0f, 5.0f), vec3_t(0.0f, 1.0f, 1.0f)), nullptr);
    EXPECT_EQ(project(vec3_t(5.0f, 0.0f, 5.0f), vec3_t(1.0f, -1.0f, 1.0f)), nullptr);
    // One warning for each refused box tells this null apart from the silent one for a box that
    // reaches nothing.
    EXPECT_EQ(messages(log, message_t::TYPE_WARNING).size(), 2u);
}

}  // namespace
}  // namespace zelvo
