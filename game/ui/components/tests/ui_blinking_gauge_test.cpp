// The blinking button's pulse and the gauge's needle.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/ui/components/tests/ui_window_fixture.h"
#include "game/ui/components/ui_comp_button_blinking.h"
#include "game/ui/components/ui_comp_gauge.h"
#include "zxshared/pml/pml_item.h"
#include "zxshared/render/packet_format.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"

namespace zelvo {
namespace {

// Both components come from the one window of the script, the button as view 9 and the gauge as
// view 10.
class blinking_and_gauge : public ui_window_fixture {
protected:
    blinking_and_gauge() : ui_window_fixture("/ui/common.esc") {}
    ui_comp_button_blinking_t* blinking() { return as<ui_comp_button_blinking_t>(view(window_, 9)); }
    ui_comp_gauge_t* gauge() { return as<ui_comp_gauge_t>(view(window_, 10)); }
    // The alpha byte of the first laid-out item of a look.
    static unsigned alpha_of(pml_buffer_t& look)
    {
        // The buffer is read through a cursor, so it is rewound before the read and again after
        // it, leaving the look as a reader from the start expects it. A look without items gives
        // 0, which no test here takes for a valid alpha.
        look.set_position(0);
        const pml_item_t* item = look.get();
        look.set_position(0);
        return item ? item->color >> 24 : 0;
    }
    // Draws the gauge into a queue of its own; the number of protos queued.
    unsigned draw_gauge()
    {
        r_queue_t* queue = gfx_queue_alloc();
        gauge()->draw(queue);
        // Counted before the flush and the free, while the protos are still in the queue.
        const unsigned queued = queue->get_array().get_count();
        queue->flush();
        gfx_queue_free(queue);
        return queued;
    }
};

TEST_F(blinking_and_gauge, a_focused_blinking_button_pulses_and_ends_opaque)
{
    ui_comp_button_blinking_t* b = blinking();
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->get_class_name(), "ui.comp.button.blinking");
    EXPECT_EQ(b->blinking, 0);
    b->focus(true);
    step();
    // The first focused frame starts the phase near a quarter turn, where the sine is highest, so
    // the pulse begins bright.
    EXPECT_FLOAT_EQ(b->phase, 1.57f);
    EXPECT_EQ(b->blinking, 1);
    EXPECT_EQ(alpha_of(b->looks[UI_LOOK_SELECTED]), 254u);  // sin 1.57 just below 1, truncated

    // The phase grows by 2 radians a second, 2/60 in a frame, so the next step lands on 3.1. There
    // the sine is about 0.04, yet the alpha is 25: it is held at a tenth of 255, cut to a whole
    // number.
    b->phase = 3.1f - 2.0f / 60.0f;
    step();
    EXPECT_NEAR(b->phase, 3.1f, 1e-5);
    EXPECT_EQ(alpha_of(b->looks[UI_LOOK_SELECTED]), 25u);  // sin 3.1 is below 0.1

    // Twice the pulse's period later the phase is back where it was.
    const float phase = b->phase;
    // At 2 radians a second 3.14 seconds make 6.28, a full turn, so the phase has to wrap instead
    // of growing. The tolerance of 0.05 leaves room for one frame's 0.033.
    run(2 * 1.57);
    EXPECT_NEAR(b->phase, phase, 0.05);

