// The button's looks as the "gl" driver draws them.
#include <gtest/gtest.h>

#include "game/ui/components/ui_comp_button.h"
#include "game/ui/testing/ui_harness.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {
namespace {

using button_screen = ui_screen_harness;

// Buttons 1 to 4 stand for one state each: the first is left alone, the second focused, the third
// pressed and the fourth made inactive.
TEST_F(button_screen, four_states_over_a_panel_match_their_reference)
{
    c_item_t* window = insert("/ui/button_states.esc");
    ASSERT_NE(window, nullptr);
    show(window);
    step();
    as<ui_window_t>(window)->focus(view(window, 2));
    as<ui_comp_button_t>(view(window, 3))->pressed = 1;  // a check button, checked
    as<ui_view_t>(view(window, 4))->activate(false);
    step();
    // The states are asserted first, so a failure tells which button is wrong, and the picture is
    // compared only when all four are right.
    ASSERT_EQ(as<ui_comp_button_t>(view(window, 1))->shown_state, UI_LOOK_NORMAL);
    ASSERT_EQ(as<ui_comp_button_t>(view(window, 2))->shown_state, UI_LOOK_SELECTED);
    ASSERT_EQ(as<ui_comp_button_t>(view(window, 3))->shown_state, UI_LOOK_PRESSED);
    ASSERT_EQ(as<ui_comp_button_t>(view(window, 4))->shown_state, UI_LOOK_DISABLED);
    expect_screenshot("button_states");
    remove(window);
}

}  // namespace
}  // namespace zelvo
