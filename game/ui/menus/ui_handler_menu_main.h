// The main menu ("ui.handler.menu.main", "/ui/main_menu.esc"): the start screen.
//
// The menu controller opens it over the background scene. Its carousel (strip 200, arrows
// 210 and 220) holds showroom (100), load game (110), new game (120, focused first),
// options (130), credits (140) and quit (150); the label view 300 shows the focused item's
// key and view 160 is shown only when mod archives were mounted. The showroom, load-game,
// options and credits windows are made with the menu's window and opened as its submenus;
// one whose file is not in the data does nothing. New game shows the loading window, hides
// the pointer and runs "map flat". Quit, and Escape, ask "@@ui_quit_confirm@@" in the
// message box (No focused); a Yes runs "quit" on the game's queue. The question is only
// waited for when the box took it: while another box is open the quit is not asked.
#pragma once

#include <cstdint>

#include "game/ui/menus/ui_menu_handler.h"
#include "zxshared/resource/c_item_ptr.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The map a new game starts on.
inline constexpr const char* UI_NEW_GAME_LINE = "map flat";
// The view shown while mods are mounted.
inline constexpr int UI_MAIN_MENU_MODS_VIEW = 160;

// The main menu's items.
enum ui_main_menu_item_t : int32_t {
    UI_MAIN_SHOWROOM = 100,
    UI_MAIN_LOAD_GAME = 110,
    UI_MAIN_NEW_GAME = 120,
    UI_MAIN_OPTIONS = 130,
    UI_MAIN_CREDITS = 140,
    UI_MAIN_QUIT = 150,
};

// Created by the entity class registry when the menu controller inserts the window;
// attached to it and destroyed with it.
class ui_handler_menu_main_t : public ui_menu_handler_t {
public:
    ui_handler_menu_main_t();
    ~ui_handler_menu_main_t() override;

    // The base's, then the answer of a pending quit question.
    void handler() override;
    // The base's; Escape asks to quit. Always false.
    bool handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    // The four submenu windows made, the carousel set up on new game.
    void on_wcreate() override;
    // The four submenu windows removed, then the base's.
    void on_wdestroy() override;
    // The normal pointer, the base's, the main menu controller told, view 160 by the mods.
    void on_wshow() override;
    void on_whide() override;
    void item_activated(int id) override;
    void focus_changed(int old_id, int new_id) override;

    virtual const char* get_class_name() const;

    c_item_ptr_t options_window;
    c_item_ptr_t loadgame_window;
    c_item_ptr_t showroom_window;
    c_item_ptr_t credits_window;
    bool quit_pending = false;

private:
    // Links the submenu and fades out towards it; nothing without the window.
    void open_submenu(c_item_t* window);
};

// Asks the quit question in the message box; whether the box took it.
bool ui_menu_ask_quit();

}  // namespace zelvo

#pragma GCC visibility pop
