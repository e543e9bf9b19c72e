// The gameplay, audio and display options screens of the sample data as the "gl" driver
// draws them, the second row highlighted, and the graphics test dialog over the display
// screen.
#include <gtest/gtest.h>

#include "game/engine_api.h"
#include "game/game_vars.h"
#include "game/lang_pack.h"
#include "game/ui/menus/ui_handler_menu_options_display.h"
#include "game/ui/menus/ui_options_submenu.h"
#include "game/ui/testing/ui_harness.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {
namespace {

// The host's sound variables at their defaults.
cvar_t sound_variables[] = {
    {"s_sfx_enabled", "1", cvar_t::TYPE_INT, nullptr, true},
    {"s_music_enabled", "1", cvar_t::TYPE_INT, nullptr, true},
    {"s_reverse_stereo", "0", cvar_t::TYPE_INT, nullptr, true},
    {"s_sfx_volume", "1.0", cvar_t::TYPE_FLOAT, nullptr, true},
    {"s_music_volume", "0.6", cvar_t::TYPE_FLOAT, nullptr, true},
};

// Puts the game, graphics and sound variables at their defaults, loads the English pack and parks
// the pointer, so that a picture depends on nothing an earlier test left. The tests insert a
// screen by its script, run its fade-in out, bring it to the wanted state through its handler and
// compare the picture. TearDown takes back the registrations before the base fixture goes.
class options_screen : public ui_screen_harness {
protected:
    void SetUp() override
    {
        ui_screen_harness::SetUp();
        // A fatal failure or skip in the base SetUp returns from that function alone, so it is
        // checked here before the registrations start.
        if (HasFatalFailure() || IsSkipped()) return;
        game_register_variables();
        game_register_gfx_variables();
        for (cvar_t* v : game_variables) v->set_default();
        for (cvar_t* v : game_gfx_variables) v->set_default();
        for (cvar_t& v : sound_variables) {
            engine_api_table._cvar_register_variable(&v, false);
            v.set_default();
        }
        lang_pack_load("en");
        // The pointer away from the rows.
        move_pointer(4.0f, 4.0f);
        step();
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp failed or skipped, hence the test for a game
        // process.
        if (game_process_) {
            for (cvar_t* v : game_variables) engine_api_table.cvar_unregister_variable(v);
            for (cvar_t* v : game_gfx_variables) engine_api_table.cvar_unregister_variable(v);
            for (cvar_t& v : sound_variables) engine_api_table.cvar_unregister_variable(&v);
            lang_pack_release();
        }
        ui_screen_harness::TearDown();
    }

    // The ASSERT macros return from this helper alone. On such a failure the window is not removed
    // here.
    void expect_second_row(const char* script, const char* name)
    {
        c_item_t* window = insert(script, name, "options");
        ASSERT_NE(window, nullptr);
        show(window);
        run(0.3);
        {
            // The block ends the hold on the handler before the next frame is stepped.
            ui_hold_t hold(as<ui_window_t>(window)->get_handler());
            auto* screen = dynamic_cast<ui_options_submenu_t*>(hold.entity());
            ASSERT_NE(screen, nullptr);
            // Steps from row 0 to row 1, which the assertion confirms before a picture is taken.
            screen->step_row(false);
            ASSERT_EQ(screen->row, 1u);
        }
        step();
        expect_screenshot(name);
        ui_whide(window);
        remove(window);
    }
};

TEST_F(options_screen, the_gameplay_screen_with_its_second_row_highlighted)
{
    expect_second_row("/ui/options/gameplay_menu.esc", "options_gameplay");
}

TEST_F(options_screen, the_audio_screen_with_its_second_row_highlighted)
{
    expect_second_row("/ui/options/audio_menu.esc", "options_audio");
}

TEST_F(options_screen, the_display_screen_with_its_second_row_highlighted)
{
    expect_second_row("/ui/options/display_menu.esc", "options_display");
}

TEST_F(options_screen, the_graphics_test_dialog_centred_over_the_display_screen)
{
    c_item_t* window = insert("/ui/options/display_menu.esc", "display", "options");
    ASSERT_NE(window, nullptr);
    show(window);
    run(0.3);
    c_item_t* dialog = nullptr;
    {
        ui_hold_t hold(as<ui_window_t>(window)->get_handler());
        auto* screen = dynamic_cast<ui_handler_menu_options_display_t*>(hold.entity());
        ASSERT_NE(screen, nullptr);
        // The dialog belongs to the screen. Its pointer is carried out of the block so that the
        // dialog is shown after the hold has ended.
        dialog = screen->gfxtest_window.get();
    }
    ASSERT_NE(dialog, nullptr);
    show(dialog, UI_SHOW_CENTRED);
    step(0.5);
    expect_screenshot("gfxtest_dialog");
    // The dialog is hidden before the screen under it. The test inserted just the screen's window,
    // so that is the one it removes.
    ui_whide(dialog);
    ui_whide(window);
    remove(window);
}

}  // namespace
}  // namespace zelvo
