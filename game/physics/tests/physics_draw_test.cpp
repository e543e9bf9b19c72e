// Debug drawing of the physics layer into a recording line sink.
#include <gtest/gtest.h>

#include <memory>

#include "physics_test_world.h"
#include "test_backend.h"
#include "zxshared/render/matrix_stack.h"

namespace zelvo {

namespace {

// Gives each test one dynamic actor at (1, 2, 3), the point from which most expected coordinates
// below are worked out. Drawn lines end up in the base fixture's sink, one record for each strip
// or line.
class draw_test : public physics_test {
protected:
    void SetUp() override
    {
        physics_test::SetUp();
        server = std::make_unique<test_server_t>();
        scene = static_cast<test_scene_t*>(server->create_scene(1.0f));
        actor = static_cast<test_actor_t*>(scene->create_dynamic_actor());
        actor->set_placement(placement_t(vec3_t(1, 2, 3), quat_t()));
        // At 1 the interpolation gives the newest state, so the drawn placement is the one just
        // set.
        actor->interpolate(1);
    }
    void TearDown() override
    {
        // Shapes go before the actor they hang on, and both before the scene, which would
        // otherwise report them as unremoved.
        shapes.clear();
        delete actor;
        delete scene;
        server.reset();
        physics_test::TearDown();
    }

    physics_shape_t* shape_on_actor()
    {
        shapes.emplace_back(scene->create_shape());
        return shapes.back().get();
    }

    std::unique_ptr<test_server_t> server;
    test_scene_t* scene = nullptr;
    test_actor_t* actor = nullptr;
    std::vector<std::unique_ptr<physics_shape_t>> shapes;
};

TEST_F(draw_test, actor_draws_an_axis_cross_at_its_placement)
{
    quat_t quarter;
    // The angle is in degrees. A quarter turn about y takes the half-unit x arm (0.5, 0, 0) to (0,
    // 0, -0.5), so its tip is at (1, 2, 2.5).
    quarter.set(vec3_t(0, 1, 0), 90);
    actor->set_rotation(quarter);
    actor->draw(1);
    ASSERT_EQ(sink.records.size(), 3u);
    const uint32_t colours[3] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000};
    // x turns to -z, y stays, z turns to x.
    const vec3_t tips[3] = {{1, 2, 2.5f}, {1, 2.5f, 3}, {1.5f, 2, 3}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sink.records[i].colour, colours[i]);
        EXPECT_FALSE(sink.records[i].is_strip);
        EXPECT_TRUE(near_vec(sink.records[i].points[0], vec3_t(1, 2, 3), 1e-5f));
        EXPECT_TRUE(near_vec(sink.records[i].points[1], tips[i], 1e-5f));
    }
}

TEST_F(draw_test, sphere_draws_six_strips_of_eleven_points_grey_when_asleep)
{
    physics_shape_t* sphere = shape_on_actor();
    sphere->set_sphere(actor, 2, nullptr);
    // The strips come in pairs, one pair to a circle, with the second half darker than the first.
    const uint32_t awake[6] = {0xFFFF0000, 0xFF500000, 0xFF0000FF, 0xFF000050, 0xFF00FF00, 0xFF005000};
    for (bool asleep : {false, true}) {
        SCOPED_TRACE(asleep);
        sink.records.clear();
        actor->sleeping = asleep;
        sphere->draw(1);
        ASSERT_EQ(sink.records.size(), 6u);
        for (int i = 0; i < 6; ++i) {
            EXPECT_TRUE(sink.records[i].is_strip);
            EXPECT_EQ(sink.records[i].points.size(), 11u);
            // The mask keeps the top byte and dims each colour byte: 0xFF becomes 0x60 and 0x50
            // becomes 0x40, so 0xFF500000 turns into 0xFF400000.
            EXPECT_EQ(sink.records[i].colour, asleep ? awake[i] & 0xFF606060 : awake[i]);
            for (const vec3_t& p : sink.records[i].points) EXPECT_NEAR(length(p - vec3_t(1, 2, 3)), 2.0f, 1e-4f);
        }
        // The first circle lies in the x-y plane and starts on the x axis.
        EXPECT_TRUE(near_vec(sink.records[0].points[0], vec3_t(3, 2, 3), 1e-5f));
        // Eleven points make ten segments, which cover half a circle. The second strip therefore
        // starts where the first ends.
        EXPECT_TRUE(near_vec(sink.records[0].points[10], sink.records[1].points[0], 1e-6f));
        // Point 5 is halfway along the half circle, a quarter turn from the x axis, so it lies at
        // the top: 2 + radius 2 = 4.
        EXPECT_NEAR(sink.records[0].points[5].y, 4.0f, 1e-4f);
    }
}

