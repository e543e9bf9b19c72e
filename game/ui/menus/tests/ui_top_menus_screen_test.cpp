// The main menu, the pause menu and a Yes/No message box of the sample data as the "gl"
// driver draws them.
#include <gtest/gtest.h>

#include "game/game_proc.h"
#include "game/ui/menus/ui_handler_menu_main.h"
#include "game/ui/testing/ui_harness.h"
#include "game/ui/ui_msgbox_box.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {
namespace {

using top_menus_screen = ui_screen_harness;

// Shows the menu, runs its fade-in out and confirms through the handler that it is at rest on the
// new game item before the picture is taken. A menu still moving would give a picture that depends
// on the frame.
TEST_F(top_menus_screen, the_main_menu_rests_on_new_game)
{
    c_item_t* window = insert("/ui/main_menu.esc", "main", "menu");
    ASSERT_NE(window, nullptr);
    show(window);
    run(0.3);
    {
        ui_hold_t hold(as<ui_window_t>(window)->get_handler());
        auto* menu = dynamic_cast<ui_handler_menu_main_t*>(hold.entity());
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->focused_id, UI_MAIN_NEW_GAME);
        ASSERT_FALSE(menu->moving);
    }
    expect_screenshot("main_menu");
    remove(window);
}

TEST_F(top_menus_screen, the_pause_menu_rests_on_call_secretary)
{
    c_item_t* window = insert("/ui/pause_menu.esc", "pause", "menu");
    ASSERT_NE(window, nullptr);
    show(window);
    run(0.3);
    expect_screenshot("pause_menu");
    remove(window);
    // Showing the menu paused the game's updates, and the window was removed without resuming. The
    // pause is lifted by hand so that it does not outlast the test.
    game_process_->set_update_paused(false);
}

TEST_F(top_menus_screen, a_yes_no_box_focuses_no)
{
    game_process_->insert_message_box_window();
    // The last argument names the answer that gets the focus, so Enter on this box would mean No.
    ASSERT_TRUE(game_process_->show_message_box(" ", "@@ui_quit_confirm@@", UI_MSGBOX_YES_NO, int(UI_MSGBOX_ANSWER_NO)));
    run(0.1);
    expect_screenshot("msgbox_yes_no");
    game_process_->remove_message_box_window();
    // Gives the removal of the box some frames before the harness is taken down.
    run(0.1);
}

}  // namespace
}  // namespace zelvo
