// The debug line cache drawn on the recording context: order, the matrix taken at queueing,
// the block limit, many blocks, and the physics layer's debug drawing going into it.
#include <gtest/gtest.h>

#include <vector>

#include "game/engine_api.h"
#include "game/physics/ode_scene.h"
#include "game/physics/ode_server.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_shape.h"
#include "game/render/support/debug_lines.h"
#include "platform/os/os_library.h"
#include "zxshared/effect/tests/effect_context.h"
#include "zxshared/render/matrix_stack.h"
#include "zxshared/render/tests/render_world.h"

namespace zelvo {
namespace {

using test::gfx_context;
using test::test_context;

// One drawn strip: its points as the context was handed them.
struct drawn_strip_t {
    // A copy, so a strip stays readable whatever later happens to the memory its stream pointed
    // at.
    std::vector<vec3_t> points;
};

// The cache is reached through free functions and outlives a test, so each test starts by emptying
// it. The tests queue strips, draw them on the recording context and compare the vertex streams it
// was handed.
class debug_lines : public render_world {
protected:
    void SetUp() override
    {
        render_world::SetUp();
        engine_api_bind(os_library_open_program());
        // A matrix left pushed by an earlier test would move the points queued with a null matrix.
        gfx_clear_stack();
        debug_lines_draw(test_context());  // whatever an earlier test left
        // Comes after the draw, so that the calls of that draw are dropped as well.
        clear_calls();
    }

