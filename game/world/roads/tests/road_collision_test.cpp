// Road collision: the meshes each kind of road gets, their materials, surface and user
// data, and the flow of ensure_collision with the pool's expiry.
#include <cstring>
#include <vector>

#include "game/management/resource_server_unit.h"
#include "game/physics/ode_server.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "game/world/roads/road_collision.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/road_surface_build.h"
#include "game/world/roads/road_surface_sizes.h"
#include "game/world/roads/road_terrain.h"
#include "game/world/roads/tests/road_segment_world.h"
#include "game/world/segments/seams.h"
#include "game/world/segments/segment.h"
#include "zxcore/parser/substance_db.h"
#include "zxshared/render/material.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {
namespace {

// Builds the collision of short test roads through ensure_collision and compares the resulting
// physics shapes with what the road's flags, sides and road type ask for. The fixture gives the
// world a physics scene and a clock that stands still until a test writes clock_ms. A test makes a
// road with road_of, passes it to built, which returns the road's segment, and reads the meshes
// from the shapes of that segment. The order of the shapes matters, because the tests find a part
// by its index: right terrain, right wall, left terrain, left wall, road, then median or railings.
// The substance table outlives a test, so TearDown empties it.
constexpr float EPS = 1e-4f;

// In milliseconds, while a segment's last_use comes out a thousand times larger: 1000.0 here is
// stamped as 1000000.
double clock_ms = 0.0;
double test_clock()
{
    return clock_ms;
}

class road_collision : public road_segment_world {
protected:
    void SetUp() override
    {
        // The base class goes first because the lines below write to world.
        road_segment_world::SetUp();
        world->physics_server = new ode_physics_server_t();
        world->physics_scene = world->physics_server->create_scene(1.0f);
        // A fatal failure here makes gtest skip the test body, so no test runs without a scene.
        ASSERT_NE(world->physics_scene, nullptr);
        world->query_clock = &test_clock;
        log.clear();
        // The variable is a global that keeps its value between tests; the expiry test leaves it
        // at 2000, so it is set again here.
        clock_ms = 1000.0;
    }
    void TearDown() override
    {
        // Entries registered by one test would change the materials the next one sees, and the
        // first test expects the default material throughout.
        for (unsigned i = 0; i < 256; ++i) substance_set_data(i, nullptr);
        road_segment_world::TearDown();
    }

    // A 30 m road (two steps) with the flags and quads right and left.
    road_item_u* road_of(uint32_t flags, uint16_t right, uint16_t left, uint32_t look = 0)
    {
        road_item_u* road = straight(vec3_t(0, 0, 0), vec3_t(30, 0, 0));
        road->item_flags = flags;
        road->road_type = look;
        // A side with 0 quads gets neither a terrain grid nor a boundary wall: 3 right and 0 left
        // give three shapes, the right grid, its wall and the road.
        road->sides[0].quad_count = right;
        road->sides[1].quad_count = left;
        return road;
    }

    // Goes through the road's own ensure_collision, so the segment is allocated and stamped as for
    // a real request. A missing segment is reported but still returned as null, since EXPECT does
    // not stop the caller.
    segment_t* built(road_item_u* road)
    {
        road->ensure_collision();
        EXPECT_NE(road->segment, nullptr);
        return road->segment;
    }

