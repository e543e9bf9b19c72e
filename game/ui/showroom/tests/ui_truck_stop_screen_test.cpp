// The truck stop as the "gl" driver draws it: the engine page with the installed version
// owned, the next one for sale and the last one locked.
#include <gtest/gtest.h>

#include "game/actors/game_actor.h"
#include "game/game_proc.h"
#include "game/management/game_ctrl_unit.h"
#include "game/ui/showroom/tests/showroom_world.h"
#include "game/ui/showroom/ui_handler_menu_showroom.h"
#include "game/ui/showroom/ui_handler_service_truck_stop.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {
namespace {

using truck_stop_screen = showroom_world_on<ui_screen_harness>;

// Draws the truck stop's engine page and compares it with a stored picture. The actor gets a
// truck, money and 0 points before the window is shown, so the page has an installed engine to
// mark as owned, one to sell and one to lock. The state is checked first, so a wrong setup fails
// there and not as a picture difference.
TEST_F(truck_stop_screen, the_engine_page_shows_an_owned_a_buyable_and_a_locked_version)
{
    auto* game = static_cast<game_ctrl_u*>(controller);
    auto* actor = static_cast<game_actor_u*>(
        unit_system_t::create_unit(unit_system_t::get_default(), game_actor_u::unit_descriptor));
    ASSERT_NE(actor, nullptr);
    game->game_actor = actor;
    driveable_vehicle_data_u* t1 = game_actor_find_truck("vehicle.t1");
    ASSERT_NE(t1, nullptr);
    actor->create_truck(t1, placement_t());
    actor->money = 12345.0f;
    actor->points = 0.0f;
    actor->set_hud_visible(false);  // as the service point hides it

    c_item_t* window = insert("/ui/service/truck_stop.esc", "stop", "menu");
    ASSERT_NE(window, nullptr);
    windows.push_back(window);
    show(window);
    run(0.5);
    ui_handler_service_truck_stop_t* stop = nullptr;
    {
        ui_hold_t hold(as<ui_window_t>(window)->get_handler());
        stop = dynamic_cast<ui_handler_service_truck_stop_t*>(hold.entity());
    }
    ASSERT_NE(stop, nullptr);
    // Activating the focused entry opens the engine page, as the shop_page check confirms.
    stop->item_activated(stop->focused_id);
    run(0.5);
    stop->select_item(UI_SHOWROOM_FIRST_ITEM + 1, false);
    run(2.0);
    ASSERT_EQ(stop->shop_page, UI_STOP_ENGINE);
    ASSERT_EQ(stop->item_prices.get_count(), 3u);
    // The list mixes real prices with two marks, owned and unavailable; only the version for sale
    // has an amount above 0.
    EXPECT_EQ(stop->item_prices[0], UI_STOP_OWNED);
    EXPECT_GT(stop->item_prices[1], 0);
    EXPECT_EQ(stop->item_prices[2], UI_STOP_UNAVAILABLE);
    // The strip must be at rest, or the picture would depend on how far it had slid.
    ASSERT_FALSE(stop->moving);
    expect_screenshot("truck_stop");
    ui_whide(window);
    step();
}

}  // namespace
}  // namespace zelvo
