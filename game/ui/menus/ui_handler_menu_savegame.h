// The save-game menu ("ui.handler.menu.savegame", "/ui/savegame_menu.esc").
//
// The list 100 shows the save index and the input line 110 takes the name to save under;
// choosing a row puts its name into the line. 500 (and Enter) saves: a name that no row
// has gets a new file "save<n>.kvi", n one above the highest number of the index's save
// files; a name a row has (in any letter case) asks whether to replace that game, and Yes
// writes into that row's file. The game controller writes the game; the row then gets the
// file's time and the map, moves to the front, the index is rewritten and a box says
// whether it all worked: a failed save leaves the index as it was. The line refuses "|",
// "<", ">" and "%". 20 and 30 (Up and Down) move the selection, 520 goes back. While shown,
// the 3D view is not drawn.
#pragma once

#include <cstdint>

#include "game/ui/menus/ui_menu_handler.h"
#include "game/ui/menus/ui_save_index.h"
#include "zxcore/collections/owner_ptr.h"
#include "zxcore/strings/mstring.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class save_meta_data_table_u;

// Created by the entity class registry with its window; destroyed with it.
class ui_handler_menu_savegame_t : public ui_menu_handler_t {
public:
    ui_handler_menu_savegame_t();
    ~ui_handler_menu_savegame_t() override;

    // The base's, then the answer of the replace question.
    void handler() override;
    // The base's, then the buttons, keys, the list's choice and the line's edits. True only
    // for a refused edit.
    bool handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    // The list filled, the name cleared, the base's, the line focused, the 3D view paused.
    void on_wshow() override;
    // The 3D view resumed, the plain handler's, the index read for the save let go.
    void on_whide() override;

    virtual const char* get_class_name() const;

    // Saves the game into save_file and row save_row of save_index (see above).
    void save_now();

    string_dyn_t save_file;  // "/home/save/<file>", empty before a name check
    bool replace_pending = false;
    owner_ptr_t<save_meta_data_table_u> save_index;
    int32_t save_row = -1;
    save_index_state_t index_state = SAVE_INDEX_MISSING;  // how save_index was read

private:
    void start_save();
    void clear_name();
    // The text of the input line.
    void name_text(string_dyn_t* out);
};

}  // namespace zelvo

#pragma GCC visibility pop
