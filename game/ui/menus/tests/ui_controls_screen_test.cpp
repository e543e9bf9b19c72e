// The controls pages of the sample data as the "gl" driver draws them: the keyboard page
// waiting on the throttle's secondary cell, and the joystick page on its steering axis.
#include <gtest/gtest.h>

#include "game/engine_api.h"
#include "game/game_bindings.h"
#include "game/game_vars.h"
#include "game/lang_pack.h"
#include "game/ui/menus/ui_handler_menu_options_controls_joy.h"
#include "game/ui/menus/ui_handler_menu_options_controls_kbd.h"
#include "game/ui/testing/ui_harness.h"
#include "host/cvar_store.h"
#include "host/inp_bindings.h"
#include "host/inp_frontend.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {
namespace {

// The host's functions the pages call, linked into the program so that the game binds them.
void* volatile host_functions[] = {
    reinterpret_cast<void*>(&process_store_cfg),           reinterpret_cast<void*>(&_inp_restore_bindings),
    reinterpret_cast<void*>(&inp_store_bindings),          reinterpret_cast<void*>(&_inp_bind_impulse),
    reinterpret_cast<void*>(&_inp_bind_command),           reinterpret_cast<void*>(&_inp_search_trigger_impulse),
    reinterpret_cast<void*>(&_inp_search_trigger_command), reinterpret_cast<void*>(&_inp_name_impulse),
    reinterpret_cast<void*>(&_inp_get_trigger_name),       reinterpret_cast<void*>(&_inp_get_trigger_code),
    reinterpret_cast<void*>(&_inp_get_impulse_code),       reinterpret_cast<void*>(&inp_joy_get_name),
    reinterpret_cast<void*>(&inp_joy_get_axis_name),       reinterpret_cast<void*>(&inp_joy_get_count),
};

// Fixture that brings up the game's variables, impulse names, bindings and English texts on top of
// the screen harness, so that a page is drawn with real content. Each test inserts one page, puts
// its handler into a fixed state by direct calls, and compares the picture.
class controls_screen : public ui_screen_harness {
protected:
    void SetUp() override
    {
        ui_screen_harness::SetUp();
        // A fatal failure or a skip in the base SetUp only returns from that function, so it is
        // asked for here before the engine is used.
        if (HasFatalFailure() || IsSkipped()) return;
        game_register_variables();
        for (cvar_t* v : game_variables) v->set_default();
        // The harness starts input without the game's impulse names, which its bindings name.
        for (const inp_impulse_name_t* n = game_impulse_names; n->name; ++n)
            engine_api_table._inp_name_impulse(engine_api_table._inp_get_impulse_code(n->code), n->name);
        // The names have to be in place by now, because the bindings refer to impulses by name.
        game_bindings_load();
        ASSERT_TRUE(game_bindings_apply());
        lang_pack_load("en");
        // The pointer selects the row it rests on, so it is parked in a corner before a page is
        // shown.
        move_pointer(4.0f, 4.0f);
        step();
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a SetUp that stopped early; without a game process
        // there is nothing here to undo.
        if (game_process_) {
            game_bindings_free();
            for (const inp_impulse_name_t* n = game_impulse_names; n->name; ++n)
                engine_api_table._inp_name_impulse(engine_api_table._inp_get_impulse_code(n->code), nullptr);
            for (cvar_t* v : game_variables) engine_api_table.cvar_unregister_variable(v);
            lang_pack_release();
        }
        ui_screen_harness::TearDown();
    }
    template <class T>
    static T* handler_of(c_item_t* window)
    {
        // The hold ends with this call while the pointer is used after it, so use the result only
        // while the window is still inserted. A handler of another type gives null.
        ui_hold_t hold(as<ui_window_t>(window)->get_handler());
        return dynamic_cast<T*>(hold.entity());
    }
};

TEST_F(controls_screen, the_keyboard_page_waiting_for_the_throttles_second_key)
{
    // With -1 no joystick is active; an active one would lock the steering rows and change the
    // picture.
    engine_api_table.cvar_get("i_joystick1")->set("-1");
    c_item_t* window = insert("/ui/options/controls_kbd_menu.esc", "controls_kbd", "options");
    ASSERT_NE(window, nullptr);
    show(window);
    run(0.3);
    auto* page = handler_of<ui_handler_menu_options_controls_kbd_t>(window);
    ASSERT_NE(page, nullptr);
    // The page opens on row 1, so three steps down reach row 4, the throttle's.
    for (int i = 0; i < 3; ++i) page->step_row(false);
    // The fields are set directly instead of by key presses, so the hint has to be refreshed by
    // hand.
    page->primary_column = false;
    page->waiting_for_key = true;
    page->refresh_hint();
    // The pulse at full strength, so that the picture does not depend on the frame.
    page->pulse_phase = 1.5707964f;
    // A step of zero time draws the state without moving the pulse on.
    step(0.0);
    expect_screenshot("controls_keyboard");
    page->waiting_for_key = false;
    ui_whide(window);
    remove(window);
}

TEST_F(controls_screen, the_joystick_page_on_its_steering_axis)
{
    engine_api_table.cvar_get("i_joystick1")->set("0");
    // The default, 16, would be shown as no axis.
    engine_api_table.cvar_get("g_joy_axis_steer")->set("0");
    c_item_t* window = insert("/ui/options/controls_joy_menu.esc", "controls_joy", "options");
    ASSERT_NE(window, nullptr);
    show(window);
    run(0.3);
    auto* page = handler_of<ui_handler_menu_options_controls_joy_t>(window);
    ASSERT_NE(page, nullptr);
    for (int i = 0; i < 5; ++i) page->step_row(false);
    page->refresh_hint();
    step();
    expect_screenshot("controls_joystick");
    ui_whide(window);
    remove(window);
}

}  // namespace
}  // namespace zelvo
