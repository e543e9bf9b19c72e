// Immediate lines against the recording context: the fixed state, the two streams, the draw
// codes, the transform, and strips far larger than a stack could hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zxcore/math/matrix_kernels.h"
#include "rendbase/testing/fake_context.h"
#include "zxshared/effect/tests/effect_context.h"
#include "zxshared/render/line_draw.h"
#include "zxshared/render/matrix_stack.h"
#include "zxshared/render/packet_format.h"
#include "zxshared/render/tests/render_world.h"

namespace zelvo {
namespace {

using test::gfx_context;
using test::test_context;

// Starts each test with a cleared matrix stack and an empty call record, so that a test sees just
// its own transform and the calls of its own lines.
class lines : public render_world {
protected:
    void SetUp() override
    {
        render_world::SetUp();
        gfx_clear_stack();
        clear_calls();
    }

    // The full call list of one line draw, where only the point count and the draw code vary. The
    // first vertex_stream entry prints ~0u, the all-ones slot count that line drawing stores; the
    // closing "vertex_stream 0 0" is the clearing after the draw.
    static std::vector<std::string> expected_calls(unsigned count, unsigned code)
    {
        return {"begin_statechange",
                "depth_func 2",
                "depth_mask 1",
                "blend_func 3 7",
                "fog",
                "end_statechange",
                "vertex_shader null",
                "vertex_stream " + std::to_string(~0u) + " " + std::to_string(count),
                "index_stream 0",
                "fragment_shader null",
                "draw " + std::to_string(code),
                "vertex_stream 0 0"};
    }
};

TEST_F(lines, a_plain_line_draws_two_vertices_with_code_2_and_leaves_no_stream_bound)
{
    gfx_translate(vec3_t(10, 0, 0));
    const gfx_line_color_t red = {255, 0, 0, 128};
    gfx_line_plain(test_context(), vec3_t(1, 2, 3), vec3_t(4, 5, 6), red);
    EXPECT_EQ(calls(), expected_calls(2, 2));
    // One draw hands over two vertex stream records: the one it draws with and the empty one that
    // clears it.
    const std::vector<r_vertex_stream_t> streams = gfx_context().vertex_streams();
    ASSERT_EQ(streams.size(), 2u);
    const r_vertex_stream_t& drawn = streams[0];
    EXPECT_EQ(drawn.slots[0].format, packet_float3);
    EXPECT_EQ(drawn.slots[1].format, packet_ubyte4_const);
    EXPECT_NE(drawn.slots[0].buffer, nullptr) << "the host's default buffer";
    EXPECT_EQ(drawn.slots[1].buffer, drawn.slots[0].buffer);
    // Slots 0 and 1 are the ones in use, so slots 2 to 15 have to be zero.
    for (unsigned i = 2; i < R_STREAM_SLOTS; ++i) EXPECT_EQ(drawn.slots[i].value, 0u);
    const r_vertex_stream_t& cleared = streams[1];
    EXPECT_EQ(cleared.vertex_count, 0u) << "the streams are cleared after the draw";
}

TEST_F(lines, a_strip_without_a_matrix_hands_over_the_callers_points)
{
    const vec3_t points[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    gfx_line_strip(test_context(), points, 3, gfx_line_color_t{1, 2, 3, 4}, nullptr);
    EXPECT_EQ(calls(), expected_calls(3, 4));
    // With a null matrix there is nothing to transform, so the stream must hold the address of the
    // caller's own array, not of a copy.
    EXPECT_EQ(gfx_context().vertex_streams()[0].slots[0].value, reinterpret_cast<uintptr_t>(points));
}

TEST_F(lines, segments_and_strips_are_transformed_by_the_world_matrix)
{
    gfx_translate(vec3_t(0, 0, 5));
    const vec3_t points[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    gfx_lines_plain(test_context(), points, 4, gfx_line_color_t{});
    EXPECT_EQ(calls(), expected_calls(4, 3));
    // Reads the transformed points back through the recorded address, which works because their
    // storage outlives the call. The last point has z 1 and is moved by 5, giving 6.
    const auto* moved = reinterpret_cast<const vec3_t*>(gfx_context().vertex_streams()[0].slots[0].value);
    ASSERT_NE(moved, points);
    EXPECT_EQ(moved[3].z, 6.0f);
    EXPECT_EQ(moved[1].x, 1.0f);
    EXPECT_EQ(points[3].z, 1.0f) << "the caller's points stay";
}

TEST_F(lines, a_strip_of_100000_points_draws)
{
    std::vector<vec3_t> points(100000);
    for (size_t i = 0; i < points.size(); ++i) points[i] = vec3_t(float(i), 0, 0);
    gfx_translate(vec3_t(0, 1, 0));
    // No matrix is passed here, and the y of 1 checked below shows that the translation applies.
    // The value 99999 is exact in a float, so the equality checks hold.
    gfx_line_strip(test_context(), points.data(), unsigned(points.size()), gfx_line_color_t{9, 9, 9, 9});
    EXPECT_EQ(calls(), expected_calls(100000, 4));
    const auto* moved = reinterpret_cast<const vec3_t*>(gfx_context().vertex_streams()[0].slots[0].value);
    EXPECT_EQ(moved[99999].x, 99999.0f);
    EXPECT_EQ(moved[99999].y, 1.0f);

    // The buffer is kept: warm calls, smaller or as large, transform into the same storage.
    clear_calls();
    gfx_line_strip(test_context(), points.data(), 10, gfx_line_color_t{});
    gfx_line_strip(test_context(), points.data(), unsigned(points.size()), gfx_line_color_t{});
    const std::vector<r_vertex_stream_t> streams = gfx_context().vertex_streams();
    // Two strips give four records, a draw and a clearing each, so the drawn ones are at 0 and 2.
    ASSERT_EQ(streams.size(), 4u);
    EXPECT_EQ(streams[0].slots[0].value, reinterpret_cast<uintptr_t>(moved));
    EXPECT_EQ(streams[2].slots[0].value, reinterpret_cast<uintptr_t>(moved));
}

}  // namespace
}  // namespace zelvo
