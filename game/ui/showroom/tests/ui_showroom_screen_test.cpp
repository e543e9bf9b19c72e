// The showroom menu as the "gl" driver draws it: the carousel of three trucks resting on
// the second, the third locked, the second's name and look controls.
#include <gtest/gtest.h>

#include "game/game_vars.h"
#include "game/ui/showroom/tests/showroom_world.h"
#include "game/ui/showroom/ui_handler_menu_showroom.h"
#include "zxshared/ui/ui_event.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {
namespace {

using showroom_screen = showroom_world_on<ui_screen_harness>;

TEST_F(showroom_screen, the_showroom_menu_rests_on_the_second_truck_beside_the_locked_third)
{
    showroom_set_trucks(controller, {{"alpha", 0.0f}, {"beta", 10.0f}, {"gamma", 50.0f}});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(g_points.set("10"));
    c_item_t* window = insert("/ui/showroom_menu.esc", "showroom", "menu");
    ASSERT_NE(window, nullptr);
    windows.push_back(window);
    show(window);
    run(0.5);
    key(UI_KEY_RIGHT, true);
    step();
    key(UI_KEY_RIGHT, false);
    run(2.0);
    {
        ui_hold_t hold(as<ui_window_t>(window)->get_handler());
        auto* menu = dynamic_cast<ui_handler_menu_showroom_t*>(hold.entity());
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->focused_id, UI_SHOWROOM_FIRST_ITEM + 1);
        ASSERT_FALSE(menu->moving);
    }
    expect_screenshot("showroom_menu");
    g_points.set_default();
}

}  // namespace
}  // namespace zelvo
