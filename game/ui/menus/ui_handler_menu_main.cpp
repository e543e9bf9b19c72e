/*
 * Runs the start screen's carousel: opens the submenus, starts a new game and asks before
 * quitting. The submenu windows live as long as this menu's window, being inserted in on_wcreate
 * and removed in on_wdestroy. An activated item either fades to its submenu, runs the new-game
 * line at once, or opens the quit question. That question is answered in a later frame, so
 * quit_pending links item_activated, which asks, with handler, which acts on the answer.
 */
#include "game/ui/menus/ui_handler_menu_main.h"

#include "game/game_proc.h"
#include "game/management/menu_ctrl_unit.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_held_view.h"
#include "game/ui/menus/ui_menu_game.h"
#include "game/ui/ui_msgbox_box.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_view.h"

namespace zelvo {

namespace {

// The three arrays run in parallel, so an item must have the same position in each: position 2
// holds UI_MAIN_NEW_GAME, true and "@@ui_new_game@@". ITEM_COUNT is taken from this array alone,
// and a shorter one beside it would be read past its end.
const int32_t ITEM_IDS[] = {UI_MAIN_SHOWROOM, UI_MAIN_LOAD_GAME, UI_MAIN_NEW_GAME,
                            UI_MAIN_OPTIONS,  UI_MAIN_CREDITS,   UI_MAIN_QUIT};
const bool ITEM_ENABLED[] = {true, true, true, true, true, true};
const char* const ITEM_KEYS[] = {"@@ui_showroom@@", "@@ui_load_game@@", "@@ui_new_game@@",
                                 "@@ui_options@@",  "@@ui_credits@@",   "@@ui_quit_game@@"};
constexpr unsigned ITEM_COUNT = sizeof ITEM_IDS / sizeof ITEM_IDS[0];

constexpr ui_submenu_row_t OPTIONS_ROW = {"menu", "options", 0, "/ui/options_menu.esc"};
constexpr ui_submenu_row_t LOADGAME_ROW = {"menu", "loadgame", 0, "/ui/loadgame_menu.esc"};
constexpr ui_submenu_row_t SHOWROOM_ROW = {"menu", "showroom", 0, "/ui/showroom_menu.esc"};
// The credits take every key: bottommost, an event filter.
constexpr ui_submenu_row_t CREDITS_ROW = {"menu", "credits", 0x50, "/ui/credits_menu.esc"};

}  // namespace

// Without a game object the result is false, the same as when the box refuses, so callers need one
// test before they start to wait.
bool ui_menu_ask_quit()
{
    game_proc_t* game = game_proc();
    return game && game->show_message_box(" ", "@@ui_quit_confirm@@", UI_MSGBOX_YES_NO, int(UI_MSGBOX_ANSWER_NO));
}

ui_handler_menu_main_t::ui_handler_menu_main_t() = default;

ui_handler_menu_main_t::~ui_handler_menu_main_t() = default;

const char* ui_handler_menu_main_t::get_class_name() const
{
    return "ui.handler.menu.main";
}

void ui_handler_menu_main_t::on_wcreate()
{
    ui_menu_handler_t::on_wcreate();
    ui_menu_insert_window(OPTIONS_ROW, &options_window);
    ui_menu_insert_window(LOADGAME_ROW, &loadgame_window);
    ui_menu_insert_window(SHOWROOM_ROW, &showroom_window);
    ui_menu_insert_window(CREDITS_ROW, &credits_window);
    // Set before setup_items, so that the carousel is set up with new game in focus.
    focused_id = UI_MAIN_NEW_GAME;
    setup_items(ITEM_IDS, ITEM_ENABLED, ITEM_COUNT, 200, 210, 220, 150.0f, 874.0f, true);
}

// The submenu windows go first, while the base part of this handler is still in place: the reverse
// of on_wcreate.
void ui_handler_menu_main_t::on_wdestroy()
{
    ui_menu_remove_window(&options_window);
    ui_menu_remove_window(&loadgame_window);
    ui_menu_remove_window(&showroom_window);
    ui_menu_remove_window(&credits_window);
    ui_menu_handler_t::on_wdestroy();
}

void ui_handler_menu_main_t::on_wshow()
{
    // New game leaves the pointer hidden, so showing the menu again has to bring it back.
    ui_pshow(UI_POINTER_NORMAL);
    ui_menu_handler_t::on_wshow();
    if (menu_ctrl_u* menu = ui_menu_controller()) menu->is_idle_slide_enabled = true;
    const game_proc_t* game = game_proc();
    ui_held_window_t window(window_item());
    ui_held_view_t mods(window.get(), UI_MAIN_MENU_MODS_VIEW);
    // Shown or hidden anew at each show; without a game object it is hidden.
    if (mods) mods->show(game && game->mods_loaded());
}

void ui_handler_menu_main_t::on_whide()
{
    // Names ui_handler_t directly, so the hiding step of ui_menu_handler_t is passed over,
    // although on_wshow uses that class's showing step.
    ui_handler_t::on_whide();
    if (menu_ctrl_u* menu = ui_menu_controller()) menu->is_idle_slide_enabled = false;
}

// The link is made before the fade starts, since a submenu needs its parent to find the way back.
void ui_handler_menu_main_t::open_submenu(c_item_t* window)
{
    if (!window) return;
    link_submenu(window);
    fade_out_to(window);
}

void ui_handler_menu_main_t::item_activated(int id)
{
    switch (id) {
    case UI_MAIN_SHOWROOM: open_submenu(showroom_window.get()); break;
    case UI_MAIN_LOAD_GAME: open_submenu(loadgame_window.get()); break;
    case UI_MAIN_NEW_GAME:
        // The line below runs at once instead of being queued, so the loading window and the
        // hidden pointer must come before it.
        if (game_proc_t* game = game_proc()) game->show_loading_window(true);
        ui_pshow(UI_POINTER_NONE);
        ui_run_line_now(UI_NEW_GAME_LINE);
        break;
    case UI_MAIN_OPTIONS: open_submenu(options_window.get()); break;
    case UI_MAIN_CREDITS: open_submenu(credits_window.get()); break;
    case UI_MAIN_QUIT:
        // Waited for only when the box took the question: another box's answer is not ours.
        if (ui_menu_ask_quit()) quit_pending = true;
        break;
    default: break;
    }
}

void ui_handler_menu_main_t::focus_changed(int, int new_id)
{
    ui_menu_show_item_label(window_item(), ITEM_IDS, ITEM_KEYS, ITEM_COUNT, new_id);
}

bool ui_handler_menu_main_t::handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    ui_menu_handler_t::handle(source, type, param);
    // Escape takes the same path as the quit item, so both set quit_pending under the same
    // condition. The key is read only after param is known to be there.
    if (type == UI_ACTION_KEY_PRESSED && param && param->key.code == UI_KEY_ESCAPE) item_activated(UI_MAIN_QUIT);
    return false;
}

void ui_handler_menu_main_t::handler()
{
    ui_menu_handler_t::handler();
    if (!quit_pending) return;
    const game_proc_t* game = game_proc();
    // The result is a set of bits. While the open bit is set the answer is not final and the
    // question stays pending; a closed box with the yes bit quits, and one without it just ends
    // the wait. With no game object the result is 0, which counts as closed without a Yes.
    const uint32_t result = game ? game->message_box_result() : 0;
    if (result & UI_MSGBOX_OPEN) return;
    if (result & UI_MSGBOX_ANSWER_YES) ui_queue_game_line("quit");
    quit_pending = false;
}

}  // namespace zelvo
