/*
 * Runs the menu that holds a game paused: showing it stops the game's updates, and hiding it
 * restarts them only if the resuming flag was set beforehand. That flag separates leaving the menu
 * from fading to a submenu, where the game has to stay paused. Leaving for the main menu and
 * cancelling a job need a Yes first, so activating those items only opens a box and marks a
 * question as pending. The handler method then polls the box and acts on the answer.
 */
#include "game/ui/menus/ui_handler_menu_pause.h"

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/management/missions/base_mission_ctrl.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/menus/ui_handler_menu_main.h"
#include "game/ui/menus/ui_handler_menu_options.h"
#include "game/ui/menus/ui_menu_game.h"
#include "game/ui/ui_msgbox_box.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_view.h"

namespace zelvo {

namespace {

// The ids, the label keys below and the enabled flags are parallel arrays: an item has the same
// index in all three, so they must be reordered together.
const int32_t ITEM_IDS[UI_PAUSE_ITEM_COUNT] = {UI_PAUSE_SECRETARY, UI_PAUSE_CANCEL_JOB, UI_PAUSE_LOAD_GAME,
                                               UI_PAUSE_SAVE_GAME, UI_PAUSE_NEW_GAME,   UI_PAUSE_OPTIONS,
                                               UI_PAUSE_MAIN_MENU};
const char* const ITEM_KEYS[UI_PAUSE_ITEM_COUNT] = {
    "@@ui_call_secretary@@", "@@ui_cancel_job@@", "@@ui_load_game@@", "@@ui_save_game@@",
    "@@ui_new_game@@",       "@@ui_options@@",    "@@ui_main_menu@@"};

constexpr ui_submenu_row_t OPTIONS_ROW = {"menu", "options", 0, "/ui/options_menu.esc"};
constexpr ui_submenu_row_t LOADGAME_ROW = {"menu", "loadgame", 0, "/ui/loadgame_menu.esc"};
constexpr ui_submenu_row_t SAVEGAME_ROW = {"menu", "savegame", 0, "/ui/savegame_menu.esc"};
constexpr ui_submenu_row_t SECRETARY_ROW = {"menu", "secretary", 0, "/ui/mission/secretary.esc"};

// Whether the box took the question.
bool ask(const char* question)
{
    // False without a game or when the box was not shown; the caller then marks nothing as
    // pending, and no answer is waited for.
    game_proc_t* game = game_proc();
    return game && game->show_message_box(" ", question, UI_MSGBOX_YES_NO, int(UI_MSGBOX_ANSWER_NO));
}

// Whether the box has closed with Yes; *is_closed tells whether it has closed at all.
bool box_said_yes(bool* is_closed)
{
    const game_proc_t* game = game_proc();
    // Without a game the result is 0, which has no open bit: the question counts as closed without
    // a Yes, so a pending flag cannot stay set for good.
    const uint32_t result = game ? game->message_box_result() : 0;
    *is_closed = !(result & UI_MSGBOX_OPEN);
    return *is_closed && (result & UI_MSGBOX_ANSWER_YES);
}

}  // namespace

ui_handler_menu_pause_t::ui_handler_menu_pause_t() = default;

ui_handler_menu_pause_t::~ui_handler_menu_pause_t() = default;

const char* ui_handler_menu_pause_t::get_class_name() const
{
    return "ui.handler.menu.pause";
}

void ui_handler_menu_pause_t::on_wcreate()
{
    ui_menu_handler_t::on_wcreate();
    ui_menu_insert_window(OPTIONS_ROW, &options_window);
    ui_menu_insert_window(LOADGAME_ROW, &loadgame_window);
    ui_menu_insert_window(SAVEGAME_ROW, &savegame_window);
    ui_menu_insert_window(SECRETARY_ROW, &secretary_window);
    // The first item to get the focus, set before the items are set up.
    focused_id = UI_PAUSE_SECRETARY;
    setup_items(ITEM_IDS, item_enabled_flags, UI_PAUSE_ITEM_COUNT, 200, 210, 220, 150.0f, 874.0f, true);
}

void ui_handler_menu_pause_t::on_wdestroy()
{
    ui_menu_remove_window(&options_window);
    ui_menu_remove_window(&loadgame_window);
    ui_menu_remove_window(&savegame_window);
    ui_menu_remove_window(&secretary_window);
    ui_menu_handler_t::on_wdestroy();
}

// Changes the flag at the id's index in ITEM_IDS; an id that is not in the table changes nothing.
void ui_handler_menu_pause_t::set_item_enabled(int id, bool is_enabled)
{
    for (unsigned i = 0; i < UI_PAUSE_ITEM_COUNT; ++i)
        if (ITEM_IDS[i] == id) item_enabled_flags[i] = is_enabled;
}

void ui_handler_menu_pause_t::on_wshow()
{
    engine_api_table.snd_set_current_tag(UI_SOUND_TAG_MENU);
    ui_pshow(UI_POINTER_NORMAL);
    ui_menu_handler_t::on_wshow();
    if (game_proc_t* game = game_proc()) game->set_update_paused(true);
    // Cleared on each show, so a flag left from the last resume cannot restart the game when a
    // submenu is opened.
    resuming = false;
    // Cancelling needs a running job, while loading and saving need that there is none, so the
    // three flags are set anew on each show.
    const bool has_job = ui_running_job() != nullptr;
    set_item_enabled(UI_PAUSE_CANCEL_JOB, has_job);
    set_item_enabled(UI_PAUSE_LOAD_GAME, !has_job);
    set_item_enabled(UI_PAUSE_SAVE_GAME, !has_job);
    // The focus may have been left on an item that has just been disabled. With a job running it
    // moves from load or save to cancel; without one it moves from cancel to the secretary.
    if (has_job && (focused_id == UI_PAUSE_LOAD_GAME || focused_id == UI_PAUSE_SAVE_GAME))
        select_item(UI_PAUSE_CANCEL_JOB, false);
    else if (!has_job && focused_id == UI_PAUSE_CANCEL_JOB)
        select_item(UI_PAUSE_SECRETARY, false);
}

void ui_handler_menu_pause_t::on_whide()
{
    ui_handler_t::on_whide();
    // Hidden for a submenu: the menu sound tag, the pause and the pointer all stay as they are.
    if (!resuming) return;
    engine_api_table.snd_set_current_tag(UI_SOUND_TAG_GAME);
    if (game_proc_t* game = game_proc()) game->set_update_paused(false);
    ui_pshow(UI_POINTER_NONE);
}

void ui_handler_menu_pause_t::resume()
{
    // Set before the window is hidden, because on_whide reads it to decide whether the game goes
    // on.
    resuming = true;
    if (c_item_t* window = window_item()) ui_whide(window);
}

void ui_handler_menu_pause_t::open_submenu(c_item_t* window)
{
    if (!window) return;
    // The parent link is made before the fade starts.
    link_submenu(window);
    fade_out_to(window);
}

void ui_handler_menu_pause_t::item_activated(int id)
{
    switch (id) {
    case UI_PAUSE_SECRETARY:
        // The secretary is no menu and gets no parent link.
        if (secretary_window.get()) fade_out_to(secretary_window.get());
        break;
    case UI_PAUSE_CANCEL_JOB:
        // Only the question is asked here; the job is ended in handler once the box closes with
        // Yes.
        if (ask("@@ui_job_cancel_confirm@@")) cancel_pending = true;
        break;
    case UI_PAUSE_LOAD_GAME: open_submenu(loadgame_window.get()); break;
    case UI_PAUSE_SAVE_GAME: open_submenu(savegame_window.get()); break;
    case UI_PAUSE_NEW_GAME:
        // Set before the line runs, so that a hide it causes ends the pause.
        resuming = true;
        ui_run_line_now(UI_NEW_GAME_LINE);
        break;
    case UI_PAUSE_OPTIONS: open_submenu(options_window.get()); break;
    case UI_PAUSE_MAIN_MENU:
        if (ask("@@ui_mainmenu_confirm@@")) mainmenu_pending = true;
        break;
    default: break;
    }
}

void ui_handler_menu_pause_t::focus_changed(int, int new_id)
{
    ui_menu_show_item_label(window_item(), ITEM_IDS, ITEM_KEYS, UI_PAUSE_ITEM_COUNT, new_id);
}

bool ui_handler_menu_pause_t::handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    ui_menu_handler_t::handle(source, type, param);
    if (type == UI_ACTION_KEY_PRESSED && param && param->key.code == UI_KEY_ESCAPE) {
        resume();
    } else if (type == UI_ACTION_ACTIVATED && source) {
        if (static_cast<int>(source->id) == UI_MENU_BACK_BUTTON)
            resume();
        else if (static_cast<int>(source->id) == UI_MENU_ACTIVATE_BUTTON)
            activate_focused();
    }
    return false;
}

// Looks at the box without waiting for it: while it is open the pending flag stays set and the
// next call looks again. Any closing answer clears the flag, so a Yes is acted on once.
void ui_handler_menu_pause_t::handler()
{
    ui_menu_handler_t::handler();
    bool is_closed = false;
    if (mainmenu_pending) {
        const bool is_yes = box_said_yes(&is_closed);
        if (is_yes) {
            // Lets on_whide end the pause when the menu goes; the loading window is put up before
            // the exit line is queued.
            resuming = true;
            if (game_proc_t* game = game_proc()) game->show_loading_window(true);
            ui_queue_game_line("exit");
        }
        if (is_closed) mainmenu_pending = false;
    }
    if (cancel_pending) {
        const bool is_yes = box_said_yes(&is_closed);
        if (is_yes) {
            // A job that ended while the question was open ends nothing; the game resumes.
            if (base_mission_ctrl_u* job = ui_running_job()) job->finish(false, true);
            resume();
        }
        if (is_closed) cancel_pending = false;
    }
}

}  // namespace zelvo
