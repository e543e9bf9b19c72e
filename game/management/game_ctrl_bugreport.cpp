// The game controller's bug report window (ui_handler_system_bugreport.h): inserted hidden
// when a game starts and removed with the game.
#include "game/management/game_ctrl_unit.h"
#include "game/ui/system/ui_handler_system_bugreport.h"
#include "zxshared/ui/ui_api.h"

namespace zelvo {

void game_ctrl_u::insert_bugreport_window()
{
    remove_bugreport_window();
    bugreport_window_.set(ui_winsert(BUGREPORT_WINDOW_CLASS, BUGREPORT_WINDOW_NAME, BUGREPORT_WINDOW_FLAGS,
                                     BUGREPORT_WINDOW_SCRIPT, true));
}

void game_ctrl_u::remove_bugreport_window()
{
    if (c_item_t* window = bugreport_window_.get()) ui_wremove(window);
    bugreport_window_.reset();
}

}  // namespace zelvo
