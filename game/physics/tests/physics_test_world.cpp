/*
 * Sets up and tears down the fixture around each physics test and turns debug drawing into data
 * the test can compare. While a test runs, the physics layer holds a pointer to the fixture's
 * sink, which stores each line or strip with its points already transformed.
 */
#include "physics_test_world.h"

#include "game/engine_api.h"
#include "zxshared/render/matrix_stack.h"

namespace zelvo {

namespace {

vec3_t transformed(const vec3_t& p)
{
    // Points are column vectors multiplied from the left (mat_sq.h).
    const mat4_t& m = gfx_world_matrix();
    // Row-major layout with the translation in m[3], m[7] and m[11]: with no rotation and m[3] =
    // 5, the point (1, 2, 3) becomes (6, 2, 3).
    return vec3_t(m.m[0] * p.x + m.m[1] * p.y + m.m[2] * p.z + m.m[3],
                  m.m[4] * p.x + m.m[5] * p.y + m.m[6] * p.z + m.m[7],
                  m.m[8] * p.x + m.m[9] * p.y + m.m[10] * p.z + m.m[11]);
}

}  // namespace

void recording_sink_t::line(const vec3_t& a, const vec3_t& b, uint32_t colour)
{
    records.push_back({{transformed(a), transformed(b)}, colour, false});
}

void recording_sink_t::strip(const vec3_t* points, unsigned count, uint32_t colour)
{
    record_t record{{}, colour, true};
    for (unsigned i = 0; i < count; ++i) record.points.push_back(transformed(points[i]));
    records.push_back(record);
}

void physics_test::SetUp()
{
    console_test::SetUp();
    engine_api_bind(os_library_open_program());
    gfx_clear_stack();
    physics_set_line_sink(&sink);
    // Must stay last, or messages from the steps above would count in errors_with.
    log.clear();  // the library's start-up messages
}

void physics_test::TearDown()
{
    // The sink is a member of this fixture, so the pointer is withdrawn before the fixture is
    // destroyed.
    physics_set_line_sink(nullptr);
    console_test::TearDown();
}

size_t physics_test::errors_with(const std::string& text) const
{
    size_t n = 0;
    // Each entry adds 0 or 1, however often the text occurs in it; an empty text matches every
    // error.
    for (const auto& entry : log.entries) n += entry.type == message_t::TYPE_ERROR && entry.text.find(text) != std::string::npos;
    return n;
}

::testing::AssertionResult near_vec(const vec3_t& a, const vec3_t& b, float tolerance)
{
    if (length(a - b) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not within " << tolerance
                                         << " of (" << b.x << ", " << b.y << ", " << b.z << ")";
}

}  // namespace zelvo
