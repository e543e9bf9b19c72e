// A framed panel with a text, two sliders and a tooltip as the "gl" driver draws them.
#include <gtest/gtest.h>

#include "game/game_classes.h"
#include "game/ui/components/ui_comp_frame.h"
#include "game/ui/components/ui_comp_slider.h"
#include "game/ui/components/ui_comp_tooltip.h"
#include "game/ui/testing/ui_harness.h"
#include "zxshared/entity/entity_reg.h"

namespace zelvo {
namespace {

// Registration is given the addresses of these two records, so they live at namespace scope and
// outlast the test body.
const entity_reg_t screen_slider_class = game_entity_reg_of<ui_comp_slider_t>("test.comp.slider");
const entity_reg_t screen_frame_class = game_entity_reg_of<ui_comp_frame_t>("test.comp.frame");

using text_slider_frame_screen = ui_screen_harness;

TEST_F(text_slider_frame_screen, a_framed_panel_matches_its_reference)
{
    // A name that is already registered is left alone, so the test can run after another in the
    // same process that registered these classes.
    if (!entity_get_struct("test.comp.slider")) entity_register(&screen_slider_class);
    if (!entity_get_struct("test.comp.frame")) entity_register(&screen_frame_class);
    c_item_t* window = insert("/ui/text_slider_frame.esc");
    ASSERT_NE(window, nullptr);
    show(window);
    step();
    as<ui_comp_slider_t>(view(window, 3))->set_value(30, false);
    as<ui_comp_slider_t>(view(window, 4))->set_value(70, false);
    step();
    step();
    // A failed ASSERT returns from the test at once, so the screenshot is compared only when the
    // tooltip's shift and the frame's rendering are as expected.
    ASSERT_FLOAT_EQ(as<ui_comp_tooltip_t>(view(window, 5))->shift_x, 60.0f);
    ASSERT_TRUE(as<ui_comp_frame_t>(view(window, 1))->rendered);
    expect_screenshot("text_slider_frame");
    remove(window);
}

}  // namespace
}  // namespace zelvo
