/*
 * Runs the countdown of a dialog that asks whether tried display settings are kept, and reverts
 * them when the time runs out. Showing the dialog starts the clock, handler() takes the frame time
 * off it and writes the rest as text, and finish() ends it on a button, a key or the timeout.
 * finish() passes the answer to the display options handler of owner_window, so
 * ui_gfxtest_set_owner has to run before that.
 */
#include "game/ui/menus/ui_handler_dialog_gfxtest.h"

#include <cmath>
#include <cstdio>

#include "game/engine_api.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_held_view.h"
#include "game/ui/menus/ui_handler_menu_options_display.h"
#include "zxshared/resource/c_item_lock.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_event.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_view.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

namespace {

constexpr unsigned COUNTDOWN_TEXT_SIZE = 128;
// Far beyond any countdown: set when the time ran out, so that it cannot run out twice.
constexpr float RAN_OUT = 999999.0f;

}  // namespace

ui_handler_dialog_gfxtest_t::ui_handler_dialog_gfxtest_t() = default;

ui_handler_dialog_gfxtest_t::~ui_handler_dialog_gfxtest_t() = default;

const char* ui_handler_dialog_gfxtest_t::get_class_name() const
{
    return "ui.handler.dialog.gfxtest";
}

void ui_handler_dialog_gfxtest_t::focus_view(int id)
{
    ui_held_window_t window(window_item());
    ui_held_view_t view(window.get(), id);
    if (view) view->focus(true);
}

void ui_handler_dialog_gfxtest_t::on_wshow()
{
    // Drops keys queued before the dialog appeared, so that none of them answers it.
    engine_api_table.inp_reset_keycode_queue();
    ui_handler_t::on_wshow();
    remaining = UI_GFXTEST_SECONDS;
    is_counting_ = true;
    // With the focus on revert, Enter alone does not keep the settings.
    focus_view(UI_GFXTEST_REVERT);
}

void ui_handler_dialog_gfxtest_t::on_whide()
{
    ui_handler_t::on_whide();
    is_counting_ = false;
    engine_api_table.inp_reset_keycode_queue();
}

void ui_handler_dialog_gfxtest_t::handler()
{
    ui_handler_t::handler();
    if (!is_counting_) return;
    remaining -= static_cast<float>(engine_api_table.sys_get_lastdelta());
    if (remaining <= 0.0f) {
        remaining = RAN_OUT;
        finish(false);
        return;
    }
    // With 3.5 seconds left the text says 4, with 2.5 it says 2, and from 0.5 down it says 0 while
    // the clock still runs.
    char text[COUNTDOWN_TEXT_SIZE];
    // nearbyint rounds in the default mode: to the nearest, ties to even.
    std::snprintf(text, sizeof text, "@@ui_reverting_in@@ : %d @@ui_sec@@.",
                  static_cast<int>(std::nearbyint(static_cast<double>(remaining))));
    ui_held_window_t window(window_item());
    ui_held_view_t view(window.get(), UI_GFXTEST_COUNTDOWN);
    view.set_member("value", text);
}

void ui_handler_dialog_gfxtest_t::finish(bool keep)
{
    // Cleared first, so that handler() cannot finish a second time.
    is_counting_ = false;
    if (c_item_t* own = window_item()) ui_whide(own);
    if (!owner_window) return;
    ui_hold_t owner(owner_window);
    ui_window_t* window = owner.window();
    // An owner without a window, or with another kind of handler, ends in a null cast and is not
    // told.
    ui_hold_t handler(window ? window->get_handler() : nullptr);
    if (auto* screen = dynamic_cast<ui_handler_menu_options_display_t*>(handler.handler())) screen->gfx_test_done(keep);
}

bool ui_handler_dialog_gfxtest_t::handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    ui_handler_t::handle(source, type, param);
    if (type == UI_ACTION_ACTIVATED && source) {
        if (source->id == UI_GFXTEST_KEEP) finish(true);
        if (source->id == UI_GFXTEST_REVERT) finish(false);
        return false;
    }
    if (type != UI_ACTION_KEY_PRESSED || !param) return false;
    switch (param->key.code) {
    case UI_KEY_ESCAPE:
        finish(false);
        return true;
    case UI_KEY_ENTER:
    case UI_KEY_PAD_ENTER: {
        // The inner block releases both holds before finish() hides the window.
        bool is_keep_focused = false;
        {
            ui_held_window_t window(window_item());
            ui_held_view_t keep(window.get(), UI_GFXTEST_KEEP);
            is_keep_focused = keep && keep->focused;
        }
        finish(is_keep_focused);
        if (c_item_t* own = window_item()) ui_whide(own);
        return true;
    }
    case UI_KEY_LEFT:
        focus_view(UI_GFXTEST_KEEP);
        return false;
    case UI_KEY_RIGHT:
        focus_view(UI_GFXTEST_REVERT);
        return false;
    default:
        return false;
    }
}

// Does nothing if the window's handler is not this dialog's.
void ui_gfxtest_set_owner(c_item_t* window, c_item_t* owner)
{
    ui_hold_t held(window);
    ui_window_t* dialog_window = held.window();
    ui_hold_t handler(dialog_window ? dialog_window->get_handler() : nullptr);
    if (auto* dialog = dynamic_cast<ui_handler_dialog_gfxtest_t*>(handler.handler())) dialog->owner_window = owner;
}

}  // namespace zelvo