    // Losing the focus must restore both looks, or the button would stay as faint as the pulse
    // last left it.
    b->focus(false);
    step();
    EXPECT_EQ(b->blinking, 0);
    EXPECT_EQ(alpha_of(b->looks[UI_LOOK_NORMAL]), 255u);
    EXPECT_EQ(alpha_of(b->looks[UI_LOOK_SELECTED]), 255u);
}

TEST_F(blinking_and_gauge, a_gauge_turns_its_needle_to_the_value)
{
    ui_comp_gauge_t* g = gauge();
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->get_class_name(), "ui.comp.gauge");
    // The angle is min + (max - min) * value / range: for 0, 270, 100 and 25 that is a quarter of
    // 270, 67.5. A range of zero or below gives min.
    struct angle_case_t {
        float min, max, range, value;
        float angle;
    } cases[] = {
        {-90, 90, 100, 50, 0},    {-90, 90, 100, 100, 90},
        {0, 270, 100, 25, 67.5f}, {-90, 90, 0, 50, -90},  // no range: the needle rests at min, no NaN
        {30, 90, -5, 50, 30},
    };
    // Without smoothing, one draw is enough to bring the needle to its target.
    g->smooth_move = 0;
    for (const angle_case_t& c : cases) {
        SCOPED_TRACE(std::to_string(c.range) + " " + std::to_string(c.value));
        g->min = c.min;
        g->max = c.max;
        g->range = c.range;
        g->value = c.value;
        EXPECT_FLOAT_EQ(g->target_angle(), c.angle);
        ASSERT_EQ(draw_gauge(), 1u);
        EXPECT_FLOAT_EQ(g->shown_angle, c.angle);
        EXPECT_FALSE(std::isnan(g->positions[0].x));
    }
}

TEST_F(blinking_and_gauge, a_gauge_clamps_what_it_is_given)
{
    ui_comp_gauge_t* g = gauge();
    ASSERT_NE(g, nullptr);
    // Each case names a setter, what it is given, the field it writes and what the field must then
    // hold. The limits seen are 0 to 100 for the value and 0 to 360 for the angles, while a
    // negative range is stored as it is. The angle test writes its fields directly, because
    // set_min would turn -90 into 0.
    struct set_case_t {
        float (ui_comp_gauge_t::*set)(float);
        float given;
        float ui_comp_gauge_t::*field;
        float stored;
    } cases[] = {
        {&ui_comp_gauge_t::set_value, 150, &ui_comp_gauge_t::value, 100},
        {&ui_comp_gauge_t::set_value, -5, &ui_comp_gauge_t::value, 0},
        {&ui_comp_gauge_t::set_min, -90, &ui_comp_gauge_t::min, 0},
        {&ui_comp_gauge_t::set_max, 400, &ui_comp_gauge_t::max, 360},
        {&ui_comp_gauge_t::set_range, -3, &ui_comp_gauge_t::range, -3},
    };
    for (const set_case_t& c : cases) {
        SCOPED_TRACE(c.given);
        const float before = g->*c.field;
        // A setter returns the value the field had before the call, not the one it stored.
        EXPECT_FLOAT_EQ((g->*c.set)(c.given), before);
        EXPECT_FLOAT_EQ(g->*c.field, c.stored);
    }
    EXPECT_EQ(g->set_color(0x80FFFFFFu), 0x80FFFFFFu);
    EXPECT_EQ(g->colors[0], 0xFFFFFFFFu);
}

TEST_F(blinking_and_gauge, a_smooth_needle_moves_at_150_degrees_a_second_unless_it_jumps)
{
    ui_comp_gauge_t* g = gauge();
    ASSERT_NE(g, nullptr);
    g->min = 0;
    g->max = 300;
    g->range = 100;
    g->value = 100;
    g->shown_angle = 0;
    step();  // the last frame length is 1/60 s from here on
    // The needle is put back to 0 because the step may already have moved it.
    g->shown_angle = 0;
    // 300 degrees at 150 a second take 2 seconds, or 120 frames of 2.5 degrees. After 119 draws
    // the needle is still short of the end, and the next one reaches it.
    for (int frame = 1; frame < 120; ++frame) draw_gauge();
    EXPECT_LT(g->shown_angle, 300.0f);
    draw_gauge();
    EXPECT_FLOAT_EQ(g->shown_angle, 300.0f);

    // The jump flag serves a single draw, which takes the needle straight to 0 and clears the
    // flag; a smooth draw would have moved it by only 2.5 degrees.
    g->jump_to_value(0);
    EXPECT_EQ(g->jump, 1);
    draw_gauge();
    EXPECT_FLOAT_EQ(g->shown_angle, 0.0f);
    EXPECT_EQ(g->jump, 0);
}

