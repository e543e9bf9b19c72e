// The load-game menu ("ui.handler.menu.loadgame", "/ui/loadgame_menu.esc").
//
// The list 100 shows the save index; 20 and 30 (and Up and Down through their pressed
// look) move the selection, 500 (and Enter) loads the selected game: the loading window
// and "map <map> /home/save/<file>" run at once. 510 asks whether to delete the selected
// game; Yes removes its row from the index and then its file. 520 goes back to the menu
// that opened this one. A row whose file or map name is not of the save index's safe form
// (ui_save_index.h) is refused with a message and nothing is run or removed. While shown,
// the 3D view is not drawn and the main menu's window is hidden.
#pragma once

#include "game/ui/menus/ui_menu_handler.h"
#include "zxcore/strings/mstring.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Created by the entity class registry with its window; destroyed with it.
class ui_handler_menu_loadgame_t : public ui_menu_handler_t {
public:
    // The base's, then the answer of the delete question.
    void handler() override;
    // The base's, then the buttons and keys (see above). True for a taken Enter.
    bool handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    // The list filled, the base's, the main menu hidden, the 3D view paused.
    void on_wshow() override;
    // The 3D view resumed, the plain handler's, the main menu shown again.
    void on_whide() override;

    virtual const char* get_class_name() const;

    bool delete_pending = false;

private:
    // The selected entry's save text (name|time), file and map names when they are of the
    // safe form; false (logged when refused) otherwise.
    bool selected_save(string_dyn_t* shown, string_dyn_t* file, string_dyn_t* map);
    void load_selected();
    void ask_delete();
    void delete_selected();
};

}  // namespace zelvo

#pragma GCC visibility pop
