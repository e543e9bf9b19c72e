// What the game's top menus ask of the game around them.
//
// The main, mouse, options, pause and credits menus open their submenu windows, run the
// game's console lines, look at the active controller (the main menu's or a game's) and
// at the job a game runs. These helpers keep those steps in one place.
#pragma once

#include <cstdint>

#include "zxshared/resource/c_item_ptr.h"

namespace zelvo {
class ui_handler_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class base_mission_ctrl_u;
class game_ctrl_u;
class menu_ctrl_u;

// The pointer slots the menus show: the normal pointer, and none.
inline constexpr int UI_POINTER_NORMAL = 0;
inline constexpr int UI_POINTER_NONE = -1;
// The sound tags: the driving game's and the menus'.
inline constexpr int UI_SOUND_TAG_GAME = 10;
inline constexpr int UI_SOUND_TAG_MENU = 20;

// One submenu window a menu inserts: group, name, window flags and script.
struct ui_submenu_row_t {
    const char* group;
    const char* name;
    unsigned flags;
    const char* script;
};

// Inserts the window of the row (handler attached) into *out. A script that is not in the
// data leaves *out empty with a message: the item that opens it then does nothing.
void ui_menu_insert_window(const ui_submenu_row_t& row, c_item_ptr_t* out);
// Removes the window held in *out, if any, and drops the reference.
void ui_menu_remove_window(c_item_ptr_t* window);

// Shows the handler's own window (ui_wshow with no flags); nothing without one. The game's
// HUD opens the pause menu with it.
void ui_handler_show_window(ui_handler_t* handler);

// The active controller as the main menu's or a game's controller, or null.
menu_ctrl_u* ui_menu_controller();
game_ctrl_u* ui_game_controller();
// The job the active game runs (its live mission controller), or null.
base_mission_ctrl_u* ui_running_job();

// The label view of the top menus (300) shows the key of the item id, found by its place in
// ids (keys in the same order); nothing for an id that is not in ids.
inline constexpr int UI_MENU_LABEL_VIEW = 300;
void ui_menu_show_item_label(c_item_t* window, const int32_t* ids, const char* const* keys, unsigned count, int id);

// Runs the console line at once (queue -1) / queues it for the game's queue 1.
void ui_run_line_now(const char* line);
void ui_queue_game_line(const char* line);

}  // namespace zelvo

#pragma GCC visibility pop
