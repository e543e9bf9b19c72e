/*
 * Fills and steps through a menu's list of saves, and turns keys and button activations into list
 * moves, button presses or a fade back to the parent. Each list operation finds the list by id
 * again and holds it only for its own scope, so no pointer is kept between calls. The message box
 * works in two stages: a question is posted first, and its answer is read later from the game's
 * result bits.
 */
#include "game/ui/menus/ui_menu_save_list.h"

#include "game/game_proc.h"
#include "game/management/save_meta_data.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_comp_list.h"
#include "game/ui/components/ui_held_view.h"
#include "game/ui/menus/ui_menu_handler.h"
#include "game/ui/menus/ui_save_index.h"
#include "game/ui/ui_msgbox_box.h"

namespace zelvo {

namespace {

// The list of that id in the menu's window, held for the scope.
class held_list_t {
public:
    // The window must be initialised before the view, which is looked up in it; the declaration
    // order of the members decides this. The pointer from get() should not outlive this object.
    held_list_t(ui_menu_handler_t* menu, int list_id) : window_(menu->window_item()), view_(window_.get(), list_id) {}
    ui_comp_list_t* get() const { return ui_save_list_of(view_.get()); }

private:
    ui_held_window_t window_;
    ui_held_view_t view_;
};

}  // namespace

ui_comp_list_t* ui_save_list_of(ui_view_t* view)
{
    return view && (view->user_type_bits & UI_TYPE_LIST) ? static_cast<ui_comp_list_t*>(view) : nullptr;
}

void ui_menu_handler_t::select_list_row(int list_id, int n)
{
    held_list_t held(this, list_id);
    ui_comp_list_t* list = held.get();
    if (!list) return;
    // With the first row selected, 0 + (-1) becomes 4294967295, which fails the test below, so one
    // comparison guards both ends of the list.
    const unsigned target = static_cast<unsigned>(list->selected) + static_cast<unsigned>(n);
    if (target < list->entry_count()) list->select_item(static_cast<int>(target), true);
}

void ui_menu_handler_t::fill_save_list(int list_id)
{
    owner_ptr_t<save_meta_data_table_u> table;
    const save_index_state_t state = save_index_read(&table);
    // These two states return before the clear, so the old rows stay; any other state without a
    // table gives a count of 0 and an emptied list.
    if (state == SAVE_INDEX_MISSING || state == SAVE_INDEX_BAD_TYPE) return;
    held_list_t held(this, list_id);
    ui_comp_list_t* list = held.get();
    if (!list) return;
    list->clear_items();
    ui_list_entry_t entry;
    entry.mask = UI_LIST_PML | UI_LIST_TEXT;
    string_dyn_t text;
    const unsigned count = table ? table->meta_data_table.get_count() : 0;
    for (unsigned i = 0; i < count; ++i) {
        const save_meta_data_u* row = save_index_row(table.get(), i);
        if (!row) continue;
        text.printf("%s|%s", row->save_name.c_str(), row->time.c_str());
        entry.pml = text.c_str();
        text.printf("%s|%s", row->file_name.c_str(), row->map_name.c_str());
        entry.text = text.c_str();
        // Appending at the current count leaves no gap for a skipped row, so a list position can
        // differ from its index row.
        list->insert_item(entry, list->entry_count());
    }
    list->select_item(0, false);
}

bool ui_save_selected_entry(ui_menu_handler_t* menu, ui_list_entry_t* entry)
{
    held_list_t held(menu, UI_SAVE_LIST);
    ui_comp_list_t* list = held.get();
    // A negative selection must be turned away before the cast to unsigned below.
    if (!list || list->selected < 0) return false;
    entry->mask = UI_LIST_PML | UI_LIST_TEXT;
    return list->get_item(static_cast<unsigned>(list->selected), entry);
}

bool ui_save_menu_common_action(ui_menu_handler_t* menu, ui_view_t* source, ui_action_type type,
                                ui_act_param_t* param)
{
    if (type == UI_ACTION_ACTIVATED && source) {
        switch (static_cast<int>(source->id)) {
        case UI_SAVE_ROW_UP: menu->select_list_row(UI_SAVE_LIST, -1); break;
        case UI_SAVE_ROW_DOWN: menu->select_list_row(UI_SAVE_LIST, 1); break;
        case UI_SAVE_BACK:
            if (menu->parent_window) menu->fade_out_to(menu->parent_window);
            break;
        default: break;
        }
        // Activations are reported as not taken even when a case above acted on them.
        return false;
    }
    // Requiring pressed_id to be -1 ignores further keys while a button is still shown pressed.
    // The keys only press buttons; the selection moves in the activation branch above.
    const bool is_own_key = type == UI_ACTION_KEY_PRESSED && param && source && menu->window_item() &&
                            source->own_item == menu->window_item() && menu->pressed_id == -1;
    if (!is_own_key) return false;
    switch (param->key.code) {
    case UI_KEY_ENTER:
    case UI_KEY_PAD_ENTER: menu->press_button(UI_SAVE_ACCEPT, false); return true;
    case UI_KEY_UP: menu->press_button(UI_SAVE_ROW_UP, false); return false;
    case UI_KEY_DOWN: menu->press_button(UI_SAVE_ROW_DOWN, false); return false;
    default: return false;
    }
}

bool ui_save_menu_ask(const char* question)
{
    game_proc_t* game = game_proc();
    return game && game->show_message_box("@@ui_warning@@", question, UI_MSGBOX_YES_NO, int(UI_MSGBOX_ANSWER_NO));
}

void ui_save_menu_tell(const char* text)
{
    if (game_proc_t* game = game_proc()) game->show_message_box(" ", text, UI_MSGBOX_CLOSE, int(UI_MSGBOX_ANSWER_CLOSE));
}

bool ui_save_menu_box_said_yes(bool* is_closed)
{
    const game_proc_t* game = game_proc();
    // Without a game the result is 0: the open bit is clear, so the box counts as closed, but not
    // with Yes.
    const uint32_t result = game ? game->message_box_result() : 0;
    *is_closed = !(result & UI_MSGBOX_OPEN);
    return *is_closed && (result & UI_MSGBOX_ANSWER_YES);
}

void ui_save_menu_pause_render(bool is_paused)
{
    if (game_proc_t* game = game_proc()) game->set_render_paused(is_paused);
}

}  // namespace zelvo
