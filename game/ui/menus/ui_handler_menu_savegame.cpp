/*
 * Runs the save-game menu, from the typed name to the written game and index. start_save compares
 * the name with the rows of a freshly read index and settles save_file and save_row. It then
 * either calls save_now at once for a new row or sets replace_pending and leaves the rest to
 * handler(), which polls the message box on later frames. save_now trusts those two fields and
 * index_state, so they must stay untouched between the question and its answer. Showing the menu
 * and finishing a save both refill the list and clear the name.
 */
#include "game/ui/menus/ui_handler_menu_savegame.h"

#include <cstring>
#include <ctime>

#include "game/game_proc.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/save_meta_data.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_comp_input.h"
#include "game/ui/components/ui_comp_list.h"
#include "game/ui/components/ui_held_view.h"
#include "game/ui/menus/ui_menu_game.h"
#include "game/ui/menus/ui_menu_save_list.h"
#include "zxcore/files/fs.h"
#include "zxcore/text/path.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

namespace {

// The highest number a save file can have in its name.
constexpr uint32_t SAVE_NUMBER_MAX = 999999999;

// Null when the view is absent or is not an input line, so callers must test the result before
// using it.
ui_comp_inputline_t* line_of(const ui_held_view_t& view)
{
    return dynamic_cast<ui_comp_inputline_t*>(view.get());
}

}  // namespace

ui_handler_menu_savegame_t::ui_handler_menu_savegame_t() = default;

ui_handler_menu_savegame_t::~ui_handler_menu_savegame_t() = default;

const char* ui_handler_menu_savegame_t::get_class_name() const
{
    return "ui.handler.menu.savegame";
}

void ui_handler_menu_savegame_t::on_wshow()
{
    fill_save_list(UI_SAVE_LIST);
    clear_name();
    ui_menu_handler_t::on_wshow();
    focus_view(UI_SAVE_NAME_LINE);
    ui_save_menu_pause_render(true);
}

void ui_handler_menu_savegame_t::on_whide()
{
    ui_save_menu_pause_render(false);
    ui_handler_t::on_whide();
    // The index lives only while the menu is shown; start_save reads it anew for each save.
    save_index.reset();
}

void ui_handler_menu_savegame_t::clear_name()
{
    ui_held_window_t window(window_item());
    ui_held_view_t view(window.get(), UI_SAVE_NAME_LINE);
    if (ui_comp_inputline_t* line = line_of(view)) line->set_text("", false);
    // save_file goes together with the visible name, so save_now refuses to run again until
    // start_save has settled a new path.
    save_file.assign(string::EMPTY);
}

void ui_handler_menu_savegame_t::name_text(string_dyn_t* out)
{
    ui_held_window_t window(window_item());
    ui_held_view_t view(window.get(), UI_SAVE_NAME_LINE);
    const ui_comp_inputline_t* line = line_of(view);
    out->assign(string(line ? line->get_text() : ""));
}

bool ui_handler_menu_savegame_t::handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    ui_menu_handler_t::handle(source, type, param);
    const int id = source ? static_cast<int>(source->id) : -1;
    if (type == UI_ACTION_ACTIVATED && id == UI_SAVE_ACCEPT) {
        start_save();
    } else if (type == UI_ACTION_TEXT_CHANGING && id == UI_SAVE_NAME_LINE && param) {
        // Typed names become list markup and template arguments; a refusal counts only
        // when answered.
        auto* edit = reinterpret_cast<ui_inputline_param_t*>(param);
        if (!save_name_is_allowed(edit->edit.text)) {
            edit->edit.accept = 0;
            // True is returned here alone, as the refusal set in accept needs an answered action
            // to take effect.
            return true;
        }
    } else if (type == UI_ACTION_ENTRY_CHOSEN && id == UI_SAVE_LIST && param) {
        const auto* chosen = reinterpret_cast<const ui_list_action_t*>(param);
        string_dyn_t name, time;
        // A row's markup carries the name and the time; only the name goes into the line.
        save_split_pair(chosen->pml, &name, &time);
        ui_held_window_t window(window_item());
        ui_held_view_t view(window.get(), UI_SAVE_NAME_LINE);
        if (ui_comp_inputline_t* line = line_of(view)) line->set_text(name.c_str(), false);
    }
    ui_save_menu_common_action(this, source, type, param);
    return false;
}

void ui_handler_menu_savegame_t::handler()
{
    ui_menu_handler_t::handler();
    if (!replace_pending) return;
    bool is_closed = false;
    // The save runs before the flag is dropped. A No also closes the box, which ends the wait
    // without saving.
    if (ui_save_menu_box_said_yes(&is_closed)) save_now();
    if (is_closed) replace_pending = false;
}

