/*
 * Moves the credits text up by a small step per frame and starts it again from below once it has
 * left the top. Showing the window hides the menus and the pointer, and hiding it brings them
 * back, so a change to one side needs its counterpart in the other. A key or a pointer move starts
 * the fade to the parent menu; when the window is hidden, the text is reset for the next show.
 */
#include "game/ui/menus/ui_handler_menu_credits.h"

#include <cmath>

#include "game/engine_api.h"
#include "game/management/menu_ctrl_unit.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_held_view.h"
#include "game/ui/menus/ui_menu_game.h"
#include "zxshared/ui/ui_proc.h"
#include "zxshared/ui/ui_rect.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_view.h"

namespace zelvo {

ui_handler_menu_credits_t::ui_handler_menu_credits_t() = default;

ui_handler_menu_credits_t::~ui_handler_menu_credits_t() = default;

const char* ui_handler_menu_credits_t::get_class_name() const
{
    return "ui.handler.menu.credits";
}

void ui_handler_menu_credits_t::on_wshow()
{
    ui_menu_handler_t::on_wshow();
    if (menu_ctrl_u* menu = ui_menu_controller()) menu->set_menus_visible(false);
    ui_pshow(UI_POINTER_NONE);
}

// The target is minus the text's own height: with top 900 and bottom 300 it moves to y -600.
void ui_handler_menu_credits_t::place_text_below_the_screen()
{
    ui_held_window_t window(window_item());
    ui_held_view_t text(window.get(), UI_CREDITS_TEXT_VIEW);
    if (!text) return;
    text->move_to(0.0f, -(text->coords.top - text->coords.bottom));
}

void ui_handler_menu_credits_t::on_whide()
{
    ui_handler_t::on_whide();
    place_text_below_the_screen();
    if (menu_ctrl_u* menu = ui_menu_controller()) menu->set_menus_visible(true);
    ui_pshow(UI_POINTER_NORMAL);
}

void ui_handler_menu_credits_t::handler()
{
    ui_menu_handler_t::handler();
    // The base's handler may just have hidden the window (its fade-out ended).
    const ui_proc_t* ui = ui_proc();
    // Without this check the text of a hidden window would scroll on from the place on_whide gave
    // it.
    if (!ui || !ui_proc_t::has(ui->visible, window_item())) return;
    ui_held_window_t window(window_item());
    ui_held_view_t text(window.get(), UI_CREDITS_TEXT_VIEW);
    if (!text) return;
    // The step follows the frame time, so the speed does not depend on the frame rate: a frame of
    // 0.02 seconds moves the text 50 * 0.02 = 1 unit.
    text->offset(0.0f, UI_CREDITS_SPEED * float(engine_api_table.sys_get_lastdelta()), 3);
    int width = 0;
    int height = 0;
    ui_get_reference_mode(&width, &height);
    if (text->coords.bottom > float(height)) text->move_to(0.0f, -(text->coords.top - text->coords.bottom));
}

bool ui_handler_menu_credits_t::handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    ui_menu_handler_t::handle(source, type, param);
    if ((type == UI_ACTION_KEY_PRESSED || type == UI_ACTION_MOUSE_MOVED) && parent_window)
        fade_out_to(parent_window);
    return false;
}

}  // namespace zelvo