    static uint32_t vertices_of(const physics_shape_t* shape) { return shape->get_mesh_vertex_count(); }
    static uint32_t indices_of(const physics_shape_t* shape) { return shape->get_mesh_index_count(); }
    static vec3_t vertex(const physics_shape_t* shape, uint32_t k)
    {
        // Positions are packed as three floats, so vertex 5 starts at float 15.
        const float* v = shape->get_mesh_vertices() + 3 * k;
        return vec3_t(v[0], v[1], v[2]);
    }
};

// Each row lists vertex counts in shape order. With 3 quads right and 2 left that is 3 * 4 = 12
// for the right grid, 6 for its wall, 3 * 3 = 9 for the left grid, 6 for its wall and 6 for the
// road. ROAD_NO_BOUNDARY drops the two walls. A median adds a second strip to the road's shape, 6
// + 6 = 12, and a shape of its own after it.
TEST_F(road_collision, each_kind_of_road_gets_its_meshes)
{
    struct case_t {
        const char* name;
        uint32_t flags;
        uint16_t right, left;
        uint32_t look;
        std::vector<uint32_t> vertices;     // of each shape in order
        uint16_t railing = ROAD_SIDE_NONE;  // on both sides
    };
    // Two steps: a strip of pairs has 6 vertices; a grid of q quads 3 (q + 1); a railing's
    // collision start and end pieces 3 + 5 (road_segment_world.h).
    const case_t cases[] = {
        {"plain", 0, 0, 0, 0, {6}},
        {"median", 0, 0, 0, 1, {12, 6}},
        {"city", ROAD_CITY, 0, 0, 0, {18}},
        {"city with a median", ROAD_CITY, 0, 0, 1, {24, 6}},
        {"right terrain", 0, 3, 0, 0, {12, 6, 6}},
        {"both sides", 0, 3, 2, 0, {12, 6, 9, 6, 6}},
        {"no boundary", ROAD_NO_BOUNDARY, 3, 2, 0, {12, 9, 6}},
        {"railings", 0, 0, 0, 0, {6, 8, 8}, 0},
        {"railings and right terrain", 0, 3, 0, 0, {12, 6, 6, 8, 8}, 0},
    };
    for (const case_t& c : cases) {
        road_item_u* road = road_of(c.flags, c.right, c.left, c.look);
        road->sides[0].railing = road->sides[1].railing = c.railing;
        segment_t* segment = built(road);
        ASSERT_NE(segment, nullptr) << c.name;
        EXPECT_TRUE(segment->is_built()) << c.name;
        EXPECT_FALSE(segment->is_visible()) << c.name << ": collision does not show the road";
        // Must be fatal: the loop below indexes c.vertices by shape, and a surplus shape would
        // read past its end.
        ASSERT_EQ(segment->shapes.count, c.vertices.size()) << c.name;
        for (unsigned s = 0; s < segment->shapes.count; ++s) {
            const physics_shape_t* shape = segment->shapes.data[s];
            EXPECT_EQ(vertices_of(shape), c.vertices[s]) << c.name << " shape " << s;
            EXPECT_EQ(shape->get_surface_index(), ROAD_SHAPE_SURFACE);
            // The user data is the road item, so code that holds a shape can get back to its road.
            EXPECT_EQ(shape->get_user_data(), road);
            // Holds as long as no other test has left an entry in the substance table.
            EXPECT_EQ(shape->get_material(), ROAD_DEFAULT_PHYSICS_MATERIAL) << "no substance data";
            // The meshes are triangle lists, three indices to a triangle.
            EXPECT_EQ(indices_of(shape) % 3, 0u);
        }
    }
    EXPECT_EQ(log.count(), 0u);
}

TEST_F(road_collision, the_plain_road_is_one_quad_a_step_between_the_shoulder_edges)
{
    road_item_u* road = road_of(0, 0, 0);
    // Height offsets are signed centimetres: 50 raises the right edge to 0.5 m and -30 lowers the
    // left one to -0.3 m. Unequal values make swapped sides fail.
    road->sides[0].height_offset = 50;
    road->sides[1].height_offset = -30;
    segment_t* segment = built(road);
    ASSERT_EQ(segment->shapes.count, 1u);
    const physics_shape_t* shape = segment->shapes.data[0];
    // Two steps of one quad, two triangles a quad, three indices a triangle.
    ASSERT_EQ(indices_of(shape), 12u);
    // Rows at x 0, 15, 30: the left shoulder's outer edge, then the right one's.
    for (uint32_t row = 0; row <= 2; ++row) {
        EXPECT_NEAR(vertex(shape, 2 * row).z, -4.5f, EPS);
        EXPECT_NEAR(vertex(shape, 2 * row).y, -0.3f, EPS);
        EXPECT_NEAR(vertex(shape, 2 * row + 1).z, 4.5f, EPS);
        EXPECT_NEAR(vertex(shape, 2 * row + 1).y, 0.5f, EPS);
        EXPECT_NEAR(vertex(shape, 2 * row).x, 15.0f * row, EPS);
    }
    const uint32_t* i = shape->get_mesh_indices();
    // The second step repeats the first with 2 added, as a row has two vertices: 0 1 2, 2 1 3
    // becomes 2 3 4, 4 3 5.
    const uint32_t expected[12] = {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5};
    for (unsigned k = 0; k < 12; ++k) EXPECT_EQ(i[k], expected[k]) << k;
}

TEST_F(road_collision, the_median_turns_and_grids_and_walls_wind_by_side)
{
    road_item_u* median = road_of(0, 0, 0, 1);
    segment_t* segment = built(median);
    ASSERT_EQ(segment->shapes.count, 2u);
    const physics_shape_t* inner = segment->shapes.data[1];
    ASSERT_EQ(indices_of(inner), segment->index_counts[ROAD_SLOT_MEDIAN]);
    const uint16_t* drawn = segment->index_data[ROAD_SLOT_MEDIAN];
    // The second and third index of the drawn triangle change places, so the collision triangle
    // winds the other way round.
    EXPECT_EQ(inner->get_mesh_indices()[0], drawn[0]);
    EXPECT_EQ(inner->get_mesh_indices()[1], drawn[2]);
    EXPECT_EQ(inner->get_mesh_indices()[2], drawn[1]);
    // The road's right strip starts 1 m inside the median's edge.
    EXPECT_NEAR(vertex(segment->shapes.data[0], 0).z, 0.5f, EPS);
    EXPECT_NEAR(vertex(segment->shapes.data[0], 1).z, 6.0f, EPS);

    road_item_u* road = road_of(0, 1, 1);
    segment = built(road);
    ASSERT_EQ(segment->shapes.count, 5u);
    // With one quad a side a row has two vertices, so the first quad has 0 and 1 in one row and 2
    // and 3 in the next. The two sides mirror each other about the road, and the left triangles
    // therefore list the same corners in the opposite turn: 0 1 2 on the right is 0 2 1 on the
    // left.
    const uint32_t right_grid[6] = {0, 1, 2, 1, 3, 2};
    const uint32_t right_wall[6] = {0, 1, 2, 2, 1, 3};
    const uint32_t left_grid[6] = {0, 2, 1, 1, 2, 3};
    const uint32_t left_wall[6] = {0, 2, 1, 2, 3, 1};
    const uint32_t* orders[4] = {right_grid, right_wall, left_grid, left_wall};
    // Stops before shape 4, the road itself, and compares the first step's six indices.
    for (unsigned s = 0; s < 4; ++s)
        for (unsigned k = 0; k < 6; ++k) EXPECT_EQ(segment->shapes.data[s]->get_mesh_indices()[k], orders[s][k]) << s;
    EXPECT_NEAR(vertex(segment->shapes.data[1], 1).y, 32.0f, EPS) << "the wall's upper point";
}

// Follows the lookup from a side's shader to its material, to that material's substance, to the
// number registered for the substance. Substance 9 leads to 7 and substance 10 to 5; where the
// lookup finds nothing, or is not made, the result is 12.
TEST_F(road_collision, materials_come_from_the_substance_of_the_surface)
{
    const_cast<material_t*>(static_cast<const material_t*>(material("t1")->item->data))->substance = 9;
    const_cast<material_t*>(static_cast<const material_t*>(material("road0")->item->data))->substance = 10;
    uint32_t seven = 7, five = 5;
    substance_set_data(9, &seven);
    substance_set_data(10, &five);
    // The rail gets a substance that does have data, so a result of 12 below shows that railings
    // skip the lookup, not that data was lacking.
    const_cast<material_t*>(static_cast<const material_t*>(material("rail")->item->data))->substance = 10;
    road_item_u* road = road_of(0, 2, 2);
    // Moves the right side to t1; the left side stays on t0, whose substance has no entry.
    road->sides[0].terrain_shader = 1;
    road->sides[0].railing = 0;
    segment_t* segment = built(road);
    ASSERT_EQ(segment->shapes.count, 6u);
    EXPECT_EQ(segment->shapes.data[0]->get_material(), 7u) << "right terrain of t1";
    EXPECT_EQ(segment->shapes.data[1]->get_material(), 12u) << "wall";
    EXPECT_EQ(segment->shapes.data[2]->get_material(), 12u) << "left terrain of t0, a substance without data";
    EXPECT_EQ(segment->shapes.data[4]->get_material(), 5u) << "road of road0";
    EXPECT_EQ(segment->shapes.data[5]->get_material(), 12u) << "railing: no lookup";
    EXPECT_EQ(road_physics_material(nullptr), 12u);
}

// Both sides have quads and a railing, yet two shapes come out: a terrain road takes its grid and
// railing from the right side, and the left side's 4 quads and railing add nothing.
TEST_F(road_collision, terrain_roads_get_their_grid_only)
{
    road_item_u* road = road_of(ROAD_TERRAIN, 2, 4);
    road->sides[0].railing = road->sides[1].railing = 0;
    segment_t* segment = built(road);
    EXPECT_EQ(segment->kind, uint32_t(SEGMENT_TERRAIN));
    ASSERT_EQ(segment->shapes.count, 2u);
    // 30 m in 4 m steps: 8 steps, 9 rows of 3 vertices; the right railing's collision
    // start, 6 centres and end: 3 + 24 + 5.
    EXPECT_EQ(vertices_of(segment->shapes.data[0]), 27u);
    EXPECT_EQ(vertices_of(segment->shapes.data[1]), 32u);
    EXPECT_EQ(segment->shapes.data[1]->get_material(), 12u);
    EXPECT_EQ(indices_of(segment->shapes.data[1]), segment->index_counts[9]);
    EXPECT_TRUE(segment->is_built());

    // A strip of 1 m is too short for a grid. The builder reports this by returning false and
    // leaves the segment unbuilt.
    road_item_u* short_strip = straight(vec3_t(0, 0, 80), vec3_t(1, 0, 80));
    short_strip->item_flags = ROAD_TERRAIN;
    segment_t* any = world->alloc_segment();
    EXPECT_FALSE(build_road_terrain_collision(any, short_strip));
    EXPECT_FALSE(any->is_built());
}

TEST_F(road_collision, shapes_live_until_1_5_s_after_the_last_request)
{
    road_item_u* road = road_of(0, 0, 0);
    road->ensure_collision();
    segment_t* segment = road->segment;
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(world->segment_pool.count, 1u);
    EXPECT_EQ(segment->last_use, 1000000u);
    ASSERT_EQ(segment->shapes.count, 1u);
    // Kept to compare addresses later: a rebuild would also give one shape, so the count alone
    // could not show that the old one was reused.
    const physics_shape_t* first = segment->shapes.data[0];

    clock_ms = 2000.0;
    road->ensure_collision();
    EXPECT_EQ(road->segment, segment);
    EXPECT_EQ(segment->last_use, 2000000u) << "touched";
    ASSERT_EQ(segment->shapes.count, 1u);
    EXPECT_EQ(segment->shapes.data[0], first) << "with the built flag nothing is made again";

    // The last request was at 2000000, so the limit is 2000000 + 1500000 = 3500000. The comparison
    // is strict, and one unit more drops the shapes.
    segment->expire(3500000);
    EXPECT_TRUE(segment->is_built()) << "at exactly 1.5 s the shapes stay";
    segment->expire(3500001);
    EXPECT_FALSE(segment->is_built());
    EXPECT_EQ(segment->shapes.count, 0u);

    // Expiry took the shapes but left the segment with its road, so the same segment is filled
    // again.
    road->ensure_collision();
    EXPECT_TRUE(segment->is_built());
    EXPECT_EQ(segment->shapes.count, 1u) << "made again on the next request";
    EXPECT_EQ(log.count(), 0u);
}

}  // namespace
}  // namespace zelvo