TEST_F(draw_test, box_draws_its_twelve_edges)
{
    physics_shape_t* box = shape_on_actor();
    const placement_t local(vec3_t(0, 1, 0), quat_t());
    box->set_box(actor, vec3_t(2, 4, 6), &local);
    box->draw(1);
    ASSERT_EQ(sink.records.size(), 4u);
    EXPECT_TRUE(sink.records[0].is_strip);
    EXPECT_EQ(sink.records[0].points.size(), 10u);
    // A strip of ten points draws nine edges. The other three records must be single lines to
    // bring the sum to 12.
    int edges = 9;
    for (size_t i = 1; i < 4; ++i) edges += !sink.records[i].is_strip;
    EXPECT_EQ(edges, 12);
    for (const auto& record : sink.records) {
        EXPECT_EQ(record.colour, 0xFF00FF00u);
        for (const vec3_t& p : record.points) {
            // Corners at (1, 2, 3) + (0, 1, 0) +- half sizes.
            EXPECT_NEAR(std::fabs(p.x - 1), 1.0f, 1e-5f);
            EXPECT_NEAR(std::fabs(p.y - 3), 2.0f, 1e-5f);
            EXPECT_NEAR(std::fabs(p.z - 3), 3.0f, 1e-5f);
        }
    }
    sink.records.clear();
    actor->sleeping = true;
    box->draw(1);
    // The sleeping mask again: 0xFF00FF00 & 0xFF606060 = 0xFF006000.
    EXPECT_EQ(sink.records[0].colour, 0xFF006000u);
}

TEST_F(draw_test, flags_and_modes_decide_what_draws)
{
    physics_shape_t* box = shape_on_actor();
    box->set_box(actor, vec3_t(1, 1, 1), nullptr);
    struct draw_case_t {
        int mode;
        int flag;
        bool draws;
    };
    // Flag 1 draws an object even in mode 0, flag 2 hides it in mode 1, and mode 2 draws nothing
    // even with flag 1.
    const draw_case_t cases[] = {{0, 0, false}, {1, 0, true}, {0, 1, true}, {1, 2, false}, {2, 1, false}};
    for (const draw_case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " flag " << c.flag);
        sink.records.clear();
        scene->set_debug_draw_mode(c.mode);
        actor->set_debug_draw_flag(c.flag);
        box->set_debug_draw_flag(c.flag);
        server->draw();
        // The box gives four records and the actor's axis cross three.
        EXPECT_EQ(sink.records.size(), c.draws ? 4u + 3u : 0u);
    }
}

TEST_F(draw_test, draw_near_compares_squared_distances_strictly)
{
    // Flag 2 silences the crosses of all three actors, so the records that remain can come from
    // shapes alone.
    actor->set_debug_draw_flag(2);
    physics_static_actor_t* near_actor = scene->create_static_actor();
    physics_static_actor_t* far_actor = scene->create_static_actor();
    // The squared distance is 3.61, below the squared radius 4, so this one draws. The far actor's
    // is exactly 4 and a strict comparison leaves it out.
    near_actor->set_position(vec3_t(1.9f, 0, 0));
    far_actor->set_position(vec3_t(0, 2, 0));
    physics_shape_t* near_box = shape_on_actor();
    physics_shape_t* far_box = shape_on_actor();
    near_box->set_box(near_actor, vec3_t(1, 1, 1), nullptr);
    far_box->set_box(far_actor, vec3_t(1, 1, 1), nullptr);
    near_actor->set_debug_draw_flag(2);
    far_actor->set_debug_draw_flag(2);
    scene->set_debug_draw_mode(1);
    server->draw_near(vec3_t(0, 0, 0), 2);
    ASSERT_EQ(sink.records.size(), 4u);
    // The near box begins at 1.9 - 0.5 = 1.4, which tells it apart from the far box at x = 0.
    EXPECT_NEAR(sink.records[0].points[0].x, 1.4f, 1e-5f);
    // These shapes hang on actors deleted just below, so they cannot wait for TearDown to clear
    // them.
    shapes.clear();
    delete far_actor;
    delete near_actor;
}

TEST_F(draw_test, server_draws_from_an_identity_world_matrix_and_restores_it)
{
    physics_shape_t* sphere = shape_on_actor();
    sphere->set_sphere(actor, 1, nullptr);
    actor->set_debug_draw_flag(2);
    scene->set_debug_draw_mode(1);
    // If the server drew on top of this matrix, the first point would come out at (102, 2, 3)
    // instead of (2, 2, 3).
    gfx_translate(vec3_t(100, 0, 0));
    const mat4_t before = gfx_world_matrix();
    server->draw();
    ASSERT_EQ(sink.records.size(), 6u);
    EXPECT_TRUE(near_vec(sink.records[0].points[0], vec3_t(2, 2, 3), 1e-5f));
    EXPECT_TRUE(gfx_world_matrix() == before);
    EXPECT_EQ(log.count(), 0u);
}

TEST_F(draw_test, nothing_draws_without_a_sink)
{
    // The same call gives three records in the axis cross test; with the sink taken away it must
    // return without drawing.
    physics_set_line_sink(nullptr);
    actor->draw(1);
    EXPECT_TRUE(sink.records.empty());
}

}  // namespace

}  // namespace zelvo
