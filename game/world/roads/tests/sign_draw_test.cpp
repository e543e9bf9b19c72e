// Drawing a sign by its camera distance, the lamps-lit byte and its lamps flag; a dynamic
// sign knocked over.
#include "game/physics/physics_actor.h"
#include "game/world/roads/tests/sign_world.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/view_stack.h"

namespace zelvo {
namespace {

using sign_testing::flare_blink_u;
using sign_testing::flare_lamp_u;

// Each test renders into the queue that sign_world owns and reads back which protos landed there.
// The view pushed in SetUp must still be on the stack while a sign renders, because its bounds
// decide what counts as out of view.
class sign_draw : public sign_world {
protected:
    void SetUp() override
    {
        sign_world::SetUp();
        // An orthographic view down -z from the origin: x and y within +-10, depth to 1000.
        viewport_t view;
        view.rect = rect_t{0, 800, 600, 0};
        view.orthographic = true;
        // With orthographic bounds the distance does not widen the view: only x decides whether a
        // sign is inside, so the cases can vary x and distance independently.
        view.ortho_rect = rect_t{-10, 10, 10, -10};
        view.near_distance = 1;
        view.far_distance = 1000;
        gfx_view_push(&view);
    }
    void TearDown() override
    {
        // Popped before the base class tears down, in the reverse order of SetUp.
        gfx_view_pop();
        sign_world::TearDown();
    }

    // A sign standing at (x, 0, -distance), facing the camera.
    sign_item_u* sign_at(uint32_t model, float x, float distance)
    {
        sign_item_u* sign = new_sign(model);
        // A new sign has a side offset of 1, which would move it off the curve. With 0 and the
        // default position 0 it stands exactly at the start of the edge, so the distance asked for
        // is its true distance.
        sign->side_offset = 0.0f;
        const vec3_t start(x, 0, -distance), handle(0, 0, -10);
        sign->build(start, handle, start + vec3_t(0, 0, -30), handle, tree, 0);
        return sign;
    }
};

TEST_F(sign_draw, distance_lamps_and_view_choose_what_is_queued)
{
    const struct {
        const char* what;
        uint32_t model;
        float x, distance;
        uint8_t lamps_lit;
        // lamp_flares_only marks the band beyond 250 m where a sign with lamps drops its model but
        // still renders its lamp flare.
        bool model_queued, lamp_flares_only, decal_queued;
        // The expected greys fit a fade that is linear in the squared distance between 200 and 300
        // m. At 220 m, (90000 - 48400) / 50000 = 0.832, times 255 is 212 or 0xD4; at 260 m, 0.448
        // gives 114 or 0x72. Where no decal is drawn the colour stays at its white start value.
        uint32_t decal_colour;
    } cases[] = {
        {"near, lit", SIGN_LAMPS, 0, 100, 1, true, false, true, 0xFFFFFFFF},
        {"fading", SIGN_LAMPS, 0, 220, 1, true, false, true, 0xFFD4D4D4},
        {"lamps only", SIGN_LAMPS, 0, 260, 1, false, true, true, 0xFF727272},
        {"no lamps beyond 250 m", SIGN_NO_LAMPS, 0, 260, 1, true, false, true, 0xFF727272},
        {"no decal beyond 300 m", SIGN_NO_LAMPS, 0, 310, 1, true, false, false, 0xFFFFFFFF},
        {"lamps off", SIGN_LAMPS, 0, 100, 0, true, false, false, 0xFFFFFFFF},
        {"doubled sphere while the decal is wanted", SIGN_LAMPS, 13, 100, 1, true, false, true, 0xFFFFFFFF},
        {"plain sphere otherwise", SIGN_LAMPS, 13, 100, 0, false, false, false, 0xFFFFFFFF},
        {"lamps only, out of view: no decal", SIGN_LAMPS, 40, 260, 1, false, false, false, 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        world->lamps_lit = c.lamps_lit;
        // A fresh sign per case, so the render counters start at zero and the decal colour at
        // white. For the sphere cases, the recipe's bounds have radius 2: at x = 13 the sign
        // reaches in to 11, outside the view's edge at 10, while a doubled radius of 4 reaches 9
        // and is inside.
        sign_item_u* sign = sign_at(c.model, c.x, c.distance);
        ASSERT_NE(sign->model, nullptr);
        ASSERT_NE(sign->decal, nullptr);
        flare_lamp_u* lamp = hookup_of<flare_lamp_u>(sign);
        flare_blink_u* blink = hookup_of<flare_blink_u>(sign);
        ASSERT_TRUE(lamp && blink);
        sign->render();
        EXPECT_EQ(is_queued(sign->model->get_proto(0)), c.model_queued);
        // The lamp flare renders with the model or alone in its far band; the blinking flare below
        // renders only with the model.
        EXPECT_EQ(lamp->renders, c.model_queued || c.lamp_flares_only ? 1 : 0);
        EXPECT_EQ(blink->renders, c.model_queued ? 1 : 0);
        EXPECT_EQ(is_queued(sign->decal->get_proto()), c.decal_queued);
        EXPECT_EQ(sign->decal->color, c.decal_colour);
        // The queue must be emptied here, or protos of this case would still be found by the next
        // one.
        flush();
    }
}

TEST_F(sign_draw, a_knocked_sign_switches_its_lamps_off_for_good)
{
    world->lamps_lit = 1;
    sign_item_u* sign = sign_at(SIGN_DYNAMIC, 0, 100);
    ASSERT_NE(sign->actor, nullptr);
    flare_lamp_u* lamp = hookup_of<flare_lamp_u>(sign);
    flare_blink_u* blink = hookup_of<flare_blink_u>(sign);
    ASSERT_TRUE(lamp && blink);
    sign->render();
    EXPECT_EQ(sign->knocked, 0) << "a resting actor";
    EXPECT_TRUE(is_queued(sign->decal->get_proto()));
    flush();

    auto* body = static_cast<physics_dynamic_actor_t*>(sign->actor);
    // Position and rotation both differ from the built placement, so the checks below can tell
    // that the model follows the actor in both.
    const placement_t moved(vec3_t(1, 0.5f, -101), quat_t(0.7071068f, 0, 0.7071068f, 0));
    body->set_world_placement(moved);
    body->set_sleeping(false);
    sign->render();
    EXPECT_EQ(sign->knocked, 1);
    // has_state with a null state means the flare was handed a map that holds its class with a
    // null value, which differs from a map without an entry, where has_state would be false.
    EXPECT_TRUE(lamp->has_state);
    EXPECT_EQ(lamp->state, nullptr);
    EXPECT_TRUE(blink->has_state);
    EXPECT_EQ(blink->state, nullptr);
    EXPECT_EQ(sign->model->get_node().get_relative().position, sign->actor->get_world_placement().position);
    EXPECT_EQ(sign->model->get_node().get_relative().rotation, sign->actor->get_world_placement().rotation);
    EXPECT_TRUE(is_queued(sign->model->get_proto(0)));
    EXPECT_FALSE(is_queued(sign->decal->get_proto()));
    flush();

    body->set_sleeping(true);
    // A sentinel planted by hand: a second switch-off would overwrite it with null, so finding it
    // unchanged after the render proves that the states are set only on the first knock. The body
    // sleeps again, so the missing decal comes from the stored knocked flag.
    lamp->state = &world->lamps_lit;
    sign->render();
    EXPECT_FALSE(is_queued(sign->decal->get_proto())) << "never again";
    EXPECT_EQ(lamp->state, &world->lamps_lit) << "switched off once only";
}

}  // namespace
}  // namespace zelvo
