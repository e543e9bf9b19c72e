// The world's physics set-up over the real ODE scene that a controller's start makes.
#include <gtest/gtest.h>

#include <ode/ode.h>

#include "game/game_vars.h"
#include "game/management/world_physics.h"
#include "game/physics/physics_scene.h"
#include "world_ctrl_test_world.h"

namespace zelvo {
namespace {

// Checks what a started controller gives its physics scene, such as the collision pairs, step,
// gravity, surfaces and debug drawing mode. start_world keeps the new controller in controller_
// and hands out the scene it holds. It overwrites that pointer without releasing the old one, so a
// test that starts more than once must release and clear it in between. TearDown releases what is
// left before the base fixture goes down. The last test starts no controller and asks
// world_physics_wants_debug_boxes directly.
class world_physics : public world_ctrl_test {
protected:
    physics_scene_t* start_world()
    {
        controller_ = create();
        controller_->start();
        return controller_->physics_scene;
    }
    void TearDown() override
    {
        if (controller_) release(controller_);
        world_ctrl_test::TearDown();
    }

    base_ctrl_u* controller_ = nullptr;
};

TEST_F(world_physics, the_collision_table_keeps_the_pairs_of_the_game_materials)
{
    physics_scene_t* scene = start_world();
    ASSERT_NE(scene, nullptr);
    const struct {
        unsigned a, b;
        bool collides;
    } cases[] = {{20, 12, true}, {20, 18, true}, {1, 9, true},   {20, 5, false}, {20, 19, false},
                 {2, 9, false},  {6, 10, false}, {6, 17, false}, {1, 5, false},  {4, 5, false},
                 {3, 4, false},  {11, 4, false}, {3, 7, false},  {0, 0, true},   {12, 13, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + ", " + std::to_string(c.b));
        EXPECT_EQ(scene->collides(c.a, c.b), c.collides);
        // Both orders are asked, so that (12, 20) has to answer the same as (20, 12).
        EXPECT_EQ(scene->collides(c.b, c.a), c.collides);
    }
}

TEST_F(world_physics, the_scene_steps_at_30_hz_from_the_origin_with_gravity_and_the_surfaces)
{
    physics_scene_t* scene = start_world();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->get_step_rate(), 30u);
    EXPECT_FLOAT_EQ(scene->get_step(), 1.0f / 30.0f);
    EXPECT_EQ(scene->get_scale(), 1.0f);
    EXPECT_EQ(scene->get_origin().x, 0.0f);
    EXPECT_EQ(scene->get_origin().y, 0.0f);
    EXPECT_EQ(scene->get_origin().z, 0.0f);
    dVector3 gravity;
    dWorldGetGravity(static_cast<dWorldID>(scene->get_world()), gravity);
    EXPECT_NEAR(gravity[0], 0.0, 1e-9);
    // The wider tolerance leaves room for single precision, where 9.81 is stored as about
    // 9.8100004.
    EXPECT_NEAR(gravity[1], -9.81, 1e-5);
    EXPECT_NEAR(gravity[2], 0.0, 1e-9);
    // Indexed by surface number and compared with the second of three floats: surface 1 expects 0,
    // 80, 0.
    const float friction[] = {0, 80, 30, 10, 10};
    for (unsigned i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const float* surface = scene->get_surface(i);
        EXPECT_EQ(surface[0], 0.0f);
        EXPECT_EQ(surface[1], friction[i]);
        EXPECT_EQ(surface[2], 0.0f);
    }
}

TEST_F(world_physics, g_colbox_beginning_with_1_turns_the_debug_drawing_on)
{
    // Only the first character decides: "10" turns the drawing on, while "01", which is also 1 as
    // a number, does not.
    const struct {
        const char* value;
        int mode;
    } cases[] = {{"0", 0}, {"1", 1}, {"10", 1}, {"01", 0}, {"", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        g_colbox.set(c.value);
        physics_scene_t* scene = start_world();
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->get_debug_draw_mode(), c.mode);
        // The next round's start_world overwrites the pointer, and after the last round TearDown
        // would release the same controller a second time if it were not cleared.
        release(controller_);
        controller_ = nullptr;
    }
}

TEST_F(world_physics, g_colbox_is_read_at_the_end_of_its_link_chain)
{
    cvar_t holder = {"g_colbox", "0", cvar_t::TYPE_INT, nullptr, true, false};
    holder.set("1");
    ASSERT_TRUE(g_colbox.link(&holder));
    EXPECT_TRUE(world_physics_wants_debug_boxes());
    holder.set("");  // no value: the default counts
    EXPECT_FALSE(world_physics_wants_debug_boxes());
    // The value stays unset and only the default changes, so the answer turning true shows that
    // the default is read at each call.
    std::snprintf(holder.default_text, sizeof holder.default_text, "1");
    EXPECT_TRUE(world_physics_wants_debug_boxes());
    // Also ends g_colbox's link to holder, a local that is gone when the test returns.
    g_colbox.unlink();
    EXPECT_FALSE(world_physics_wants_debug_boxes());
}

}  // namespace
}  // namespace zelvo
