/*
 * Lists the saved games and loads or deletes the selected one. Loading and deleting both go
 * through selected_save, which turns the list entry into checked file and map names. Deleting
 * spans several frames: ask_delete opens the question and sets delete_pending, handler polls for
 * the answer, and delete_selected then does the work. Showing and hiding the window switch the 3D
 * view and the main menu off and on, so those two methods must stay paired.
 */
#include "game/ui/menus/ui_handler_menu_loadgame.h"

#include "game/game_proc.h"
#include "game/management/menu_ctrl_unit.h"
#include "game/management/save_meta_data.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_comp_list.h"
#include "game/ui/menus/ui_menu_game.h"
#include "game/ui/menus/ui_menu_save_list.h"
#include "game/ui/menus/ui_save_index.h"
#include "zxcore/files/fs.h"
#include "zxcore/units/unit_base.h"

namespace zelvo {

const char* ui_handler_menu_loadgame_t::get_class_name() const
{
    return "ui.handler.menu.loadgame";
}

void ui_handler_menu_loadgame_t::on_wshow()
{
    fill_save_list(UI_SAVE_LIST);
    ui_menu_handler_t::on_wshow();
    if (menu_ctrl_u* menu = ui_menu_controller()) menu->set_menu_visible(false);
    ui_save_menu_pause_render(true);
}

void ui_handler_menu_loadgame_t::on_whide()
{
    ui_save_menu_pause_render(false);
    ui_handler_t::on_whide();
    if (menu_ctrl_u* menu = ui_menu_controller()) menu->set_menu_visible(true);
}

bool ui_handler_menu_loadgame_t::handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    ui_menu_handler_t::handle(source, type, param);
    if (type == UI_ACTION_ACTIVATED && source) {
        if (static_cast<int>(source->id) == UI_SAVE_ACCEPT) load_selected();
        if (static_cast<int>(source->id) == UI_SAVE_DELETE) ask_delete();
    }
    return ui_save_menu_common_action(this, source, type, param);
}

// The flag stays set until the box reports that it is closed, so the question is polled again next
// frame while it is open. A closed box without a Yes just clears the flag.
void ui_handler_menu_loadgame_t::handler()
{
    ui_menu_handler_t::handler();
    if (!delete_pending) return;
    bool is_closed = false;
    if (ui_save_menu_box_said_yes(&is_closed)) delete_selected();
    if (is_closed) delete_pending = false;
}

// The entry carries two texts: the hidden one splits into file and map, the displayed one is
// handed back as shown. On a refusal file and map are already filled in, so callers must go by the
// return value.
bool ui_handler_menu_loadgame_t::selected_save(string_dyn_t* shown, string_dyn_t* file, string_dyn_t* map)
{
    ui_list_entry_t entry;
    if (!ui_save_selected_entry(this, &entry)) return false;
    save_split_pair(entry.text.c_str(), file, map);
    uint32_t number = 0;
    // Both names go unquoted into a command line and the file name into a path to remove, so they
    // are checked here, before either use. Whether the name parses is what counts; the number
    // itself is dropped.
    if (!save_file_number(file->c_str(), &number) || !save_map_name_is_safe(map->c_str())) {
        error("The saved game '%s' of the map '%s' is refused: the index names no save file or map of the game.",
              file->c_str(), map->c_str());
        return false;
    }
    shown->assign(string(entry.pml.c_str()));
    return true;
}

void ui_handler_menu_loadgame_t::load_selected()
{
    string_dyn_t shown, file, map;
    if (!selected_save(&shown, &file, &map)) return;
    // The next call runs the map line at once, so the loading window has to be up before it.
    if (game_proc_t* game = game_proc()) game->show_loading_window(true);
    string_dyn_t line;
    line.printf("map %s %s%s", map.c_str(), SAVE_FOLDER, file.c_str());
    ui_run_line_now(line.c_str());
}

void ui_handler_menu_loadgame_t::ask_delete()
{
    string_dyn_t shown, file, map;
    if (!selected_save(&shown, &file, &map)) return;
    string_dyn_t name, time;
    // The shown text is name|time, and the question uses just the name: "Alps|12:30" asks about
    // "Alps".
    save_split_pair(shown.c_str(), &name, &time);
    string_dyn_t question;
    question.printf("@@ui_do_you_want_to_delete@@<br>%s ?", name.c_str());
    // If the box did not take the question, a later answer in it belongs to someone else, so
    // nothing is left pending.
    if (ui_save_menu_ask(question.c_str())) delete_pending = true;
}

void ui_handler_menu_loadgame_t::delete_selected()
{
    string_dyn_t shown, file, map;
    if (!selected_save(&shown, &file, &map)) return;
    // The index is read afresh and the row is found by its text, not by its position in the list.
    owner_ptr_t<save_meta_data_table_u> table;
    if (save_index_read(&table) != SAVE_INDEX_READ) {
        error("The save index cannot be read; nothing is deleted.");
        return;
    }
    string_dyn_t row_text;
    for (unsigned i = 0; i < table->meta_data_table.get_count(); ++i) {
        const save_meta_data_u* row = save_index_row(table.get(), i);
        if (!row) continue;
        // Rebuilds the form that the list shows, so that it can be compared with the selected
        // entry; case is ignored. When no row matches, neither the index nor the file is touched.
        row_text.printf("%s|%s", row->save_name.c_str(), row->time.c_str());
        if (row_text.icompare(shown) != 0) continue;
        // The row is released while its slot still exists. Removing the slot shifts the array
        // under the loop, which does no harm because both paths below leave the function.
        unit_base_t::release_owned(table->meta_data_table[i]);
        table->meta_data_table.remove(i);
        // The row goes first: a save file whose index could not be rewritten stays.
        if (!save_index_write(table.get(), false)) return;
        string_dyn_t path;
        path.printf("%s%s", SAVE_FOLDER, file.c_str());
        fs_remove(path, FS_TYPE_TREE);
        fill_save_list(UI_SAVE_LIST);
        return;
    }
}

}  // namespace zelvo
