// The showroom as the "gl" driver draws it: the room with the sample truck at rest on its
// plate and its reflection in the floor; the showroom menu's carousel of three trucks
// resting on the second, the third locked, the second's name and look controls.
#include <gtest/gtest.h>

#include "game/game_vars.h"
#include "game/ui/showroom/tests/showroom_world.h"
#include "game/ui/showroom/ui_comp_vehicle.h"
#include "game/ui/showroom/ui_handler_menu_showroom.h"
#include "zxshared/ui/ui_event.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {
namespace {

using showroom_screen = showroom_world_on<ui_screen_harness>;

TEST_F(showroom_screen, the_room_shows_the_truck_on_its_plate_with_its_reflection)
{
    c_item_t* window = open();
    ASSERT_NE(window, nullptr);
    ui_comp_vehicle_t* turntable_view = turntable(window);
    ASSERT_NE(turntable_view, nullptr);
    ASSERT_TRUE(turntable_view->show_truck(0));
    run(2.0);
    ASSERT_NE(turntable_view->truck.get(), nullptr);
    ASSERT_EQ(turntable_view->slide_time, 0.0f) << "at rest";
    expect_screenshot("showroom_vehicle");
}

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
