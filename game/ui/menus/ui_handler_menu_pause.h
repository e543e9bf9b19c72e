// The pause menu ("ui.handler.menu.pause", "/ui/pause_menu.esc"), shown over a driving game.
//
// The game's HUD makes the window with the game and shows it (ui_handler_show_window).
// While it is shown the game's update is paused, only the menu sounds (tag 20) play and
// the pointer is shown. Its carousel holds call secretary (100), cancel job (110, only
// while a job runs), load game and save game (120, 130, only while none runs), new game
// (140), options (150) and main menu (160); the label view 300 shows the focused item's
// key. 500 activates the focused item; 510 and Escape resume the game at once, without a
// fade. Cancel job asks "@@ui_job_cancel_confirm@@" and a Yes ends the job as failed (a
// job that ended meanwhile ends nothing) and resumes; main menu asks
// "@@ui_mainmenu_confirm@@" and a Yes shows the loading window and queues "exit". New game
// runs "map flat" at once and drops the running game without asking. A submenu opened from
// here keeps the game paused; resuming restores tag 10, lifts the pause and hides the
// pointer. A question is only waited for when the message box took it.
#pragma once

#include "game/ui/menus/ui_menu_handler.h"
#include "zxshared/resource/c_item_ptr.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The pause menu's items.
enum ui_pause_menu_item_t : int32_t {
    UI_PAUSE_SECRETARY = 100,
    UI_PAUSE_CANCEL_JOB = 110,
    UI_PAUSE_LOAD_GAME = 120,
    UI_PAUSE_SAVE_GAME = 130,
    UI_PAUSE_NEW_GAME = 140,
    UI_PAUSE_OPTIONS = 150,
    UI_PAUSE_MAIN_MENU = 160,
};
inline constexpr unsigned UI_PAUSE_ITEM_COUNT = 7;

// Created by the entity class registry when the HUD inserts the window; attached to it and
// destroyed with it.
class ui_handler_menu_pause_t : public ui_menu_handler_t {
public:
    ui_handler_menu_pause_t();
    ~ui_handler_menu_pause_t() override;

    // The base's, then the answers of the pending questions.
    void handler() override;
    // The base's; 510 and Escape resume, 500 activates. Always false.
    bool handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    // The four submenu windows made, the carousel set up on call secretary.
    void on_wcreate() override;
    // The four submenu windows removed, then the base's.
    void on_wdestroy() override;
    // The menu sounds, the pointer, the base's, the game paused, the items of a game with
    // or without a job.
    void on_wshow() override;
    // When resuming: the game's sounds, the pause lifted, the pointer hidden.
    void on_whide() override;
    void item_activated(int id) override;
    void focus_changed(int old_id, int new_id) override;

    virtual const char* get_class_name() const;

    bool resuming = false;
    bool mainmenu_pending = false;
    bool cancel_pending = false;
    bool item_enabled_flags[UI_PAUSE_ITEM_COUNT] = {true, false, true, true, true, true, true};
    c_item_ptr_t options_window;
    c_item_ptr_t loadgame_window;
    c_item_ptr_t savegame_window;
    c_item_ptr_t secretary_window;

private:
    // resuming set, the window hidden at once.
    void resume();
    void open_submenu(c_item_t* window);
    void set_item_enabled(int id, bool is_enabled);
};

}  // namespace zelvo

#pragma GCC visibility pop
