/*
 * Lets buttons in a separate window act on the menu that is current at the moment of the click.
 * The buttons reach it through current and current_parent, and either may be null, in which case
 * the click does nothing. Once a frame, handler follows up a pending quit question and brings the
 * back button and the activate label up to date.
 */
#include "game/ui/menus/ui_handler_menu_mouse.h"

#include "game/game_proc.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_held_view.h"
#include "game/ui/menus/ui_handler_menu_main.h"
#include "game/ui/menus/ui_menu_game.h"
#include "game/ui/menus/ui_web_page.h"
#include "game/ui/ui_msgbox_box.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_view.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

namespace {

// The pointer state was reset over the window.
constexpr int ACTION_POINTER_RESET = 17;

}  // namespace

string_fixed_t<128> mouse_menu_label;
// The text is not compared with what is on screen: a new label without this flag is not shown, and
// handler clears the flag once it has passed the text on.
bool mouse_menu_label_changed = false;

ui_handler_menu_mouse_t::ui_handler_menu_mouse_t() = default;

ui_handler_menu_mouse_t::~ui_handler_menu_mouse_t() = default;

const char* ui_handler_menu_mouse_t::get_class_name() const
{
    return "ui.handler.menu.mouse";
}

void ui_handler_menu_mouse_t::on_whide()
{
    ui_handler_t::on_whide();
}

bool ui_handler_menu_mouse_t::handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    ui_menu_handler_t::handle(source, type, param);
    if (static_cast<int>(type) == ACTION_POINTER_RESET) {
        ui_held_window_t window(window_item());
        if (ui_window_t* own = window.get()) {
            // Releases whichever view holds the window's focus; with none focused there is nothing
            // to do.
            ui_hold_t focused(own->get_focus_grab());
            if (ui_view_t* view = focused.view()) view->focus(false);
        }
        return false;
    }
    if (type != UI_ACTION_ACTIVATED || !source) return false;
    switch (static_cast<int>(source->id)) {
    case UI_MOUSE_ACTIVATE:
        if (current) current->activate_focused();
        break;
    case UI_MOUSE_QUIT:
        // This flag is separate from the main menu's, so the menu that asked is the one that acts
        // on the answer.
        if (ui_menu_ask_quit()) quit_pending = true;
        break;
    case UI_MOUSE_BACK:
        if (current && current_parent) current->fade_out_to(current_parent);
        break;
    case UI_MOUSE_GAME_PAGE: open_web_page(UI_GAME_PAGE_URL); break;
    case UI_MOUSE_PUBLISHER_PAGE: open_web_page(UI_PUBLISHER_PAGE_URL); break;
    default: break;
    }
    return false;
}

void ui_handler_menu_mouse_t::handler()
{
    ui_menu_handler_t::handler();
    if (quit_pending) {
        game_proc_t* game = game_proc();
        const uint32_t result = game ? game->message_box_result() : 0;
        if (!(result & UI_MSGBOX_OPEN)) {
            if (result & UI_MSGBOX_ANSWER_YES) {
                // A set yes bit can only have come from the game object, as the result is 0
                // without one, so game is not null here.
                if (game->is_update_paused()) game->set_update_paused(false);
                ui_queue_game_line("quit");
            }
            quit_pending = false;
        }
    }
    ui_held_window_t window(window_item());
    const bool is_back_wanted = current_parent != nullptr;
    // The view is touched only when the state changes. back_shown starts as true, so a first frame
    // without a parent menu finds true against false and hides the button.
    if (is_back_wanted != back_shown) {
        ui_held_view_t back(window.get(), UI_MOUSE_BACK);
        if (back) back->show(is_back_wanted);
        back_shown = is_back_wanted;
    }
    if (mouse_menu_label_changed) {
        ui_held_view_t activate(window.get(), UI_MOUSE_ACTIVATE);
        activate.set_member("value", mouse_menu_label.c_str());
        mouse_menu_label_changed = false;
    }
}

}  // namespace zelvo