    // Draws the cache and gives the strips the context received.
    static std::vector<drawn_strip_t> draw()
    {
        // Streams recorded before this draw would otherwise be counted as strips of this frame.
        gfx_context().clear();
        debug_lines_draw(test_context());
        std::vector<drawn_strip_t> strips;
        for (const r_vertex_stream_t& stream : gfx_context().vertex_streams()) {
            if (stream.vertex_count == 0) continue;  // the streams cleared after a draw
            // Slot 0 holds the address of the positions in memory, packed as vec3_t, and
            // vertex_count says how many belong to the strip.
            const auto* points = reinterpret_cast<const vec3_t*>(stream.slots[0].value);
            strips.push_back({std::vector<vec3_t>(points, points + stream.vertex_count)});
        }
        return strips;
    }
};

// Exact equality is enough: the coordinates used here are small whole numbers, which a float holds
// without rounding, also after a translation.
bool same(const vec3_t& a, const vec3_t& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

TEST_F(debug_lines, strips_draw_in_queueing_order_once_and_are_gone_in_the_next_frame)
{
    const vec3_t strip[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    EXPECT_TRUE(debug_line_strip_add(strip, 3, 0xFF00FF00u, nullptr));
    EXPECT_TRUE(debug_line_add(vec3_t(5, 5, 5), vec3_t(6, 6, 6), 0xFFFF0000u, nullptr));
    // The count is of strips, not of points: 3 points and 2 points make 2.
    EXPECT_EQ(debug_lines_get_count(), 2u);
    const std::vector<drawn_strip_t> frame = draw();
    ASSERT_EQ(frame.size(), 2u);
    EXPECT_EQ(frame[0].points.size(), 3u);
    EXPECT_TRUE(same(frame[0].points[2], vec3_t(1, 1, 0)));
    ASSERT_EQ(frame[1].points.size(), 2u);
    EXPECT_TRUE(same(frame[1].points[0], vec3_t(5, 5, 5)));
    EXPECT_EQ(debug_lines_get_count(), 0u);
    EXPECT_TRUE(draw().empty()) << "the next frame draws nothing";
}

TEST_F(debug_lines, a_visit_sees_the_queued_strips_with_their_colours_and_a_clear_drops_them)
{
    const vec3_t strip[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    debug_line_strip_add(strip, 3, 0xFF00FF00u, nullptr);
    debug_line_add(vec3_t(5, 5, 5), vec3_t(6, 6, 6), 0xFFFF0000u, nullptr);
    // The visitor is a plain function pointer, so its lambda captures nothing and reaches this
    // vector through the user argument.
    std::vector<std::pair<unsigned, uint32_t>> seen;
    debug_lines_visit(
        [](void* user, const vec3_t*, unsigned count, uint32_t colour) {
            static_cast<std::vector<std::pair<unsigned, uint32_t>>*>(user)->push_back({count, colour});
        },
        &seen);
    const std::vector<std::pair<unsigned, uint32_t>> expected = {{3, 0xFF00FF00u}, {2, 0xFFFF0000u}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(debug_lines_get_count(), 2u) << "a visit keeps the strips";
    // Unlike the visit, this drops the strips without drawing them, so the draw below finds
    // nothing.
    debug_lines_clear();
    EXPECT_EQ(debug_lines_get_count(), 0u);
    EXPECT_TRUE(draw().empty());
}

TEST_F(debug_lines, points_take_the_matrix_given_or_the_world_matrix_of_queueing_time)
{
    gfx_push();
    gfx_translate(vec3_t(10, 0, 0));
    // With a null matrix the world matrix of this moment applies: (1, 2, 3) moved by 10 along x is
    // drawn at (11, 2, 3), although the matrix is popped before the draw.
    debug_line_add(vec3_t(1, 2, 3), vec3_t(0, 0, 0), 0xFFFFFFFFu, nullptr);
    gfx_pop();
    mat4_t up = gfx_world_matrix();
    up.m[7] = 100;  // a translation by 100 along y (column vectors)
    // The matrix given takes the place of the world matrix: y becomes 2 + 100 = 102.
    debug_line_add(vec3_t(1, 2, 3), vec3_t(0, 0, 0), 0xFFFFFFFFu, &up);
    const std::vector<drawn_strip_t> frame = draw();
    ASSERT_EQ(frame.size(), 2u);
    EXPECT_TRUE(same(frame[0].points[0], vec3_t(11, 2, 3))) << "pushed at queueing, popped before the draw";
    EXPECT_TRUE(same(frame[0].points[1], vec3_t(10, 0, 0)));
    EXPECT_TRUE(same(frame[1].points[0], vec3_t(1, 102, 3)));
}

TEST_F(debug_lines, a_strip_larger_than_a_block_queues_nothing)
{
    // This many points fill a block up to a remainder smaller than one point, which leaves no room
    // for anything stored beside them.
    const unsigned too_many = DEBUG_LINE_BLOCK_SIZE / sizeof(vec3_t);
    std::vector<vec3_t> points(too_many);
    capture_log_t log;
    EXPECT_FALSE(debug_line_strip_add(points.data(), too_many, 0, nullptr));
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
    EXPECT_EQ(debug_lines_get_count(), 0u);
    // An empty strip is refused too. The errors were counted before this call, so the test leaves
    // open whether it reports one.
    EXPECT_FALSE(debug_line_strip_add(points.data(), 0, 0, nullptr));
    // Four points fewer leave the room of four vec3_t in the block for what is kept with the
    // strip.
    EXPECT_TRUE(debug_line_strip_add(points.data(), too_many - 4, 0, nullptr)) << "one that fits a block";
    EXPECT_EQ(draw().size(), 1u);
}

TEST_F(debug_lines, ten_thousand_strips_over_several_blocks_draw_in_order)
{
    for (unsigned i = 0; i < 10000; ++i) {
        const vec3_t points[3] = {{float(i), 0, 0}, {float(i), 1, 0}, {float(i), 1, 1}};
        // The lengths run 1, 2, 3, 1 and so on: strip 4 queues 1 + 4 % 3 = 2 of its three points.
        // The index is kept in x, so a lost or misplaced strip shows up as a wrong x below.
        ASSERT_TRUE(debug_line_strip_add(points, 1 + i % 3, 0xFF000000u | i, nullptr));
    }
    const std::vector<drawn_strip_t> frame = draw();
    ASSERT_EQ(frame.size(), 10000u);
    for (unsigned i = 0; i < 10000; ++i) {
        ASSERT_EQ(frame[i].points.size(), 1 + i % 3) << i;
        ASSERT_EQ(frame[i].points[0].x, float(i)) << i;
    }
}

TEST_F(debug_lines, a_physics_scene_in_debug_mode_puts_a_boxs_edges_into_the_cache)
{
    ode_physics_server_t server;
    physics_scene_t* scene = server.create_scene(1.0f);
    ASSERT_NE(scene, nullptr);
    physics_dynamic_actor_t* body = scene->create_dynamic_actor();
    body->set_position(vec3_t(0, 5, 0));
    physics_shape_t* box = scene->create_shape();
    box->set_box(body, vec3_t(2, 2, 2), nullptr);
    scene->set_debug_draw_mode(1);
    server.draw();
    // The scene is gone before the cache is drawn, so the strips must not depend on the shape or
    // the body.
    delete box;
    delete body;
    delete scene;
    const std::vector<drawn_strip_t> frame = draw();
    std::vector<drawn_strip_t> edges;
    // Other strips of the physics drawing are passed over by their length. A box has 12 edges: 10
    // points give 9 of them (four of the bottom, an upright, four of the top), and three strips of
    // 2 points give the other uprights.
    for (const drawn_strip_t& strip : frame)
        if (strip.points.size() == 10 || strip.points.size() == 2) edges.push_back(strip);
    ASSERT_GE(edges.size(), 4u) << "the bottom, an upright and the top as one strip, three uprights";
    EXPECT_EQ(edges[0].points.size(), 10u);
    // The box of size 2 around (0, 5, 0) spans y from 4 to 6. Points 0 to 4 go round the bottom
    // and return to the first corner; the upright then leads to point 5 above it.
    EXPECT_TRUE(same(edges[0].points[0], vec3_t(-1, 4, -1)));
    EXPECT_TRUE(same(edges[0].points[5], vec3_t(-1, 6, -1)));
}

}  // namespace
}  // namespace zelvo
