/*
 * Gives the top menus one place for opening and removing submenu windows, finding the active
 * controller and job, labelling the focused item and running console lines. The helpers keep no
 * state of their own and treat a missing window, controller or job as nothing to do.
 */
#include "game/ui/menus/ui_menu_game.h"

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/menu_ctrl_unit.h"
#include "game/management/missions/base_mission_ctrl.h"
#include "game/management/missions/mission_manager.h"
#include "game/ui/components/ui_held_view.h"
#include "zxcore/files/ufs.h"
#include "zxcore/log/message.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_handler.h"

namespace zelvo {

void ui_menu_insert_window(const ui_submenu_row_t& row, c_item_ptr_t* out)
{
    // The old reference goes first, so a missing script cannot leave an earlier window in *out.
    out->reset();
    if (!ufs_file_exists(string(row.script))) {
        message("[ui] The menu window '%s' is not in the data; its item does nothing.", row.script);
        return;
    }
    out->set(ui_winsert(row.group, row.name, row.flags, row.script, true));
}

void ui_menu_remove_window(c_item_ptr_t* window)
{
    if (c_item_t* item = window->get()) ui_wremove(item);
    window->reset();
}

void ui_handler_show_window(ui_handler_t* handler)
{
    if (c_item_t* window = handler ? handler->window_item() : nullptr) ui_wshow(window, 0);
}

menu_ctrl_u* ui_menu_controller()
{
    // The cast gives null when the active controller is of another kind, such as a game's.
    return dynamic_cast<menu_ctrl_u*>(current_controller());
}

game_ctrl_u* ui_game_controller()
{
    return current_game();
}

base_mission_ctrl_u* ui_running_job()
{
    game_ctrl_u* game = ui_game_controller();
    mission_manager_u* missions = game ? game->get_mission_manager() : nullptr;
    base_mission_ctrl_u* job = missions ? missions->current_mission : nullptr;
    // The manager can still point at a mission that is no longer alive; such a job counts as none.
    return job && job->is_alive() ? job : nullptr;
}

void ui_menu_show_item_label(c_item_t* window, const int32_t* ids, const char* const* keys, unsigned count, int id)
{
    for (unsigned i = 0; i < count; ++i) {
        // Position links the two arrays, so keys must have at least count entries in the order of
        // ids.
        if (ids[i] != id) continue;
        ui_held_window_t held(window);
        ui_held_view_t label(held.get(), UI_MENU_LABEL_VIEW);
        label.set_member("value", keys[i]);
        return;
    }
}

void ui_run_line_now(const char* line)
{
    engine_api_table._cmd_execute(string(line), -1);
}

void ui_queue_game_line(const char* line)
{
    // Unlike ui_run_line_now, this returns before the line has to have run, so callers must not
    // rely on its effects yet.
    engine_api_table._cmd_execute(string(line), GAME_QUEUE_ID);
}

}  // namespace zelvo