void ui_handler_menu_savegame_t::start_save()
{
    string_dyn_t name;
    name_text(&name);
    if (name.is_empty()) return;
    // The row of an earlier save must not be taken for a match of this name.
    save_row = -1;
    index_state = save_index_read(&save_index);
    // With no index to read, the save starts an empty table, which save_now writes out later.
    if (!save_index) {
        unit_base_t* unit = unit_system_t::create_unit(unit_system_t::get_default(), save_meta_data_table_u::unit_descriptor);
        save_index = static_cast<save_meta_data_table_u*>(unit);
        if (!save_index) {
            error("Wrong save slot !");
            return;
        }
    }
    save_file.assign(string::EMPTY);
    uint32_t highest = 0;
    string_dyn_t matched_name;
    // The loop goes on after a match because the highest file number must cover all rows. If
    // several rows match, save_row ends at the last of them.
    for (unsigned i = 0; i < save_index->meta_data_table.get_count(); ++i) {
        const save_meta_data_u* row = save_index_row(save_index.get(), i);
        if (!row) continue;
        if (row->save_name.icompare(name) == 0) {
            save_file.printf("%s%s", SAVE_FOLDER, row->file_name.c_str());
            matched_name.assign(row->save_name);
            save_row = static_cast<int32_t>(i);
        }
        uint32_t number = 0;
        // Files whose names do not parse as a save number are passed over. With save3 and save7 in
        // the index highest ends at 7, and the new file becomes save8.kvi.
        if (save_file_number(row->file_name.c_str(), &number) && number > highest) highest = number;
    }
    if (save_row != -1) {
        string_dyn_t question;
        question.printf("@@ui_do_you_want_to_replace@@<br>%s ?", matched_name.c_str());
        // The wait starts only if the box took the question; otherwise no save follows and the
        // name stays in the line.
        if (ui_save_menu_ask(question.c_str())) replace_pending = true;
        return;
    }
    // Checked before adding one, so a number above SAVE_NUMBER_MAX is never put into a file name.
    if (highest >= SAVE_NUMBER_MAX) {
        error("Wrong save slot !");
        return;
    }
    string_dyn_t file;
    file.printf("save%u.kvi", highest + 1);
    const game_proc_t* game = game_proc();
    // This changes only the index in memory; the stored one follows in save_now once the game
    // itself is written.
    if (!save_index->add(name, file, string::EMPTY, game ? game->get_map_path() : string::EMPTY)) {
        error("Wrong save slot !");
        return;
    }
    // The new row is taken to be the last one of the table.
    save_row = static_cast<int32_t>(save_index->meta_data_table.get_count()) - 1;
    save_file.printf("%s%s", SAVE_FOLDER, file.c_str());
    save_now();
}

void ui_handler_menu_savegame_t::save_now()
{
    if (save_file.is_empty()) {
        error("Wrong save name !");
        return;
    }
    // The sign is tested before the cast, since -1 as unsigned would be a huge index.
    save_meta_data_u* row = save_row < 0 ? nullptr : save_index_row(save_index.get(), static_cast<unsigned>(save_row));
    if (!row) {
        error("Wrong save slot !");
        return;
    }
    if (game_ctrl_u* game = ui_game_controller()) {
        bool is_saved = game->save_game(save_file);
        fs_stat_t status;
        // The row shows the file's own time, so a file that cannot be examined counts as a failed
        // save.
        if (is_saved && !fs_stat(save_file, &status, FS_TYPE_TREE)) {
            error("Cannot stat %s", save_file.c_str());
            is_saved = false;
        }
        if (is_saved) {
            // ctime's form does not depend on the locale.
            const time_t written = static_cast<time_t>(status.time);
            char text[64] = {};
            if (!ctime_r(&written, text)) text[0] = '\0';
            const size_t length = strlen(text);
            // The text of ctime_r ends in a newline, which would otherwise become part of the row.
            if (length != 0) text[length - 1] = '\0';
            string_dyn_t base;
            const game_proc_t* process = game_proc();
            // The chain stops at the first failure, and the index is then neither reordered nor
            // written.
            is_saved = row->time.assign(string(text)) &&
                       v_fnsplit(process ? process->get_map_path() : string::EMPTY, nullptr, &base, nullptr) &&
                       row->map_name.assign(base);
        }
        // Rows before the saved one each move down a place: saving row 2 of A, B, C gives C, A, B.
        // Row 0 is in front already.
        if (is_saved && save_row > 0) {
            // The saved row to the front; the array keeps owning it.
            array_dyn_t<unit_base_t*>& rows = save_index->meta_data_table;
            unit_base_t* moved = rows[static_cast<unsigned>(save_row)];
            for (unsigned i = static_cast<unsigned>(save_row); i > 0; --i) rows[i] = rows[i - 1];
            rows[0] = moved;
            save_row = 0;
        }
        // How the index was read in start_save decides whether the old file is backed up before it
        // is overwritten.
        if (is_saved) is_saved = save_index_write(save_index.get(), save_index_needs_backup(index_state));
        if (is_saved) index_state = SAVE_INDEX_READ;
        ui_save_menu_tell(is_saved ? "@@ui_save_completed@@" : "@@ui_save_failed@@");
    }
    // Reached with or without a game controller and after success or failure, so the list shows
    // what the stored index now holds.
    fill_save_list(UI_SAVE_LIST);
    clear_name();
}

}  // namespace zelvo
