// What the load-game and save-game menus share: the save list of their window (list 100)
// with its row buttons 20 (up) and 30 (down), the keys that press the window's buttons,
// and their questions in the message box.
#pragma once

#include "zxshared/ui/ui_event.h"
#include "zxshared/ui/ui_view.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class ui_comp_list_t;
class ui_menu_handler_t;
struct ui_list_entry_t;

enum ui_save_menu_view_t : int32_t {
    UI_SAVE_ROW_UP = 20,
    UI_SAVE_ROW_DOWN = 30,
    UI_SAVE_LIST = 100,
    UI_SAVE_NAME_LINE = 110,
    UI_SAVE_ACCEPT = 500,
    UI_SAVE_DELETE = 510,
    UI_SAVE_BACK = 520,
};

// The list component of that view, or null.
ui_comp_list_t* ui_save_list_of(ui_view_t* view);

// The selected entry's shown and hidden texts; false with no selection.
bool ui_save_selected_entry(ui_menu_handler_t* menu, ui_list_entry_t* entry);

// The shared actions of both menus: 20 and 30 move the selection, 520 fades back to the
// parent window, and from the own window while no button is shown pressed Enter (and
// keypad Enter), Up and Down press 500, 20 and 30. True for an Enter that was taken.
bool ui_save_menu_common_action(ui_menu_handler_t* menu, ui_view_t* source, ui_action_type type,
                                ui_act_param_t* param);

// Shows the Yes/No question (No focused) under the warning caption; whether the box took it.
bool ui_save_menu_ask(const char* question);
// Shows a message with a Close button.
void ui_save_menu_tell(const char* text);
// Whether the box has closed with Yes; *is_closed tells whether it has closed at all.
bool ui_save_menu_box_said_yes(bool* is_closed);

// Pauses (true) or resumes the drawing of the 3D view behind the menus.
void ui_save_menu_pause_render(bool is_paused);

}  // namespace zelvo

#pragma GCC visibility pop