TEST_F(blinking_and_gauge, a_gauge_draws_its_needle_texture_around_the_pivot)
{
    ui_comp_gauge_t* g = gauge();
    ASSERT_NE(g, nullptr);
    // The needle image is 8 x 64 texels; the pivot at (4, 60); the view's centre (750, 650).
    EXPECT_EQ(g->texture_width, 8u);
    EXPECT_EQ(g->texture_height, 64u);
    g->smooth_move = 0;
    g->value = 50;
    ASSERT_EQ(draw_gauge(), 1u);
    // y grows upwards: the top edge is 650 + 60 = 710 and the left one 750 - 4 = 746. The bottom
    // lies 70.4 below the top, 1.1 times the image's 64 texels.
    const float expected[4][2] = {{746, 710}, {754, 710}, {746, 710 - 70.4f}, {754, 710 - 70.4f}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(g->positions[i].x, expected[i][0], 1e-3);
        EXPECT_NEAR(g->positions[i].y, expected[i][1], 1e-3);
    }
    EXPECT_FLOAT_EQ(g->texcoords[3][0], 1.0f);
    EXPECT_FLOAT_EQ(g->texcoords[3][1], 1.0f);

    // A quarter turn clockwise: the top corners go to the right of the pivot.
    g->value = 100;
    // The first corner's offset from the pivot turns from (-4, 60) to (60, 4).
    ASSERT_EQ(draw_gauge(), 1u);
    EXPECT_NEAR(g->positions[0].x, 750 + 60, 1e-3);
    EXPECT_NEAR(g->positions[0].y, 650 + 4, 1e-3);
}

TEST_F(blinking_and_gauge, a_gauge_without_material_draws_nothing)
{
    ui_comp_gauge_t* g = gauge();
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(set_member(view(window_, 10), "material", ""));
    step();
    // Kept to show that a draw without a material leaves the needle's angle alone too.
    const float angle = g->shown_angle;
    EXPECT_EQ(draw_gauge(), 0u);
    EXPECT_FLOAT_EQ(g->shown_angle, angle);
    ASSERT_TRUE(set_member(view(window_, 10), "material", "/material/ui/needle.mat"));
    step();
    EXPECT_EQ(draw_gauge(), 1u);
}

TEST_F(blinking_and_gauge, a_gauge_streams_from_its_fields_and_lets_its_proto_go)
{
    ui_comp_gauge_t* g = gauge();
    ASSERT_NE(g, nullptr);
    const r_vertex_fibre_table_t& streams = ui_comp_gauge_t::layout();
    EXPECT_EQ(streams.fibres[0].format, &packet_float3);
    EXPECT_EQ(streams.fibres[3].format, &packet_ubyte4);
    EXPECT_EQ(streams.fibres[8].format, &packet_float2);
    r_proto_t* proto = g->proto;
    ASSERT_NE(proto, nullptr);
    EXPECT_EQ(proto->draw_value, 1u);
    ASSERT_NE(proto->vpacket[0], nullptr);
    EXPECT_EQ(proto->vpacket[0]->vertex_fibres, &streams);
    EXPECT_EQ(proto->vpacket[0]->ref_count, 1u);
    uintptr_t scratch = 0;
    // The position stream must point at the gauge's own array, so the corners each draw computes
    // are read without a copy.
    EXPECT_EQ(*streams.fibres[0].fetch(&scratch, proto->vpacket[0]), reinterpret_cast<uintptr_t>(g->positions));
    EXPECT_EQ(streams.count(proto->vpacket[0]), 4u);

    // The extra reference keeps the proto alive past the gauge, so that it can still be examined.
    // A count of 1 afterwards means the gauge gave up its own reference, and the null material
    // that the proto no longer points at what the gauge used.
    proto->add_ref();
    remove(window_);
    window_ = nullptr;
    EXPECT_EQ(proto->ref_count, 1u);
    EXPECT_EQ(proto->material, nullptr);
    proto->release();
}

}  // namespace
}  // namespace zelvo
